// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The exact engine against the roller itself: every roll enumerated on small cases, a
// chi-square of a million real rolls on the others, and the outputs.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "app/terminal_window.h"
#include "engine/definitions.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "odds/keep.h"
#include "odds/odds.h"
#include "script/roll_request.h"

namespace zorvane::odds {
namespace {

// The estimates below end at their count of rolls, never at the clock: a slow machine (or one
// under the sanitizers) gives the same estimate.
constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::hours(24);

// The die tables and settings of one test, emptied again afterwards.
std::string NumberUtf8(double v) { return ToUtf8(NumberText(v)); }

class OddsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDieTables() = {};
    CurrentSettings() = {};
    CurrentSettings().LongResults = 0;
    Define(u"define dF = -1 to 1");
    Define(u"define d4 = 1,2,3,10");
  }
  void TearDown() override {
    CurrentDieTables() = {};
    CurrentSettings() = {};
  }
  static void Define(TextView line) {
    Text text(line);
    ParseDefineLine(text);
  }
  static Odds Exact(const Text& dieValue) {
    Text why;
    std::optional<ExactPlan> plan = ExactPlan::Make(dieValue, why);
    EXPECT_TRUE(plan) << ToUtf8(dieValue) << ": " << ToUtf8(why);
    if (!plan) return {};
    std::optional<Odds> odds = plan->Compute();
    EXPECT_TRUE(odds);
    return odds ? *odds : Odds{};
  }
};

// Feeds a prefix of uniform steps and notes whether the roll wanted more.
class PrefixRandom final : public RandomSource {
 public:
  void Reseed(float) override {}
  void DrawUniform(float* out, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i) {
      if (next < steps.size()) {
        out[i] = static_cast<float>(steps[next++]) * 0x1.0p-24f;
      } else {
        wantedMore = true;
        out[i] = 0;
      }
    }
  }
  std::vector<std::int64_t> steps;
  std::size_t next = 0;
  bool wantedMore = false;
};

// Every roll of a die value through the real roll request, with fair dice: the uniform range
// is cut where any of the dice in `slotCounts` changes face (slot i of n at i/n), and each
// stream of pieces is rolled, weighted by the pieces' lengths as fractions of the whole range
// (the generator's rounding of the cuts to its 2^24 steps left out). Streams lighter than
// 1e-15 are left out and their mass returned.
struct Enumerated {
  std::map<Text, double> byResult;
  double leftOut = 0;
};

Enumerated EnumerateRolls(const Text& dieValue, const std::vector<std::int64_t>& slotCounts) {
  std::map<std::int64_t, double> cuts{{0, 0.0}, {kUniformSteps, 1.0}};
  for (std::int64_t n : slotCounts)
    for (std::int64_t i = 0; i < n; ++i)
      cuts[FirstStepOfSlot(i, n)] = static_cast<double>(i) / static_cast<double>(n);
  std::vector<std::int64_t> edges;
  std::vector<double> fractions;
  for (const auto& [step, fraction] : cuts) {
    edges.push_back(step);
    fractions.push_back(fraction);
  }
  Enumerated out;
  PrefixRandom random;
  SetRandom(&random);
  TerminalWindow window;
  struct Caption final : OutcomePresenter {
    void Present(const RollOutcome& outcome) override { text = outcome.caption; }
    Text text;
  } shown;
  window.PresentTo(&shown);
  std::vector<std::int64_t> prefix;
  auto walk = [&](auto& self, double weight) -> void {
    if (weight < 1e-15) {
      out.leftOut += weight;
      return;
    }
    random.steps = prefix;
    random.next = 0;
    random.wantedMore = false;
    window.TypeDieValue(dieValue);
    RollDieValue(window);
    if (!random.wantedMore) {
      out.byResult[shown.text] += weight;
      return;
    }
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
      prefix.push_back(edges[i]);
      self(self, weight * (fractions[i + 1] - fractions[i]));
      prefix.pop_back();
    }
  };
  walk(walk, 1.0);
  SetRandom(nullptr);
  return out;
}

struct BruteCase {
  const char* dieValue;
  std::vector<std::int64_t> slotCounts;  // faces of the dice it rolls
};

TEST_F(OddsTest, ExactEqualsEveryRollEnumerated) {
  const BruteCase cases[] = {
      {"3d6", {6}},
      {"@best(3,4d6)", {6}},
      {"@worst(1,2d20)", {20}},
      {"@best(2,3d6+4)", {6}},
      {"2d6-1d4", {6, 4}},
      {"2d4", {4}},  // the list die type d4 = 1,2,3,10
      {"3dF", {3}},
      {"(2d6+1)/2", {6}},
      {"1d6*-1+2d4 MOD 3", {6, 4}},
      {"3d6>10", {6}},
      {"1d6>3&1d6<3", {6}},
      {"@cap(2,5,3d6)", {6}},
      {"@lcap(3,2d6)", {6}},
      {"@ucap(2,2dF)", {3}},
      {"@limit(5,10,3d6)", {6}},
      {"@llimit(7,2d6-1d4)", {6, 4}},
      {"@ulimit(5,2d4)", {4}},
      {"@bestlist(2,3d4)", {4}},  // no list of that name: the text is the dice
      {"@wild(2d6)", {6}},
      {"@wild(1d6-1d4)", {6, 4}},
      {"=10+@wild(1d6)", {6}},
      {"@wilddice(2d6)", {6}},
      {"@wilddice(2d4)", {4}},
      {"@swwild(3d6)", {6}},
      {"@swwild(1d6)", {6}},
      {"@best(2,2d6)+@worst(1,2d4)", {6, 4}},
      {"2d20kh1", {20}},
      {"3d6kl2", {6}},
      {"4d6dl1", {6}},
      {"3d6dh1+1", {6}},
      {"3d6r1", {6}},
      {"3d6ro<3", {6}},
      {"2d6r>5kh1", {6}},
      {"2d%", {100}},
      // Read by the evaluator where a grammar of levels reads them otherwise: a sign before a
      // written value stands apart from it (2*-1^2 is -2), an operator right before a "+"
      // takes nothing, a subtraction after a comparison that goes below 0 stops its level.
      {"2*(1dF)^2", {3}},
      {"2*(1d6=3)^2", {6}},
      {"-1d6^2+1", {6}},
      {"2*+1d6", {6}},
      {"1>1d6-5+4", {6}},
      {"1d4>1d6>=2", {4, 6}},
      // Texts that group otherwise under a reading of their own: the model is built by the
      // evaluator's walk, or the evaluator is run on every outcome.
      {"-1d6^2", {6}},
      {"2*(1d4=2)^2", {4}},
      {"-2^1d2", {2}},
      {"2^-1d2", {2}},
      {"1d6-1d6*2", {6}},
      {"1d6 MOD 4", {6}},
      {"(1d6>3)|(1d6<2)", {6}},
      {"((1d4-2)*1d3)^2", {4, 3}},
      {"2-((1d3-2))^2", {3}},
      {"=@best(2,3d4)*(1d4-2)", {4}},
      {"=2+@worst(1,2d4)*3", {4}},
      // Values that may be negative as operands of a "+" or "-", and bound tighter.
      {"(1d6>3)+(1d4>2)-(1d6>4)", {6, 4}},
      {"1d6+(1d6>3)*3", {6}},
      {"5-(1d4-3)*2+(1dF)", {4, 3}},
      {"2>1+(1d4-3)", {4}},
      {"1+(1d4-3)^2", {4}},
      {"1+(1d4-3)-(1dF)>0", {4, 3}},
      {"3 d6", {6}},
      // Exponents against dice: the evaluator reads the letter with the total beside it.
      {"1E1d2", {2}},
      {"1d2E1", {2}},
      {"1d2E1d2", {2}},
      {"1E-1d2", {2}},
      {"1d2.5E1", {2}},
      {"1E1dF", {3}},
      {"2*1d2e1+1", {2}},
      {"=1E1d2+@best(1,1d2)", {2}},
      {"1d6(2)", {6}},
      // A dice function's outcome text meets other arithmetic at its first or last value.
      {"=2*@best(3,4d6)", {6}},
      {"=@best(3,4d6)*2", {6}},
      {"=@worst(2,3d6)^2", {6}},
      {"=1d4*@best(2,3d6)", {4, 6}},
      {"=(@best(1,2dF)-1)^2", {3}},
      // A call after an operator is rolled as a one-line script, with or without the "=".
      {"2*@best(2,3d4)", {4}},
      {"1d4+@best(1,2d4)", {4}},
      // Pools of two kinds, or with a subtracted term, roll by roll.
      {"@best(2,1d6+1d8)", {6, 8}},
      {"@best(2,3d6-1d4)", {6, 4}},
      {"@worst(2,2d4+3+1d6)", {4, 6}},
      // Keeping many of few, and pools whose faces are not equally likely.
      {"@best(5,7d6)", {6}},
      {"@worst(4,6d4)", {4}},
      {"@swwild(5d4)", {4}},
      // Rolls that fail are a share of their own beside the outcomes of the others.
      {"10/(1d6-1)", {6}},
      {"2d6 MOD (1d3-1)", {6, 3}},
      {"(1d2+2147483646)\\1", {2}},
      {"(10/(1d4-2))^(1d2-1)", {4, 2}},
      {"=10/(1d4-1)+@best(1,2d6)", {4, 6}},
  };
  for (const BruteCase& c : cases) {
    const Text dieValue = FromUtf8(c.dieValue);
    SCOPED_TRACE(c.dieValue);
    const Odds exact = Exact(dieValue);
    const Enumerated all = EnumerateRolls(dieValue, c.slotCounts);
    std::map<Text, double> fromExact;
    for (std::size_t i = 0; i < exact.outcomes.size(); ++i)
      fromExact[NumberText(exact.outcomes.values[i])] = exact.outcomes.probs[i];
    if (exact.failed > 0) fromExact[exact.failedAs] += exact.failed;
    const double tolerance = 1e-12 + all.leftOut + exact.beyond;
    std::set<Text> results;
    for (const auto& [r, p] : all.byResult) results.insert(r);
    for (const auto& [r, p] : fromExact) results.insert(r);
    for (const Text& r : results) {
      const double a = all.byResult.count(r) ? all.byResult.at(r) : 0.0;
      const double b = fromExact.count(r) ? fromExact.at(r) : 0.0;
      EXPECT_NEAR(a, b, tolerance) << "result " << ToUtf8(r);
    }
  }
  // Every dice function of the engine has a row: one it gains is modelled by its kind, or
  // fails here.
  for (const DiceFunctionEntry& function : DiceFunctions()) {
    const std::string call = ToUtf8(function.name) + "(";
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const BruteCase& c) {
      return std::string_view(c.dieValue).find(call) != std::string_view::npos;
    })) << call;
  }
}

