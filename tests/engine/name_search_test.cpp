// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Substitution visits only the names that stand in the text, through the tables' index. Its
// result must be what looking for every name of the tables in table order gives: that plain loop
// is kept here as the oracle, and both run on random tables and texts made of few characters,
// so that names overlap, are prefixes of one another, differ in case, and values and items
// (or their joining with the text around them) form later names.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/calc.h"
#include "evaluate/evaluate.h"
#include "evaluate/failure.h"
#include "evaluate/number.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// The oracle: every name of the table in table order, each one pass over the whole text.
template <class Replacement>
void EveryVariableInOrder(Text& text, const VariableTables& tables, Replacement replacement) {
  for (std::size_t v = 0; v < tables.VarNames.size(); ++v) {
    const Text& name = tables.VarNames[v];
    if (name.empty()) continue;
    std::size_t p = FindLower(text, name);
    if (p == kNoPos) continue;
    const Text value = replacement(v);
    Text out;
    std::size_t copied = 0;
    for (; p != kNoPos; p = FindLower(text, name, copied)) {
      out.append(text, copied, p - copied);
      out += value;
      copied = p + name.size();
    }
    out.append(text, copied, kNoPos);
    text.swap(out);
  }
}

void EveryListInOrder(Text& text, const VariableTables& tables) {
  if (tables.ListNames.empty() || text.find(u'(') == kNoPos) return;
  for (std::size_t l = 0; l < tables.ListNames.size(); ++l) {
    const Text reference = tables.ListNames[l] + u"(";
    std::size_t p = FindLower(text, reference);
    if (p == kNoPos) continue;
    const ItemList& items = tables.ListItems[l];
    const int n = static_cast<int>(items.size());
    Text out;
    std::size_t copied = 0;
    for (; p != kNoPos; p = FindLower(text, reference, copied)) {
      const std::size_t q = text.find(u')', p);
      if (q == kNoPos) break;
      const std::size_t o = LastOccurrence(q, text, u"(");
      const int index = ToInt16(ReadNumber(TextView(text).substr(o + 1, q - o - 1)));
      out.append(text, copied, p - copied);
      if (n > 0)
        out += items[static_cast<std::size_t>(index > n ? n : (index < 1 ? 1 : index)) - 1];
      copied = q + 1;
    }
    out.append(text, copied, kNoPos);
    text.swap(out);
  }
}

// The outcome of a substitution: the text, and whether it failed (an index out of range), in
// which case the text is what the substitution left behind.
struct Outcome {
  Text text;
  bool failed = false;
  bool operator==(const Outcome&) const = default;
};

template <class Substitute>
Outcome Substituted(Text text, Substitute substitute) {
  Outcome outcome;
  try {
    substitute(text);
  } catch (const RunTimeError&) {
    outcome.failed = true;
  }
  outcome.text = std::move(text);
  return outcome;
}

class Maker {
 public:
  explicit Maker(std::uint32_t seed) : random_(seed) {}

  std::size_t Below(std::size_t n) { return random_() % n; }

  // A short run of few letters, digits and signs: names made of it overlap and prefix each
  // other, and a value's text ("-1.5", "1E+20") holds its characters.
  std::string Piece(std::size_t longest) {
    static const std::string kAlphabet = "aab1e-2.+(";
    std::string piece;
    const std::size_t length = 1 + Below(longest);
    for (std::size_t i = 0; i < length; ++i) piece += kAlphabet[Below(kAlphabet.size())];
    return piece;
  }

  std::string Upper(std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z' && Below(2)) c = static_cast<char>(c - 32);
    return text;
  }

  VariableTables Tables() {
    VariableTables tables;
    const std::size_t variables = Below(12);
    for (std::size_t i = 0; i < variables; ++i) {
      std::string name = Piece(4);
      // Now and then a name no lower-case text holds, an empty one, or one made twice.
      if (Below(16) == 0) name = Upper(name);
      if (Below(24) == 0) name.clear();
      if (Below(16) == 0 && i > 0) {
        tables.VarNames.push_back(tables.VarNames[Below(i)]);
      } else {
        tables.VarNames.push_back(FromAscii(name));
      }
      static const double kValues[] = {0, 1, -1, 12, -1.5, 1e20, 0.25, 2e-7, 1e15, -3};
      tables.TmpVal.push_back(kValues[Below(std::size(kValues))]);
    }
    const std::size_t lists = Below(8);
    for (std::size_t i = 0; i < lists; ++i) {
      tables.ListNames.push_back(FromAscii(Below(24) == 0 ? std::string() : Piece(3)));
      ItemList items;
      const std::size_t count = 1 + Below(4);
      for (std::size_t k = 0; k < count; ++k)
        items.push_back(Below(4) == 0 ? Text() : FromAscii(Item()));
      tables.ListItems.push_back(std::move(items));
    }
    return tables;
  }

