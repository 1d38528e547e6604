// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The script's variable and list tables, as the calc pipeline and the dice functions see them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "evaluate/text.h"

namespace zorvane {

// Parallel tables in declaration order. Names are lower case. A list's items are joined by the
// character with code 0; "" is an empty list.
struct VariableTables {
  std::vector<double> TmpVal;
  std::vector<Text> VarNames;
  std::vector<Text> ListNames;
  std::vector<Text> ListItems;
};

inline constexpr char16_t kItemSeparator = u'\0';

// 0-based index of the first of `names` that is exactly `name`; kNoPos when there is none.
inline std::size_t FindName(const std::vector<Text>& names, TextView name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? kNoPos : static_cast<std::size_t>(found - names.begin());
}

// The one lookup of a variable or a list by its name.
inline std::size_t FindVariable(const VariableTables& tables, TextView name) {
  return FindName(tables.VarNames, name);
}
inline std::size_t FindList(const VariableTables& tables, TextView name) {
  return FindName(tables.ListNames, name);
}

}  // namespace zorvane