// The notation's odds: exact where the dice are independent (keep/drop over whole dice,
// re-rolls, compounding), refused for exploded dice kept apart; Fudge dice without a dF of
// the user's.
// The check sweeps a plain reading through as many equal slots of the uniform range as its
// dice have faces at most; that holds only if the most faces are read right and a sweep of m
// slots rolls every face of every die of m faces or fewer.
TEST_F(OddsTest, SweepsOfAPlainReadingRollEveryFaceOfEveryDie) {
  const std::vector<std::pair<const char16_t*, std::int64_t>> cases = {
      {u"50dF", 3},    {u"3d6+1d20", 20},          {u"2*1d8-1d4", 8},
      {u"7", 1},       {u"@best(3,4d6)", 6},       {u"@best(2,3d6+2d10)", 10},
      {u"1d4*3d6", 6}, {u"1d6+@best(2,3d12)", 12},
  };
  for (const auto& [dieValue, most] : cases) {
    Text why;
    const std::optional<Model> model = ReadDieValue(dieValue, why);
    ASSERT_TRUE(model) << ToUtf8(dieValue) << ": " << ToUtf8(why);
    EXPECT_TRUE(model->root->Plain()) << ToUtf8(dieValue);
    EXPECT_EQ(model->root->MostFaces(), most) << ToUtf8(dieValue);
  }
  for (std::int64_t m = 1; m <= 20; ++m)
    for (std::int64_t s = 1; s <= m; ++s) {
      std::set<std::int64_t> faces;
      for (std::int64_t i = 0; i < m; ++i) faces.insert((FirstStepOfSlot(i, m) * s) >> 24);
      EXPECT_EQ(faces.size(), static_cast<std::size_t>(s)) << s << " faces, " << m << " slots";
    }
}

TEST_F(OddsTest, NotationOdds) {
  const Odds advantage = Exact(u"2d20kh1");
  double p20 = 0;
  for (std::size_t i = 0; i < advantage.outcomes.size(); ++i)
    if (advantage.outcomes.values[i] == 20) p20 = advantage.outcomes.probs[i];
  // The odds of fair dice: 39/400.
  EXPECT_NEAR(p20, 39.0 / 400, 1e-12);
  EXPECT_EQ(advantage.outcomes.values.front(), 1);
  CurrentDieTables() = {};
  const Odds fudge = Exact(u"4dF");
  EXPECT_EQ(fudge.outcomes.values.front(), -4);
  EXPECT_EQ(fudge.outcomes.values.back(), 4);
  EXPECT_NEAR(fudge.outcomes.Mean(), 0, 1e-6);
  // Odds the same on both sides of zero have the mean 0, not the rounding of their sum; a small
  // mean that is one stays.
  for (const char16_t* zero : {u"1d6-1d6", u"4dF", u"50dF", u"1000dF", u"10d6-10d6"})
    EXPECT_EQ(Exact(zero).outcomes.Mean(), 0) << ToUtf8(zero);
  EXPECT_NEAR(Exact(u"1d6-1d6+1/1000000000").outcomes.Mean(), 1e-9, 1e-12);
  EXPECT_NEAR(Exact(u"1d1000-500.5+1/10000000000").outcomes.Mean(), 1e-10, 1e-12);
  Text why;
  EXPECT_FALSE(ExactPlan::Make(u"1d1!", why));
  EXPECT_FALSE(ExactPlan::Make(u"@best(1,2d6kh1)", why));
}