  // A list item or a replacement text: often a name of the tables with a bracket or an index.
  std::string Item() {
    std::string item = Piece(3);
    if (Below(2)) item += Below(2) ? "(" : std::to_string(Below(5) + 1) + ")";
    return item;
  }

  std::string Line(const VariableTables& tables) {
    std::string text;
    const std::size_t parts = Below(10);
    for (std::size_t i = 0; i < parts; ++i) {
      switch (Below(5)) {
        case 0:
          if (!tables.VarNames.empty())
            text += Upper(ToUtf8(tables.VarNames[Below(tables.VarNames.size())]));
          break;
        case 1:
          if (!tables.ListNames.empty())
            text += Upper(ToUtf8(tables.ListNames[Below(tables.ListNames.size())])) + "(" +
                    (Below(8) == 0 ? "40000" : std::to_string(Below(5))) + (Below(4) ? ")" : "");
          break;
        case 2: text += ")"; break;
        default: text += Piece(3); break;
      }
    }
    return text;
  }

 private:
  std::mt19937 random_;
};

TEST(NameSearch, SubstitutionIsTheInOrderLookOfEveryName) {
  testing::TestHost host;
  long changed = 0, failed = 0;
  for (std::uint32_t seed = 0; seed < 20'000; ++seed) {
    Maker maker(seed);
    const VariableTables tables = maker.Tables();
    const Text text = FromAscii(maker.Line(tables));
    SCOPED_TRACE(ToUtf8(text));
    SCOPED_TRACE(seed);

    // ReplaceVars itself, with the numbers' texts as values.
    const Outcome expected = Substituted(text, [&](Text& t) {
      EveryVariableInOrder(t, tables, [&](std::size_t v) { return NumberText(tables.TmpVal[v]); });
      EveryListInOrder(t, tables);
    });
    const Outcome got = Substituted(text, [&](Text& t) { ReplaceVars(t, tables); });
    ASSERT_EQ(got, expected);
    changed += got.text != text;
    failed += got.failed;

    // The variables' part with any replacement text: empty ones, and ones that make names with
    // what stands around them.
    std::vector<Text> values;
    for (std::size_t v = 0; v < tables.VarNames.size(); ++v)
      values.push_back(maker.Below(5) == 0 ? Text() : FromAscii(maker.Item()));
    auto value = [&](std::size_t v) { return values[v]; };
    const Outcome expectedAny =
        Substituted(text, [&](Text& t) { EveryVariableInOrder(t, tables, value); });
    const Outcome gotAny =
        Substituted(text, [&](Text& t) { ReplaceVariableNames(t, tables, value); });
    ASSERT_EQ(gotAny, expectedAny);
  }
  // The comparison means something only when many texts were changed and some failed.
  EXPECT_GT(changed, 5'000);
  EXPECT_GT(failed, 100);
}

TEST(NameSearch, FindGivesTheFirstSlotOfTheExactName) {
  VariableTables tables;
  tables.VarNames = {u"a", u"ab", u"", u"A", u"ab"};
  EXPECT_EQ(FindVariable(tables, u"ab"), 1u);
  EXPECT_EQ(FindVariable(tables, u""), 2u);
  EXPECT_EQ(FindVariable(tables, u"A"), 3u);
  EXPECT_EQ(FindVariable(tables, u"b"), kNoPos);
  tables.ListNames.push_back(u"w");
  EXPECT_EQ(FindList(tables, u"w"), 0u);
  EXPECT_EQ(FindList(tables, u"w("), kNoPos);
  // A copy keeps its index, and a table assigned anew forgets the names it held.
  const VariableTables copy = tables;
  EXPECT_EQ(FindVariable(copy, u"A"), 3u);
  tables.VarNames = {u"b"};
  EXPECT_EQ(FindVariable(tables, u"ab"), kNoPos);
  EXPECT_EQ(FindVariable(tables, u"b"), 0u);
}

}  // namespace
}  // namespace zorvane
