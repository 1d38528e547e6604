// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The script's variable and list tables, as the calc pipeline and the dice functions see them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/name_table.h"
#include "evaluate/text.h"

namespace zorvane {

// The rules keep a list's items as one text, joined by the character with code 0 ("" for an
// empty list). No rule reads that text other than item by item, so a list keeps the pieces that
// splitting it would give, each reached by its index: never none, an empty list is one empty
// item.
using ItemList = std::vector<Text>;

// Parallel tables in declaration order. Names are lower case. A variable stands in a text as
// its name, a list as its name followed by "(".
struct VariableTables {
  std::vector<double> TmpVal;
  NameTable VarNames;
  NameTable ListNames{Text(u"(")};
  std::vector<ItemList> ListItems;
};

inline constexpr char16_t kItemSeparator = u'\0';

inline ItemList EmptyItems() { return ItemList(1); }

// The items of the joined text `joined`.
inline ItemList SplitItems(TextView joined) {
  ItemList items;
  std::size_t start = 0;
  for (std::size_t p; (p = joined.find(kItemSeparator, start)) != TextView::npos; start = p + 1)
    items.emplace_back(joined.substr(start, p - start));
  items.emplace_back(joined.substr(start));
  return items;
}

// What appending `item` to the joined text does: the text becomes the item when it is "", and
// gains the separator and the item otherwise (an item that holds the separator is two items).
inline void AppendItem(ItemList& items, TextView item) {
  if (items.size() == 1 && items[0].empty()) items.pop_back();
  ItemList pieces = SplitItems(item);
  for (Text& piece : pieces) items.push_back(std::move(piece));
}

// The length of the joined text the rules would keep: the items and a separator between each
// two (UTF-16 units).
inline std::size_t JoinedLength(const ItemList& items) {
  std::size_t length = items.empty() ? 0 : items.size() - 1;
  for (const Text& item : items) length += item.size();
  return length;
}

// The one lookup of a variable or a list by its name: the 0-based slot of the first that is
// exactly `name`, kNoPos when there is none.
inline std::size_t FindVariable(const VariableTables& tables, TextView name) {
  return tables.VarNames.Find(name);
}
inline std::size_t FindList(const VariableTables& tables, TextView name) {
  return tables.ListNames.Find(name);
}

}  // namespace zorvane