// Fair dice, counted over every tuple of faces in whole numbers: the odds are these fractions
// to the last digits a double keeps, not those of the generator's 2^24 steps.
TEST_F(OddsTest, OddsAreThoseOfFairDiceCountedExactly) {
  struct Case {
    const char* dieValue;
    int dice, faces;
    std::function<std::int64_t(const std::vector<int>&)> value;
  };
  const Case cases[] = {
      {"3d6", 3, 6, [](const std::vector<int>& f) { return f[0] + f[1] + f[2]; }},
      {"@best(3,4d6)", 4, 6,
       [](std::vector<int> f) {
         std::sort(f.begin(), f.end());
         return f[1] + f[2] + f[3];
       }},
      {"2*(1d1000=500)^2", 1, 1000, [](const std::vector<int>& f) { return f[0] == 500 ? -2 : 0; }},
      {"1d20+5>=15", 1, 20, [](const std::vector<int>& f) { return f[0] + 5 >= 15 ? -1 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dieValue);
    std::map<std::int64_t, std::int64_t> counts;
    std::int64_t total = 0;
    std::vector<int> faces(static_cast<std::size_t>(c.dice), 1);
    for (;;) {
      ++counts[c.value(faces)];
      ++total;
      std::size_t i = 0;
      while (i < faces.size() && ++faces[i] > c.faces) faces[i++] = 1;
      if (i == faces.size()) break;
    }
    const Odds odds = Exact(FromUtf8(c.dieValue));
    ASSERT_EQ(odds.outcomes.size(), counts.size());
    std::size_t i = 0;
    for (const auto& [v, n] : counts) {
      EXPECT_EQ(odds.outcomes.values[i], static_cast<double>(v));
      EXPECT_NEAR(odds.outcomes.probs[i], static_cast<double>(n) / static_cast<double>(total),
                  1e-12);
      ++i;
    }
  }
  const std::string table = FormatTable(Exact(u"3d6"));
  EXPECT_NE(table.find("\n             3    0.462962963"), std::string::npos) << table;
  EXPECT_NE(table.find("\n            10           12.5           62.5             50\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("mean 10.5, "), std::string::npos) << table;
}

// The chi-square statistic's upper 0.1% point for `dof` degrees of freedom (Wilson-Hilferty).
double ChiSquareCritical(double dof) {
  const double z = 3.090;
  const double t = 1 - 2 / (9 * dof) + z * std::sqrt(2 / (9 * dof));
  return dof * t * t * t;
}

// Pearson's statistic of observed counts against a distribution; outcomes with fewer than 5
// expected rolls are pooled with their neighbours. Returns the statistic and its degrees of
// freedom; an outcome that the distribution lacks makes the statistic infinite.
std::pair<double, double> ChiSquare(const Tally& tally, const Distribution& d) {
  const double n = static_cast<double>(tally.rolls);
  double stat = 0, dof = -1, expected = 0, observed = 0;
  for (const auto& [v, count] : tally.counts)
    if (!std::binary_search(d.values.begin(), d.values.end(), v)) return {INFINITY, 1};
  for (std::size_t i = 0; i < d.size(); ++i) {
    expected += d.probs[i] * n;
    const auto found = tally.counts.find(d.values[i]);
    observed += found == tally.counts.end() ? 0.0 : static_cast<double>(found->second);
    if (expected >= 5 || i + 1 == d.size()) {
      if (expected > 0) stat += (observed - expected) * (observed - expected) / expected;
      dof += 1;
      expected = observed = 0;
    }
  }
  return {stat, std::max(dof, 1.0)};
}

class AgreementTest : public OddsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AgreementTest, MillionRealRollsFitTheExactDistribution) {
  const Text dieValue = FromUtf8(GetParam());
  const Odds exact = Exact(dieValue);
  GeneratorSource random(20240613, Reseeding::Ignore);
  Tally tally;
  RollMany(dieValue, Text(), 1000000, random, tally);
  ASSERT_EQ(tally.failed, 0u);
  const auto [stat, dof] = ChiSquare(tally, exact.outcomes);
  EXPECT_LT(stat, ChiSquareCritical(dof)) << "dof " << dof;

  // The same rolls against a distribution with 1% of the mass moved from the likeliest
  // outcome to the least likely one.
  Distribution wrong = exact.outcomes;
  const auto most = std::max_element(wrong.probs.begin(), wrong.probs.end());
  auto least = std::min_element(wrong.probs.begin(), wrong.probs.end());
  if (least == most) least = most + 1 == wrong.probs.end() ? wrong.probs.begin() : most + 1;
  *most -= 0.01;
  *least += 0.01;
  const auto [wrongStat, wrongDof] = ChiSquare(tally, wrong);
  EXPECT_GT(wrongStat, ChiSquareCritical(wrongDof));
}

INSTANTIATE_TEST_SUITE_P(DieValues, AgreementTest,
                         ::testing::Values("4d6", "@best(3,4d6)", "@worst(1,2d20)", "2d6-1d4",
                                           "@wild(2d6)", "@wilddice(3d6)", "@cap(2,5,4d6)",
                                           "@limit(5,10,3d6)", "3d6>10", "4dF", "3d4", "4d6kh3",
                                           "3d6!", "4d6r1dl1"));

// The keep DP against a direct count over all face tuples, on pools with constants.
TEST(KeepTest, MatchesCountingEveryTuple) {
  const Distribution face = Normalise({1, 2, 3, 5}, {0.1, 0.2, 0.3, 0.4});
  for (int n = 1; n <= 4; ++n)
    for (int k = 1; k <= n + 1; ++k) {
      const std::vector<double> constants = {2, 4};
      std::map<double, double> highest, lowest;
      std::vector<int> idx(static_cast<std::size_t>(n), 0);
      for (;;) {
        std::vector<double> values = constants;
        double p = 1;
        for (int i : idx) {
          values.push_back(face.values[static_cast<std::size_t>(i)]);
          p *= face.probs[static_cast<std::size_t>(i)];
        }
        std::sort(values.begin(), values.end());
        const auto kk = std::min<std::size_t>(static_cast<std::size_t>(k), values.size());
        highest[std::accumulate(values.end() - static_cast<std::ptrdiff_t>(kk), values.end(),
                                0.0)] += p;
        lowest[std::accumulate(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(kk),
                               0.0)] += p;
        std::size_t j = 0;
        while (j < idx.size() && ++idx[j] == 4) idx[j++] = 0;
        if (j == idx.size()) break;
      }
      const auto check = [&](const std::optional<Distribution>& d, std::map<double, double>& want) {
        ASSERT_TRUE(d);
        double total = 0;
        for (std::size_t i = 0; i < d->size(); ++i) {
          EXPECT_NEAR(d->probs[i], want[d->values[i]], 1e-12) << "n " << n << " k " << k;
          total += d->probs[i];
        }
        EXPECT_NEAR(total, 1.0, 1e-12);
      };
      check(KeepHighest(face, n, constants, k), highest);
      check(KeepLowest(face, n, constants, k), lowest);
    }
}

// The same count on a die whose faces are equally likely (summed a window at a time), with
// constants among, between and beside the faces.
TEST(KeepTest, MatchesCountingEveryTupleOfAFairDie) {
  const Distribution face = Normalise({2, 3, 4, 5, 6}, {0.2, 0.2, 0.2, 0.2, 0.2});
  const std::vector<std::vector<double>> constantSets = {{}, {4}, {1, 7}, {3, 3, 6}};
  for (const std::vector<double>& constants : constantSets)
    for (int n = 1; n <= 5; ++n)
      for (int k = 1; k <= n + static_cast<int>(constants.size()); ++k) {
        std::map<double, double> highest, lowest;
        std::vector<int> idx(static_cast<std::size_t>(n), 0);
        for (;;) {
          std::vector<double> values = constants;
          for (int i : idx) values.push_back(face.values[static_cast<std::size_t>(i)]);
          std::sort(values.begin(), values.end());
          const double p = std::pow(0.2, n);
          const auto kk = static_cast<std::ptrdiff_t>(k);
          highest[std::accumulate(values.end() - kk, values.end(), 0.0)] += p;
          lowest[std::accumulate(values.begin(), values.begin() + kk, 0.0)] += p;
          std::size_t j = 0;
          while (j < idx.size() && ++idx[j] == 5) idx[j++] = 0;
          if (j == idx.size()) break;
        }
        for (const bool high : {true, false}) {
          SCOPED_TRACE(testing::Message() << "n " << n << " k " << k << " constants "
                                          << constants.size() << (high ? " highest" : " lowest"));
          const std::optional<Distribution> d =
              high ? KeepHighest(face, n, constants, k) : KeepLowest(face, n, constants, k);
          std::map<double, double>& want = high ? highest : lowest;
          ASSERT_TRUE(d);
          ASSERT_EQ(d->size(), want.size());
          for (std::size_t i = 0; i < d->size(); ++i)
            EXPECT_NEAR(d->probs[i], want[d->values[i]], 1e-12) << d->values[i];
        }
      }
}

// Keeping many of many dice, within a second each: the mean against the order statistics'
// own sum, E(kept) = sum over v of E(min(k, dice showing at least v)) (for faces 1 to f), in
// long double from binomial terms; the top value against P(at least k dice show f).
TEST_F(OddsTest, KeepingManyOfManyDiceIsExact) {
  struct Case {
    const char* dieValue;
    int n, k, faces;
    bool highest;
  };
  const Case cases[] = {{"@best(500,1000d20)", 1000, 500, 20, true},
                        {"@worst(200,400d100)", 400, 200, 100, false},
                        {"@best(3,100d6)", 100, 3, 6, true}};
  auto logTerm = [](int n, int c, long double p) {
    return std::lgamma(n + 1.0L) - std::lgamma(c + 1.0L) - std::lgamma(n - c + 1.0L) +
           c * std::log(p) + (n - c) * std::log1p(-p);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dieValue);
    const Odds odds = Exact(FromUtf8(c.dieValue));
    EXPECT_EQ(odds.method, Method::Exact);
    EXPECT_NEAR(odds.outcomes.Mass(), 1.0, 1e-12);
    // Keeping the lowest of faces 1..f is keeping the highest of f + 1 - face.
    long double mean = 0, top = 0;
    for (int v = 1; v <= c.faces; ++v) {
      const long double p = static_cast<long double>(c.faces - v + 1) / c.faces;
      for (int j = 0; j <= c.n; ++j) {
        const long double term = p == 1 ? (j == c.n ? 1.0L : 0.0L) : std::exp(logTerm(c.n, j, p));
        mean += term * std::min(j, c.k);
        if (v == c.faces && j >= c.k) top += term;
      }
    }
    if (!c.highest) mean = static_cast<long double>(c.k) * (c.faces + 1) - mean;
    EXPECT_NEAR(odds.outcomes.Mean() / static_cast<double>(mean), 1, 1e-12);
    // The end that all dice at their best give, in logarithms where it is below a double's
    // range (then among the tiny outcomes).
    const Distribution& d = odds.outcomes;
    const bool inTiny = !d.tiny.empty() && (c.highest ? d.tiny.back().first > d.values.back()
                                                      : d.tiny.front().first < d.values.front());
    const double logBest = !inTiny     ? std::log(c.highest ? d.probs.back() : d.probs.front())
                           : c.highest ? d.tiny.back().second
                                       : d.tiny.front().second;
    EXPECT_NEAR(logBest, static_cast<double>(std::log(top)), 1e-9);
    EXPECT_EQ(inTiny, top < std::numeric_limits<double>::min());
  }
}

// Keeping among many dice, the ends whose probabilities fall below a double's range are kept
// as logarithms: the two highest of 400d6 are 1 + 1 only when every die shows 1 (6^-400), 2 + 1
// when one die shows 2 and the rest 1, 2 + 2 or 3 + 1 on 2^400 - 1 of the 6^400 rolls; the
// same among two kinds; the least of @best(500,1000d20) is every die at 1, 20^-1000. The table
// lists them to the ends.
TEST_F(OddsTest, KeptEndsBelowADoublesRangeAreListed) {
  const Odds two = Exact(u"@best(2,400d6)");
  ASSERT_GE(two.outcomes.tiny.size(), 2u);
  const double log6 = 400 * std::log(6.0);
  EXPECT_EQ(two.outcomes.tiny[0].first, 2);
  EXPECT_NEAR(two.outcomes.tiny[0].second, -log6, 1e-9);
  EXPECT_EQ(two.outcomes.tiny[1].first, 3);
  EXPECT_NEAR(two.outcomes.tiny[1].second, std::log(400.0) - log6, 1e-9);
  ASSERT_EQ(two.outcomes.values.front(), 4);
  EXPECT_NEAR(std::log(two.outcomes.probs.front()), 400 * std::log(2.0) - log6, 1e-9);
  EXPECT_NEAR(two.outcomes.Mass(), 1, 1e-12);

  // Two kinds: 1 + 1 when all 200d6 and 200d8 show 1, 2 + 1 when one of the 400 shows 2.
  const Odds kinds = Exact(u"@best(2,200d6+200d8)");
  ASSERT_GE(kinds.outcomes.tiny.size(), 2u);
  const double allOnes = -200 * (std::log(6.0) + std::log(8.0));
  EXPECT_EQ(kinds.outcomes.tiny[0].first, 2);
  EXPECT_NEAR(kinds.outcomes.tiny[0].second, allOnes, 1e-9);
  EXPECT_EQ(kinds.outcomes.tiny[1].first, 3);
  EXPECT_NEAR(kinds.outcomes.tiny[1].second, std::log(400.0) + allOnes, 1e-9);
  EXPECT_EQ(kinds.minimum, 2);

  const Odds many = Exact(u"@best(500,1000d20)");
  ASSERT_FALSE(many.outcomes.tiny.empty());
  EXPECT_EQ(many.outcomes.tiny.front().first, 500);
  EXPECT_NEAR(many.outcomes.tiny.front().second, -1000 * std::log(20.0), 1e-9);
  EXPECT_EQ(many.outcomes.tiny.back().first, 10000);
  const std::string table = FormatTable(many);
  const std::size_t firstRow = table.find('\n', table.find("at most %")) + 1;
  EXPECT_EQ(table.substr(firstRow, table.find('\n', firstRow) - firstRow),
            "           500 9.33263619e-1300            100 9.33263619e-1300");
  const std::size_t lastRow = table.find("\n         10000 ");
  ASSERT_NE(lastRow, std::string::npos);
  EXPECT_NE(table.find("e-361            100\nmean", lastRow), std::string::npos);
  EXPECT_NE(table.find("minimum 500, maximum 10000"), std::string::npos);
}

// The far ends of keeps among three kinds and of the lowest among two, below a double's range,
// against closed forms in logarithms: the two highest of 150d6, 150d8 and 150d10 are 1 + 1 only
// when every die shows 1, 2 + 1 when one of the 450 shows 2; the two lowest of 300d6 and 300d8
// are 6 + 6 when every d6 shows 6 and every d8 6 or more, 5 + 6 when one d6 shows 5 (or one d8
// shows 5, a third as likely as the rest at 6 to 8) and the others as before.
TEST_F(OddsTest, FarEndsOfKeepsAmongKindsAreListed) {
  const Odds three = Exact(u"@best(2,150d6+150d8+150d10)");
  const double allOnes = -150 * (std::log(6.0) + std::log(8.0) + std::log(10.0));
  ASSERT_GE(three.outcomes.tiny.size(), 2u);
  EXPECT_EQ(three.outcomes.tiny[0].first, 2);
  EXPECT_NEAR(three.outcomes.tiny[0].second, allOnes, 1e-9);
  EXPECT_EQ(three.outcomes.tiny[1].first, 3);
  EXPECT_NEAR(three.outcomes.tiny[1].second, std::log(450.0) + allOnes, 1e-9);
  EXPECT_NEAR(three.outcomes.Mass(), 1, 1e-12);

  const Odds low = Exact(u"@worst(2,300d6+300d8)");
  const double allSixes = -300 * std::log(6.0) + 300 * std::log(3 / 8.0);
  ASSERT_GE(low.outcomes.tiny.size(), 2u);
  const auto& tiny = low.outcomes.tiny;
  EXPECT_EQ(tiny[tiny.size() - 1].first, 12);
  EXPECT_NEAR(tiny[tiny.size() - 1].second, allSixes, 1e-9);
  EXPECT_EQ(tiny[tiny.size() - 2].first, 11);
  EXPECT_NEAR(tiny[tiny.size() - 2].second, std::log(400.0) + allSixes, 1e-9);
  EXPECT_GT(low.outcomes.values.back(), 0);
  EXPECT_LT(low.outcomes.values.back(), 11);
}

// The highest end below a double's range however the six dice are split into kinds: faces 1
// and 2, the 2 at 1e-200; the two highest are 2 + 2 with at least two 2s, 15e-400 (to a
// relative 1e-199), 2 + 1 with exactly one, 6e-200.
TEST(KeepTest, TheHighestEndOfOneToThreeKindsIsListed) {
  const Distribution face = Distribution::Of({1, 2}, {1 - 1e-200, 1e-200});
  const std::vector<std::vector<DiceKind>> splits = {
      {{face, 6}}, {{face, 3}, {face, 3}}, {{face, 2}, {face, 2}, {face, 2}}};
  for (const std::vector<DiceKind>& kinds : splits) {
    SCOPED_TRACE(kinds.size());
    const std::optional<Distribution> d = KeepHighest(kinds, {}, 2);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->values, (std::vector<double>{2, 3}));
    EXPECT_NEAR(d->probs[1] / 6e-200, 1, 1e-12);
    ASSERT_EQ(d->tiny.size(), 1u);
    EXPECT_EQ(d->tiny[0].first, 4);
    EXPECT_NEAR(d->tiny[0].second, std::log(15.0) - 400 * std::log(10.0), 1e-12);
  }
}

