#include "engine/definitions.h"

#include <utility>

#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/number.h"

namespace zorvane {

namespace {

// Orders a table by trimmed name length, longest first, with the exchanges of a plain
// exchange sort: entries of equal length are never compared, so their order follows from the
// exchanges made.
template <typename Entry>
void SortByNameLength(std::vector<Entry>& table) {
  for (std::size_t i = 0; i + 1 < table.size(); ++i)
    for (std::size_t j = i + 1; j < table.size(); ++j)
      if (Trim(table[i].Name).size() < Trim(table[j].Name).size()) std::swap(table[i], table[j]);
}

template <typename Entry>
Entry* FindByName(std::vector<Entry>& table, const Text& name) {
  for (auto& entry : table)
    if (EqualsNoCase(entry.Name, name)) return &entry;
  return nullptr;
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
  auto& table = CurrentDieTables().ranges;
  if (Define* entry = FindByName(table, name)) {
    *entry = Define{name, lo, hi};
  } else {
    table.push_back(Define{name, lo, hi});
  }
  SortByNameLength(table);
}

void DefineList(Text& value, Text& name) {
  auto& table = CurrentDieTables().lists;
  if (DefSeq* entry = FindByName(table, name)) {
    *entry = DefSeq{name, value};
  } else {
    table.push_back(DefSeq{name, value});
  }
  SortByNameLength(table);
}

Text DefinitionText(const Define& define) {
  return define.Name + u" = " + NumberText(define.Lo) + u" to " + NumberText(define.Hi);
}

Text DefinitionText(const DefSeq& defseq) { return defseq.Name + u" = " + defseq.Dice; }

}  // namespace zorvane
