// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/definitions.h"

#include <algorithm>
#include <utility>

#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/limits.h"
#include "evaluate/number.h"

namespace zorvane {

namespace {

// Length of the name without its leading and trailing spaces, without building that text.
std::size_t TrimmedLength(TextView name) {
  const std::size_t first = name.find_first_not_of(u' ');
  return first == kNoPos ? 0 : name.find_last_not_of(u' ') - first + 1;
}

using NameIndex = std::unordered_map<Text, std::size_t>;

// The tables change only through DefineRange, DefineList and clearing, so an index whose size
// differs from its table's is out of date and is rebuilt; every hit is checked against the
// table all the same.
template <typename Entry>
std::size_t FindByName(const std::vector<Entry>& table, NameIndex& index, const Text& name) {
  if (index.size() != table.size()) {
    index.clear();
    for (std::size_t i = 0; i < table.size(); ++i) index[Lower(table[i].Name)] = i;
  }
  const auto hit = index.find(Lower(name));
  if (hit == index.end() || hit->second >= table.size() ||
      !EqualsNoCase(table[hit->second].Name, name))
    return kNoPos;
  return hit->second;
}

// The table is ordered by trimmed name length, longest first, after the exchanges of a plain
// exchange sort (for i, for j > i: exchange when entry i is shorter than entry j), which never
// compares entries of equal length. On a table in order but for a new last entry, that sort
// only ever exchanges the last slot, with the first entry shorter than what the slot holds;
// each exchange leaves a shorter entry there. So the same order takes one binary search per
// exchange, at most one per distinct name length.
template <typename Entry>
void OrderNewLastEntry(std::vector<Entry>& table, NameIndex& index) {
  const auto last = table.end() - 1;
  for (;;) {
    const std::size_t carried = TrimmedLength(last->Name);
    const auto shorter = std::partition_point(table.begin(), last, [&](const Entry& entry) {
      return TrimmedLength(entry.Name) >= carried;
    });
    if (shorter == last) return;
    std::swap(*shorter, *last);
    index[Lower(shorter->Name)] = static_cast<std::size_t>(shorter - table.begin());
    index[Lower(last->Name)] = table.size() - 1;
  }
}

// Replaces the entry of equal name (without regard to case) or appends a new one, keeping the
// order. A replacement keeps its place: equal names have equal lengths.
template <typename Entry>
void AddOrReplace(std::vector<Entry>& table, NameIndex& index, Entry entry) {
  if (const std::size_t found = FindByName(table, index, entry.Name); found != kNoPos) {
    table[found] = std::move(entry);
    return;
  }
  // Counts are 16-bit: a DEFINE of a new name in a loop without end fails here.
  if (table.size() >= kMaxTableEntries) RaiseOverflow();
  index[Lower(entry.Name)] = table.size();
  table.push_back(std::move(entry));
  OrderNewLastEntry(table, index);
}

}  // namespace

void ParseDefineLine(Text& line) {
  const Text rest = line.size() > 6 ? line.substr(6) : Text();
  const std::size_t p = rest.find(u'=');
  if (p == kNoPos) return;
  Text name = Trim(TextView(rest).substr(0, p));
  if (name.empty() || LowerChar(name[0]) != u'd') name.insert(0, 1, u'd');
  Text value = Trim(TextView(rest).substr(p + 1));
  if (FindLower(value, u"to") != kNoPos) {
    DefineRange(value, name);
  } else if (Contains(value, u',')) {
    DefineList(value, name);
  }
}

void DefineRange(Text& value, Text& name) {
  const std::size_t p = FindLower(value, u"to");
  const Text low = Trim(TextView(value).substr(0, p));
  const Text high = p == kNoPos ? Text() : Trim(TextView(value).substr(p + 2));
  std::int32_t lo = ToInt32(ReadNumber(low));
  std::int32_t hi = ToInt32(ReadNumber(high));
  if (lo > hi) std::swap(lo, hi);
  DieTables& tables = CurrentDieTables();
  AddOrReplace(tables.ranges, tables.rangeIndex, Define{name, lo, hi});
}

void DefineList(Text& value, Text& name) {
  DieTables& tables = CurrentDieTables();
  AddOrReplace(tables.lists, tables.listIndex, DefSeq{name, value});
}

bool detail::SameDieTypes(const DieTables& a, const DieTables& b) {
  auto sameRange = [](const Define& x, const Define& y) {
    return x.Name == y.Name && x.Lo == y.Lo && x.Hi == y.Hi;
  };
  auto sameList = [](const DefSeq& x, const DefSeq& y) {
    return x.Name == y.Name && x.Dice == y.Dice;
  };
  return std::equal(a.ranges.begin(), a.ranges.end(), b.ranges.begin(), b.ranges.end(),
                    sameRange) &&
         std::equal(a.lists.begin(), a.lists.end(), b.lists.begin(), b.lists.end(), sameList);
}

Text DefinitionText(const Define& define) {
  return define.Name + u" = " + NumberText(define.Lo) + u" to " + NumberText(define.Hi);
}

Text DefinitionText(const DefSeq& defseq) { return defseq.Name + u" = " + defseq.Dice; }

}  // namespace zorvane