// The highest end of a keep is taken from the ends of the partial sums, the lowest from their
// starts: turning every face v of faces 1..f into c - v turns the k highest into the k lowest
// and each kept sum S into k c - S, so the two ends of the one must be those of the other, to
// the far tails in logarithms.
TEST(KeepTest, TheHighestEndMatchesTheLowestOfTheMirroredPool) {
  auto faces = [](int lo, int hi) {
    std::vector<double> values, probs;
    for (int v = lo; v <= hi; ++v) {
      values.push_back(v);
      probs.push_back(1.0 / (hi - lo + 1));
    }
    return Distribution::Of(values, probs);
  };
  struct Case {
    const char* name;
    std::vector<DiceKind> kinds, mirrored;  // faces v and c - v
    int k, c, top;                          // top: every kept die at its highest face
  };
  const Case cases[] = {
      {"260 of 265d20", {{faces(1, 20), 265}}, {{faces(1, 20), 265}}, 260, 21, 5200},
      {"360 of 20d6 and 360d8",
       {{faces(1, 6), 20}, {faces(1, 8), 360}},
       {{faces(3, 8), 20}, {faces(1, 8), 360}},
       360,
       9,
       2880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Distribution> high = KeepHighest(c.kinds, {}, c.k);
    const std::optional<Distribution> low = KeepLowest(c.mirrored, {}, c.k);
    ASSERT_TRUE(high && low);
    // Both ends below a double's range.
    ASSERT_FALSE(high->tiny.empty());
    EXPECT_GT(high->tiny.back().first, high->values.back());
    EXPECT_EQ(high->tiny.back().first, c.top);
    auto logs = [](const Distribution& d, auto value) {
      std::map<double, double> out;
      for (std::size_t i = 0; i < d.size(); ++i) out[value(d.values[i])] = std::log(d.probs[i]);
      for (const auto& [v, logProb] : d.tiny) out[value(v)] = logProb;
      return out;
    };
    const std::map<double, double> a = logs(*high, [](double v) { return v; });
    const std::map<double, double> b =
        logs(*low, [&](double v) { return static_cast<double>(c.k) * c.c - v; });
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [v, logProb] : a) {
      ASSERT_TRUE(b.count(v)) << v;
      EXPECT_NEAR(logProb, b.at(v), 1e-12) << v;
    }
  }
}

