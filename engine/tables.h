// The script's variable and list tables, as the calc pipeline and the dice functions see them.
#pragma once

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

}  // namespace zorvane