// "@swwild": the mean against its parts (the other dice, the wild die's run of explosions, and
// on its lowest face the other dice without their highest one).
TEST_F(OddsTest, ManySavageWorldsDiceAreExact) {
  const Odds odds = Exact(u"@swwild(1000d6)");
  EXPECT_EQ(odds.method, Method::Exact);
  EXPECT_NEAR(odds.outcomes.Mass() + odds.beyond, 1.0, 1e-12);
  // E(max of 999 d6) = sum over v of P(max >= v).
  long double maxOthers = 0;
  for (int v = 1; v <= 6; ++v) maxOthers += 1 - std::pow(static_cast<long double>(v - 1) / 6, 999);
  const long double others = 999 * 3.5L;
  // On a 6: the 6, then a d6 exploding on 6 (3.5 / (5/6) = 4.2).
  const long double wildTop = 6 + 4.2L;
  const long double mean = others + (wildTop + (2 + 3 + 4 + 5) + 0) / 6 -
                           maxOthers / 6;  // on a 1: the wild die and the highest other count 0
  EXPECT_NEAR(odds.outcomes.Mean() / static_cast<double>(mean), 1, 1e-12);
}

TEST_F(OddsTest, LargePoolsStayExact) {
  const Odds sum = Exact(u"10000d6");
  EXPECT_NEAR(sum.outcomes.Mass(), 1.0, 1e-9);
  // Faces 1 to 4 of a d6 take one uniform step more than 5 and 6.
  EXPECT_NEAR(sum.outcomes.Mean(), 35000, 0.01);
  EXPECT_NEAR(std::sqrt(sum.outcomes.Variance()), std::sqrt(10000 * 35.0 / 12), 1e-3);
  const Odds best = Exact(u"@best(50,100d6)");
  EXPECT_NEAR(best.outcomes.Mass(), 1.0, 1e-9);
  EXPECT_EQ(best.outcomes.values.back(), 300);
}

// Keeping 100 of 1000d6: the kept sum is 600 exactly when 100 or more dice show 6, and 599 when
// 99 do and one of the other 901 shows 5: binomial terms summed in logarithms.
TEST_F(OddsTest, KeepingFewOfManyDiceIsExact) {
  const Odds odds = Exact(u"@best(100,1000d6)");
  auto logTerm = [](int n, int c, double p) {
    return std::lgamma(n + 1.0) - std::lgamma(c + 1.0) - std::lgamma(n - c + 1.0) +
           c * std::log(p) + (n - c) * std::log1p(-p);
  };
  double below100 = 0;  // P(fewer than 100 sixes)
  for (int c = 0; c < 100; ++c) below100 += std::exp(logTerm(1000, c, 1.0 / 6));
  const double p599 = std::exp(logTerm(1000, 99, 1.0 / 6)) * -std::expm1(901 * std::log(0.8));
  ASSERT_EQ(odds.outcomes.values.back(), 600);
  const std::size_t last = odds.outcomes.size() - 1;
  EXPECT_NEAR(odds.outcomes.probs[last], 1 - below100, 1e-12);
  EXPECT_EQ(odds.outcomes.values[last - 1], 599);
  EXPECT_NEAR(odds.outcomes.probs[last - 1] / p599, 1, 1e-9);
  EXPECT_EQ(odds.minimum, 100);
}

// The least and greatest values are those the die value can give, also where the tails'
// probabilities underflow or fall below the transform's rounding; no outcome is that rounding.
TEST_F(OddsTest, MinimumAndMaximumAreTheDieValuesOwn) {
  struct Case {
    const char* dieValue;
    double minimum, maximum;
  };
  const Case cases[] = {
      {"10000d6", 10000, 60000},
      {"10000d6-5000d8", 10000 - 40000, 60000 - 5000},
      {"-2*(3000d6+1)", -36002, -6002},
      {"10000d6>59999", -1, 0},
      {"10000d6<10000", 0, 0},
      {"@best(50,100d6)", 50, 300},
      {"@worst(2,3d6+10)", 2, 12},
      {"@cap(2,5,3000d6)", 6000, 15000},
      {"@limit(20000,40000,10000d6)", 20000, 40000},
      {"4dF", -4, 4},
      {"3d4", 3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dieValue);
    const Odds odds = Exact(FromUtf8(c.dieValue));
    EXPECT_EQ(odds.minimum, c.minimum);
    EXPECT_EQ(odds.maximum, c.maximum);
    EXPECT_NE(FormatJson(odds).find(",\"min\":" + NumberUtf8(c.minimum) +
                                    ",\"max\":" + NumberUtf8(c.maximum) + ","),
              std::string::npos);
    EXPECT_NE(FormatTable(odds).find("minimum " + NumberUtf8(c.minimum) + ", maximum " +
                                     NumberUtf8(c.maximum) + "\n"),
              std::string::npos);
  }
}

// Where the model cannot tell an end (explosions), the summary names the lowest or highest
// listed value as such; a least value it can tell is the rules' own. The small cases' least is
// the lowest outcome of their distribution, whose every probability a double holds; for
// @swwild(1000d6) it is the wild die's minimum with the other 999 dice at 1: 998 ones but the
// highest, far below what a double lists (the lowest listed is above 1500).
TEST_F(OddsTest, EndsTheOddsCannotTellAreNamedAsListed) {
  for (const char* dieValue :
       {"@swwild(5d6)", "@swwild(1d6)", "@swwild(3d4)", "@wilddice(3d6)", "@wild(2d6)"}) {
    SCOPED_TRACE(dieValue);
    const Odds odds = Exact(FromUtf8(dieValue));
    EXPECT_TRUE(odds.minimumKnown);
    EXPECT_FALSE(odds.maximumKnown);
    EXPECT_EQ(odds.minimum, odds.outcomes.values.front());
    EXPECT_EQ(odds.maximum, odds.outcomes.values.back());
  }
  const Odds big = Exact(u"@swwild(1000d6)");
  EXPECT_GT(big.outcomes.values.front(), 1500);
  EXPECT_EQ(big.minimum, 998);
  EXPECT_TRUE(big.minimumKnown);
  EXPECT_FALSE(big.maximumKnown);
  const std::string highest =
      NumberUtf8(big.outcomes.tiny.empty()
                     ? big.outcomes.values.back()
                     : std::max(big.outcomes.values.back(), big.outcomes.tiny.back().first));
  EXPECT_NE(FormatTable(big).find(", minimum 998, highest listed " + highest + "\n"),
            std::string::npos);
  EXPECT_NE(FormatJson(big).find(",\"min\":998,\"max\":null,\"highest_listed\":" + highest + ","),
            std::string::npos);
  // An estimate's ends are those its rolls gave.
  const Odds guessed =
      ComputeOdds(u"2d6+x", Text(), 1, EstimateLimits{2000, 0.005, kNoTimeLimit, 1000});
  ASSERT_EQ(guessed.method, Method::Estimated);
  EXPECT_FALSE(guessed.minimumKnown || guessed.maximumKnown);
  EXPECT_NE(FormatTable(guessed).find(", lowest rolled 2, highest rolled 12\n"), std::string::npos);
  EXPECT_NE(FormatJson(guessed).find(
                ",\"min\":null,\"max\":null,\"lowest_rolled\":2,\"highest_rolled\":12,"),
            std::string::npos);
}

// Sums of exploding dice keep their tails below a double's range: 20d6! against the model's
// own exploding die summed twenty times directly in long double, every outcome to the last
// (20 dice at the longest run followed, 6^-480) and none besides, relative 1e-12; and
// @swwild(1000d6) to its least, 998: the wild die on 1 and at least 998 of the other 999 on 1,
// 4996 / 6^1000.
TEST_F(OddsTest, TailsOfExplodingDiceAreKeptToTheEnds) {
  const Distribution one = Exact(u"1d6!").outcomes;
  ASSERT_TRUE(one.tiny.empty());
  std::map<double, long double> want{{0.0, 1.0L}};
  for (int die = 0; die < 20; ++die) {
    std::map<double, long double> next;
    for (const auto& [v, p] : want)
      for (std::size_t i = 0; i < one.size(); ++i) next[v + one.values[i]] += p * one.probs[i];
    want.swap(next);
  }
  const Odds sum = Exact(u"20d6!");
  std::map<double, double> got;
  for (std::size_t i = 0; i < sum.outcomes.size(); ++i)
    got[sum.outcomes.values[i]] = std::log(sum.outcomes.probs[i]);
  for (const auto& [v, logProb] : sum.outcomes.tiny) got[v] = logProb;
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [v, p] : want) {
    ASSERT_TRUE(got.count(v)) << v;
    EXPECT_NEAR(got[v], static_cast<double>(std::log(p)), 1e-12) << v;
  }
  ASSERT_FALSE(sum.outcomes.tiny.empty());
  EXPECT_EQ(sum.outcomes.tiny.back().first, want.rbegin()->first);

  const Odds wild = Exact(u"@swwild(1000d6)");
  ASSERT_FALSE(wild.outcomes.tiny.empty());
  EXPECT_EQ(wild.outcomes.tiny.front().first, 998);
  EXPECT_NEAR(wild.outcomes.tiny.front().second, std::log(4996.0) - 1000 * std::log(6.0), 1e-9);
}

// Each die of a sum runs on to the bound by itself, so the mass left out is that of any of the
// dice running past it: n times one die's, to within n^2 times its square.
TEST_F(OddsTest, MassBeyondTheReRollBoundCountsEveryDie) {
  const double one = Exact(u"1d6!").beyond;
  ASSERT_GT(one, 0);
  const std::pair<const char16_t*, double> cases[] = {
      {u"3d6!", 3}, {u"100d6!", 100}, {u"4d6!!", 4}, {u"4d6!!kh3", 4}, {u"2d6!+1d6!", 3}};
  for (const auto& [dieValue, dice] : cases) {
    const Odds odds = Exact(dieValue);
    EXPECT_EQ(odds.method, Method::Exact) << ToUtf8(dieValue);
    EXPECT_NEAR(odds.beyond / one, dice, 1e-9) << ToUtf8(dieValue);
  }
}

// The tails are kept to the ends, also below a double's range (P(1000) = 6^-1000 = 7.06e-779):
// 1000d6 against one die added at a time in long double, relative 1e-9, and its rows in every
// format.
TEST_F(OddsTest, TailsAreKeptToTheEnds) {
  const Odds sum = Exact(u"1000d6");
  std::vector<long double> dp{1.0L};  // dp[s]: P(sum of the dice so far = s + dice)
  for (int die = 0; die < 1000; ++die) {
    std::vector<long double> next(dp.size() + 5, 0.0L);
    for (std::size_t s = 0; s < dp.size(); ++s)
      for (std::size_t f = 0; f < 6; ++f) next[s + f] += dp[s] / 6;
    dp.swap(next);
  }
  auto want = [&](double v) { return dp[static_cast<std::size_t>(v) - 1000]; };
  std::map<double, long double> got;  // the natural logarithm of each probability
  for (std::size_t i = 0; i < sum.outcomes.size(); ++i)
    got[sum.outcomes.values[i]] = std::log(static_cast<long double>(sum.outcomes.probs[i]));
  for (const auto& [v, logProb] : sum.outcomes.tiny) {
    EXPECT_FALSE(got.count(v)) << v;
    EXPECT_LT(logProb, std::log(std::numeric_limits<double>::min())) << v;
    got[v] = logProb;
  }
  ASSERT_EQ(got.size(), 5001u);
  for (const auto& [v, logProb] : got)
    EXPECT_NEAR(static_cast<double>(logProb - std::log(want(v))), 0, 1e-9) << v;
  const std::vector<double>& values = sum.outcomes.values;
  const auto at3927 = std::lower_bound(values.begin(), values.end(), 3927.0) - values.begin();
  double atLeast = 0;
  for (std::size_t i = static_cast<std::size_t>(at3927); i < values.size(); ++i)
    atLeast += sum.outcomes.probs[i];
  EXPECT_NEAR(atLeast / 1.16430833781e-15, 1, 1e-9);

  // The first and last rows, read back as long doubles.
  auto near = [](const std::string& text, long double expected) {
    const long double read = std::strtold(text.c_str(), nullptr);
    return std::fabs(read / expected - 1) < 1e-8L;
  };
  const long double p1000 = want(1000), p1001 = want(1001);
  const std::string csv = FormatCsv(sum);
  std::istringstream lines(csv);
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  auto fields = [](const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) out.push_back(field);
    return out;
  };
  const std::vector<std::string> row = fields(first), next = fields(second);
  ASSERT_GE(row.size(), 4u);
  EXPECT_EQ(row[0], "1000");
  EXPECT_TRUE(near(row[1], p1000)) << first;
  EXPECT_EQ(row[2], "1");
  EXPECT_TRUE(near(row[3], p1000)) << first;
  EXPECT_TRUE(near(next[3], p1000 + p1001)) << second;
  EXPECT_NE(csv.find("\n6000,"), std::string::npos);
  const std::string table = FormatTable(sum);
  const std::size_t at = table.find("\n          1000 ");
  ASSERT_NE(at, std::string::npos) << table.substr(0, 300);
  EXPECT_TRUE(near(table.substr(at + 16), p1000 * 100)) << table.substr(at, 80);
  const std::string json = FormatJson(sum);
  const std::string lastRow = "{\"value\":6000,\"probability\":";
  const std::size_t last = json.rfind(lastRow);
  ASSERT_NE(last, std::string::npos);
  EXPECT_TRUE(near(json.substr(last + lastRow.size()), want(6000))) << json.substr(last);
  EXPECT_NE(json.find(",\"min\":1000,\"max\":6000,"), std::string::npos);
}

// A die value none of whose rolls gives a number shows what the roll shows, in each format.
TEST_F(OddsTest, DieValuesThatFailAsRollsGiveTheFailureMarker) {
  const EstimateLimits limits{2000, 0.005, kNoTimeLimit, 1000};
  const Odds odds = ComputeOdds(u"2+", Text(), 1, limits);
  EXPECT_EQ(odds.failure, u"<calc error>");
  EXPECT_EQ(FormatOdds(odds, "table"), "<calc error>\n");
  EXPECT_NE(FormatOdds(odds, "csv").find("\n<calc error>,1,"), std::string::npos);
  EXPECT_NE(FormatOdds(odds, "json").find("\"failure\":\"<calc error>\""), std::string::npos);
  // What rolls as a number is no failure: a die without sides gives 1, an empty die value 0.
  EXPECT_EQ(Exact(u"1d0").outcomes.values, std::vector<double>{1});
  EXPECT_EQ(Exact(u"").outcomes.values, std::vector<double>{0});
  // One that fails on some rolls only is exact: the others' odds and the failing share.
  const Odds some = ComputeOdds(u"1d6/(1d2-1)", Text(), 1, limits);
  EXPECT_EQ(some.method, Method::Exact);
  EXPECT_TRUE(some.failure.empty());
  EXPECT_NEAR(some.FailedShare(), 0.5, 1e-15);
  EXPECT_EQ(some.failedAs, u"<calc error>");
  EXPECT_NEAR(some.outcomes.Mass(), 0.5, 1e-15);
  EXPECT_EQ(some.minimum, 1);
  EXPECT_EQ(some.maximum, 6);
}

// What the exact engine does not read with certainty is estimated, and says why.
// A sum of comparisons, each -1 or 0, far beyond going through every roll: the count of -1s is
// binomial.
TEST_F(OddsTest, ASumOfManyComparisonsIsExact) {
  Text dieValue = u"(1d6>4)";
  for (int i = 1; i < 20; ++i) dieValue += u"+(1d6>4)";
  const Odds odds = Exact(dieValue);
  ASSERT_EQ(odds.outcomes.size(), 21u);
  for (std::size_t i = 0; i < odds.outcomes.size(); ++i) {
    const int k = static_cast<int>(-odds.outcomes.values[i]);
    long double binomial = 1;
    for (int j = 1; j <= k; ++j) binomial = binomial * (20 - k + j) / j;
    const long double want = binomial * std::pow(1.0L / 3, k) * std::pow(2.0L / 3, 20 - k);
    EXPECT_NEAR(odds.outcomes.probs[i], static_cast<double>(want), 1e-12) << k;
  }
}

TEST_F(OddsTest, UncoveredDieValuesAreEstimated) {
  const char* cases[] = {"<current script>", "1d6 \"x\" 1d6", "=x+1d6"};
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    Text why;
    EXPECT_FALSE(ExactPlan::Make(FromUtf8(c), why));
    EXPECT_FALSE(why.empty());
  }
  // A die value with a variable is estimated from its rolls.
  const EstimateLimits limits{20000, 0.005, kNoTimeLimit, 5000};
  const Odds estimate = ComputeOdds(u"=x+2d6", Text(), 7, limits);
  EXPECT_EQ(estimate.method, Method::Estimated);
  EXPECT_EQ(estimate.rolls, 20000u);
  EXPECT_EQ(estimate.failedRolls, 0u);
  EXPECT_NE(MethodText(estimate).find("estimated from 20000 rolls"), std::string::npos);
}

// Keeping among dice of several kinds, in pools far beyond going through every roll: against
// one die added at a time with the kept values as the state (long double), and against the
// closed form of a pool whose subtracted die is always among the lowest.
TEST_F(OddsTest, KeepingAmongDiceOfSeveralKindsIsExact) {
  {
    const Odds odds = Exact(u"@worst(2,10d6-1d8)");  // -d8 plus the lowest of 10d6
    std::map<double, long double> want;
    for (int w = 1; w <= 8; ++w)
      for (int v = 1; v <= 6; ++v)
        want[v - w] += (std::pow((7.0L - v) / 6, 10) - std::pow((6.0L - v) / 6, 10)) / 8;
    ASSERT_EQ(odds.outcomes.size(), want.size());
    for (std::size_t i = 0; i < odds.outcomes.size(); ++i)
      EXPECT_NEAR(odds.outcomes.probs[i], static_cast<double>(want[odds.outcomes.values[i]]), 1e-12)
          << odds.outcomes.values[i];
  }
  // The three highest of 20d6 and 20d8 (and of 20d6, 20d8 and a 5), state: the three kept
  // values so far, highest first.
  for (const bool withFive : {false, true}) {
    SCOPED_TRACE(withFive);
    const Odds odds = Exact(withFive ? u"@best(3,20d6+5+20d8)" : u"@best(3,20d6+20d8)");
    std::map<std::array<int, 3>, long double> states{{{withFive ? 5 : 0, 0, 0}, 1.0L}};
    for (int die = 0; die < 40; ++die) {
      const int faces = die < 20 ? 6 : 8;
      std::map<std::array<int, 3>, long double> next;
      for (const auto& [kept, p] : states)
        for (int v = 1; v <= faces; ++v) {
          std::array<int, 4> all{kept[0], kept[1], kept[2], v};
          std::sort(all.begin(), all.end(), std::greater<>());
          next[{all[0], all[1], all[2]}] += p / faces;
        }
      states.swap(next);
    }
    std::map<double, long double> want;
    for (const auto& [kept, p] : states) want[kept[0] + kept[1] + kept[2]] += p;
    ASSERT_EQ(odds.outcomes.size(), want.size());
    for (std::size_t i = 0; i < odds.outcomes.size(); ++i)
      EXPECT_NEAR(odds.outcomes.probs[i], static_cast<double>(want[odds.outcomes.values[i]]), 1e-12)
          << odds.outcomes.values[i];
  }
}

// Keeping many among two kinds, far beyond a state of kept values: the mean against the order
// statistics' own sum, E(kept) = sum over v of E(min(k, dice showing at least v)), the count a
// sum of two binomials (long double); the top against P(at least 100 of the d8s show 8). And
// the six highest of 12d6 and 10d8 against one die added at a time with the six kept values
// as the state.
TEST_F(OddsTest, KeepingManyAmongTwoKindsIsExact) {
  const Odds odds = Exact(u"@best(100,300d6+300d8)");
  EXPECT_EQ(odds.method, Method::Exact);
  EXPECT_NEAR(odds.outcomes.Mass(), 1, 1e-12);
  auto binomial = [](int n, long double p) {
    std::vector<long double> out(static_cast<std::size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
      out[static_cast<std::size_t>(j)] =
          p >= 1 ? (j == n ? 1.0L : 0.0L)
          : p <= 0
              ? (j == 0 ? 1.0L : 0.0L)
              : std::exp(std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) - std::lgamma(n - j + 1.0L) +
                         j * std::log(p) + (n - j) * std::log1p(-p));
    return out;
  };
  long double mean = 0;
  for (int v = 1; v <= 8; ++v) {
    const std::vector<long double> six = binomial(300, std::max(0, 7 - v) / 6.0L);
    const std::vector<long double> eight = binomial(300, (9 - v) / 8.0L);
    for (std::size_t i = 0; i < six.size(); ++i)
      for (std::size_t j = 0; j < eight.size(); ++j)
        mean += six[i] * eight[j] * std::min<long double>(100, static_cast<long double>(i + j));
  }
  EXPECT_NEAR(odds.outcomes.Mean() / static_cast<double>(mean), 1, 1e-12);
  long double top = 0;
  const std::vector<long double> eights = binomial(300, 1 / 8.0L);
  for (std::size_t j = 100; j < eights.size(); ++j) top += eights[j];
  ASSERT_EQ(odds.outcomes.values.back(), 800);
  EXPECT_NEAR(odds.outcomes.probs.back() / static_cast<double>(top), 1, 1e-9);

  const Odds six = Exact(u"@best(6,12d6+10d8)");
  std::map<std::vector<int>, long double> states{{std::vector<int>(6, 0), 1.0L}};
  for (int die = 0; die < 22; ++die) {
    const int faces = die < 12 ? 6 : 8;
    std::map<std::vector<int>, long double> next;
    for (const auto& [kept, p] : states)
      for (int v = 1; v <= faces; ++v) {
        std::vector<int> all = kept;
        all.push_back(v);
        std::sort(all.begin(), all.end(), std::greater<>());
        all.pop_back();
        next[all] += p / faces;
      }
    states.swap(next);
  }
  std::map<double, long double> want;
  for (const auto& [kept, p] : states) want[std::accumulate(kept.begin(), kept.end(), 0)] += p;
  ASSERT_EQ(six.outcomes.size(), want.size());
  for (std::size_t i = 0; i < six.outcomes.size(); ++i)
    EXPECT_NEAR(six.outcomes.probs[i], static_cast<double>(want[six.outcomes.values[i]]), 1e-12)
        << six.outcomes.values[i];
}

// The estimator, on workers that copy this thread's die tables (d4 is 1, 2, 3, 10 here).
class EstimateTest : public OddsTest {
 protected:
  static constexpr char16_t kScript[] = u"var x\nx = @best(2,3d6) + 1d4\nresult = x";
  static Odds Estimate(const Text& dieValue, const Text& editorText, std::uint64_t seed,
                       unsigned workers) {
    Estimator estimator(dieValue, editorText, u"a script", seed,
                        EstimateLimits{40000, 0.005, kNoTimeLimit, 1000, workers});
    estimator.Wait();
    EXPECT_TRUE(estimator.Done());
    return estimator.Result();
  }
};

TEST_F(EstimateTest, AgreesWithTheExactDistributionWithinItsInterval) {
  const Odds exact = Exact(u"@best(2,3d6)+1d4");
  const Odds estimate = Estimate(kCurrentScriptName, kScript, 11, 4);
  EXPECT_EQ(estimate.rolls, 40000u);
  EXPECT_EQ(estimate.failedRolls, 0u);
  EXPECT_GT(estimate.halfWidth, 0);
  EXPECT_LE(estimate.halfWidth, 0.005);
  ASSERT_EQ(estimate.outcomes.values, exact.outcomes.values);
  for (std::size_t i = 0; i < exact.outcomes.size(); ++i)
    EXPECT_NEAR(estimate.outcomes.probs[i], exact.outcomes.probs[i], estimate.halfWidth)
        << estimate.outcomes.values[i];
  EXPECT_EQ(MethodText(estimate).rfind("estimated from 40000 rolls (95% interval within", 0), 0u);
}

TEST_F(EstimateTest, TheSameSeedGivesTheSameEstimateOnAnyNumberOfWorkers) {
  const Odds one = Estimate(kCurrentScriptName, kScript, 3, 1);
  for (unsigned workers : {2u, 7u}) {
    const Odds many = Estimate(kCurrentScriptName, kScript, 3, workers);
    EXPECT_EQ(many.rolls, one.rolls) << workers;
    EXPECT_EQ(many.outcomes.values, one.outcomes.values) << workers;
    EXPECT_EQ(many.outcomes.probs, one.outcomes.probs) << workers;
  }
  EXPECT_NE(Estimate(kCurrentScriptName, kScript, 4, 2).outcomes.probs, one.outcomes.probs);
}

// Rolls that draw many dice run on fewer workers, within the draw budget; a script that never
// ends is no estimate "from 0 rolls" but a failure.
TEST_F(EstimateTest, BigRollsRunOnFewerWorkersAndAnEndlessScriptIsNoEstimate) {
  EstimateLimits limits{2000, 1, kNoTimeLimit, 50, 4};
  limits.drawBudget = 1500;  // one roll of 1000 dice at a time
  Estimator big(u"1000d6", Text(), Text(), 1, limits);
  big.Wait();
  EXPECT_EQ(big.Result().rolls, 2000u);
  EXPECT_EQ(big.PeakWorkers(), 1u);
  limits.drawBudget = 4000;
  Estimator three(u"1000d6", Text(), Text(), 1, limits);
  three.Wait();
  EXPECT_LE(three.PeakWorkers(), 4u);
  EXPECT_EQ(three.Result().rolls, 2000u);

  const EstimateLimits brief{100000, 0.005, std::chrono::milliseconds(300), 1000, 3};
  Estimator endless(kCurrentScriptName, u":top\ngoto top", Text(), 1, brief);
  endless.Wait();
  const Odds odds = endless.Result();
  EXPECT_EQ(odds.rolls, 0u);
  EXPECT_TRUE(Failed(odds));
  EXPECT_EQ(FormatOdds(odds, "table"),
            "not estimated: no roll finished within the estimate's time limit\n");
  EXPECT_NE(FormatJson(odds).find("\"failure\":\"not estimated\""), std::string::npos);
}

// Cancelled in the middle of long rolls: the rolls under way break off at once and are not
// counted as rolls that gave no number; taking an estimate down cancels it too.
TEST_F(EstimateTest, CancelStopsTheRollsUnderWay) {
  const Text slow = u"var x\nvar i\nx = 0\nfor i = 1 to 30000000\nx = x + 1d6\nnext\nresult = x";
  const EstimateLimits limits{100000, 0.005, std::chrono::seconds(600), 1000, 3};
  Estimator estimator(kCurrentScriptName, slow, Text(), 1, limits);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  estimator.Cancel();
  EXPECT_TRUE(estimator.Done());
  const Odds odds = estimator.Result();
  EXPECT_EQ(odds.failedRolls, 0u);
  EXPECT_LT(odds.rolls, 100000u);
  { Estimator dropped(kCurrentScriptName, slow, Text(), 1, limits); }
}

// Rolling a script that opens a file would write it on every roll: such a script is not
// estimated. Other die values with that script in the editor are.
TEST_F(EstimateTest, AScriptThatOpensAFileIsNotRolled) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("odds_estimate_" + std::to_string(::getpid()));
  std::filesystem::remove(file);
  const Text script = u"open file out, " + FromUtf8(file.string()) +
                      u"\nprintnl out, 1d6\nclose file out\nresult = 1d6";
  for (const char16_t* dieValue : {u"<current script>", u" roll.DIE", u"=@x.die"}) {
    const Odds odds = Estimate(dieValue, script, 1, 2);
    EXPECT_EQ(odds.rolls, 0u) << ToUtf8(dieValue);
    EXPECT_EQ(FormatOdds(odds, "table"),
              "not estimated: the script opens a file, which an estimate would write on every "
              "roll\n");
    EXPECT_NE(FormatOdds(odds, "csv", false)
                  .find("\"not estimated: the script opens a file, which an estimate would write "
                        "on every roll\",1,,,"),
              std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Estimate(u"2*@best(2,3d6)", script, 1, 2).rolls, 40000u);
  EXPECT_EQ(Estimate(kCurrentScriptName, u"open window w\nprint w, 1\nresult = 1d6", 1, 2).rolls,
            40000u);
}

// The tables' numbers are those std::to_chars writes (general, with a precision): on random
// values of every size, on fractions whose digits end in a half, on values that round up to
// the next power of ten, and at the edges of the fixed form.
TEST(GeneralTextTest, WritesWhatToCharsWrites) {
  auto want = [](double v, int precision) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
    return std::string(buffer, end);
  };
  std::vector<double> values = {1,       100,       0.5,  0.125,       12.5,        2.5,
                                1e-4,    9.9999e-5, 1e-5, 99999999.95, 1e8,         1e9,
                                1e21,    1e22,      1e23, 1e-300,      5e-324,      0.1,
                                1 / 3.0, 2 / 3.0,   1e15, 123456789.5, 999999999.5, 16.66666665};
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(unit(random) * std::pow(10.0, static_cast<int>(random() % 60) - 30));
    values.push_back(static_cast<double>(random() % 100000) /
                     static_cast<double>(1 + random() % 4096));
  }
  for (const double v : values)
    for (int precision = 1; precision <= 17; ++precision)
      ASSERT_EQ(GeneralText(v, precision), want(v, precision)) << v << " " << precision;
}

TEST_F(OddsTest, OutputFormats) {
  const Odds odds = Exact(u"1d2");
  EXPECT_EQ(FormatCsv(odds),
            "value,probability,at_least,at_most,die_value,method,interval\n"
            "1,0.5,1,0.5,1d2,exact,\n2,0.5,0.5,1,1d2,exact,\n");
  EXPECT_EQ(FormatOdds(odds, "csv", false), "1,0.5,1,0.5,1d2,exact,\n2,0.5,0.5,1,1d2,exact,\n");
  EXPECT_EQ(FormatJson(odds),
            "{\"die_value\":\"1d2\",\"method\":\"exact\",\"mean\":1.5,\"sd\":0.5,\"min\":1,"
            "\"max\":2,\"outcomes\":[{\"value\":1,\"probability\":0.5},{\"value\":2,"
            "\"probability\":0.5}]}\n");
  const std::string table = FormatTable(odds);
  EXPECT_NE(table.find("mean 1.5, standard deviation 0.5, minimum 1, maximum 2"),
            std::string::npos);
  EXPECT_NE(table.find("exact"), std::string::npos);
  // A constant: a standard deviation of 0, not the rounding of its mean.
  EXPECT_NE(FormatTable(Exact(u"1d1*3/7")).find(", standard deviation 0, "), std::string::npos);
}

// An estimate says so in every row, with its interval; the rolls that fail are a row of their
// own, and a die value that gives no number at all is a failure object in JSON.
TEST_F(OddsTest, MachineFormatsTellEstimatesAndFailures) {
  const EstimateLimits limits{4000, 1, kNoTimeLimit, 1000};
  const Odds some = ComputeOdds(u"=1d6/(1d2-1)+x", Text(), 1, limits);
  ASSERT_EQ(some.method, Method::Estimated) << FormatTable(some);
  ASSERT_GT(some.failedRolls, 0u);
  const std::string csv = FormatCsv(some, false);
  EXPECT_NE(csv.find("\n<calc error>,0.5"), std::string::npos) << csv;
  EXPECT_NE(FormatTable(some).find(" rolls gave no number (50"), std::string::npos);
  for (std::size_t at = 0, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_NE(csv.substr(at, end - at).find(",estimated,"), std::string::npos) << csv;
  EXPECT_NE(FormatJson(some).find(",\"failed\":0.5"), std::string::npos) << FormatJson(some);

  // The same share of an exact answer, in each format.
  const Odds exact = ComputeOdds(u"1d6/(1d2-1)", Text(), 1, limits);
  ASSERT_EQ(exact.method, Method::Exact);
  EXPECT_NE(FormatCsv(exact).find("\n6,0.0833333333333,0.0833333333333,0.5,1d6/(1d2-1),exact,\n"
                                  "<calc error>,0.5,,,1d6/(1d2-1),exact,\n"),
            std::string::npos)
      << FormatCsv(exact);
  EXPECT_NE(
      FormatJson(exact).find("\"method\":\"exact\",\"failed\":0.5,\"failure\":\"<calc error>\""),
      std::string::npos)
      << FormatJson(exact);
  EXPECT_NE(FormatTable(exact).find("\nexact\nrolls that give no number (<calc error>): 50%, "
                                    "not in the probabilities above\n"),
            std::string::npos)
      << FormatTable(exact);

  const Odds none = ComputeOdds(u"2+", Text(), 1, limits);
  EXPECT_EQ(FormatJson(none),
            "{\"die_value\":\"2+\",\"failure\":\"<calc error>\",\"message\":\"every roll gives "
            "<calc error>\"}\n");
  EXPECT_EQ(FormatCsv(none),
            "value,probability,at_least,at_most,die_value,method,interval\n"
            "<calc error>,1,,,2+,estimated,0\n");
  // A roll that fails with a message box: the message is the object's.
  const Odds big = ComputeOdds(u"(1d2+2147483646)\\1", Text(), 1, limits);
  EXPECT_NE(FormatJson(big).find("\"message\":\"I'm sorry, but the result calculated is too big"),
            std::string::npos)
      << FormatJson(big);
}

}  // namespace
}  // namespace zorvane::odds
