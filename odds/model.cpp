// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "odds/model.h"
#include "engine/state.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <span>

#include "engine/calc.h"
#include "engine/definitions.h"
#include "engine/dice.h"
#include "engine/dice_notation.h"
#include "engine/dice_plan.h"
#include "engine/functions.h"
#include "engine/lists.h"
#include "evaluate/evaluate.h"
#include "evaluate/failure.h"
#include "evaluate/number.h"
#include "odds/keep.h"
#include "script/roll_request.h"

namespace zorvane::odds {

double Canonical(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) return value == 0 ? 0.0 : value;
  return ReadNumber(NumberText(value));
}

namespace {

// A face count or list length the exact engine lays out face by face.
constexpr std::int64_t kMaxFaces = std::int64_t{1} << 20;
// Pairs formed by one operator between two distributions.
constexpr std::size_t kMaxPairs = std::size_t{1} << 22;
// Mass below which an explosion is no longer followed (reported as beyond).
constexpr double kFollowLimit = 1e-18;

std::optional<Distribution> CanonicalValues(std::optional<Distribution> d) {
  if (!d) return d;
  for (double v : d->values)
    if (v != std::floor(v) || std::fabs(v) >= 1e15) return MapValues(*d, Canonical);
  return d;
}

// An extent whose ends are whole numbers that a double holds exactly; sums of other values
// round along the way as the roller rounds them, so only these are told.
std::optional<Extent> Whole(Extent e) {
  for (double v : {e.lo, e.hi})
    if (v != std::floor(v) || std::fabs(v) >= 1e15) return std::nullopt;
  return e;
}

// ---- One die ----

struct Die {
  enum class Kind { Standard, Range, List } kind = Kind::Standard;
  std::int64_t slots = 0;      // faces, range width or list length; 0: a die without sides
  double lo = 0;               // range die types: Lo
  std::vector<double> values;  // list die types
  double top = 0, bottom = 0;  // the highest and lowest total of one die, as the roller says

  double SlotValue(std::int64_t slot) const {
    switch (kind) {
      case Kind::Standard: return static_cast<double>(slot + 1);
      case Kind::Range: return lo + static_cast<double>(slot);
      case Kind::List: return values[static_cast<std::size_t>(slot)];
    }
    return 0;
  }
  double Roll(UniformStream& stream) const {
    const std::int64_t k = stream.Next();
    if (slots == 0) return 1;  // floor(u * 0) + 1
    return SlotValue((k * slots) >> 24);
  }
  Distribution Faces() const {
    if (slots == 0) return Distribution::Point(1);
    const std::vector<double> weights = SlotWeights(slots);
    std::vector<double> vs(weights.size());
    for (std::size_t i = 0; i < vs.size(); ++i) vs[i] = SlotValue(static_cast<std::int64_t>(i));
    return Normalise(std::move(vs), weights);
  }
  // The least and greatest face.
  Extent Span() const {
    if (slots == 0) return {1, 1};
    if (kind == Kind::List) return {bottom, top};
    return {SlotValue(0), SlotValue(slots - 1)};
  }
  bool operator==(const Die& other) const {
    return kind == other.kind && slots == other.slots && lo == other.lo && values == other.values;
  }
};

struct DiceTerm {
  std::uint64_t count = 0;
  Die die;
  DiceNotation notation;  // standard dice: "%", "F", keep/drop, exploding, re-rolls
};

// The term around the "d" at `pos`, bounded and read by the engine as the totals path bounds
// and reads it.
struct FoundTerm {
  std::size_t start, end;  // text[start, end]
  DiceTerm term;
};

std::optional<FoundTerm> ReadTerm(TextView text, std::size_t pos, Text& why,
                                  bool notationAllowed = false) {
  const TermBounds bounds = FindTermBounds(text, pos, true);
  TermReading reading;
  if (!ReadTermQuietly(text.substr(bounds.start, bounds.end - bounds.start + 1), reading) ||
      std::find(reading.bad.begin(), reading.bad.end(), true) != reading.bad.end()) {
    why = u"a dice term that fails";
    return std::nullopt;
  }
  if (reading.notation.Modified() && !notationAllowed) {
    why = u"keep, drop, exploding or re-rolled dice inside a dice function";
    return std::nullopt;
  }
  FoundTerm found{bounds.start, bounds.end, {}};
  found.term.notation = reading.notation;
  if (reading.count > 1e12) {
    why = u"too many dice";
    return std::nullopt;
  }
  found.term.count = static_cast<std::uint64_t>(reading.count);
  Die& die = found.term.die;
  switch (reading.kind) {
    case Kind::Range:  // also Fudge dice
      die.kind = Die::Kind::Range;
      die.slots = static_cast<std::int64_t>(reading.width);
      die.lo = reading.lo;
      die.bottom = reading.lo;
      die.top = reading.lo + reading.width - 1;
      break;
    case Kind::List:
      if (reading.values.empty()) {
        why = u"a die type without values";
        return std::nullopt;
      }
      die.kind = Die::Kind::List;
      die.slots = static_cast<std::int64_t>(reading.values.size());
      die.values = reading.values;
      die.top = *std::max_element(die.values.begin(), die.values.end());
      die.bottom = *std::min_element(die.values.begin(), die.values.end());
      break;
    case Kind::Standard:
      if (reading.sides > static_cast<double>(kMaxFaces)) {
        why = u"a die with more than " + NumberText(static_cast<double>(kMaxFaces)) + u" faces";
        return std::nullopt;
      }
      die.kind = Die::Kind::Standard;
      die.slots = static_cast<std::int64_t>(reading.sides);
      die.top = reading.sides;
      die.bottom = 1;
      break;
  }
  if (die.slots > kMaxFaces) {
    why = u"a die type with more than " + NumberText(static_cast<double>(kMaxFaces)) + u" values";
    return std::nullopt;
  }
  return found;
}

// Die type tables where a range name and a list name start alike are read differently by the
// roller's different scans; such tables are left to estimating.
bool TablesAmbiguous() {
  const DieTables& tables = CurrentDieTables();
  for (const Define& r : tables.ranges)
    for (const DefSeq& l : tables.lists) {
      const Text a = Lower(r.Name), b = Lower(l.Name);
      if (StartsWith(a, b) || StartsWith(b, a)) return true;
    }
  return false;
}

class TermPart final : public Part {
 public:
  explicit TermPart(DiceTerm term) : term_(std::move(term)) {}
  std::optional<Distribution> Exact(double&) const override {
    return SumOf(term_.die.Faces(), term_.count);
  }
  std::optional<double> Sample(UniformStream& stream) const override {
    double total = 0;
    for (std::uint64_t i = 0; i < term_.count; ++i) total += term_.die.Roll(stream);
    return total;
  }
  std::optional<Extent> Range() const override {
    const Extent face = term_.die.Span();
    const double n = static_cast<double>(term_.count);
    return Whole({n * face.lo, n * face.hi});
  }
  bool Plain() const override { return true; }
  std::int64_t MostFaces() const override { return std::max<std::int64_t>(term_.die.slots, 1); }

 private:
  DiceTerm term_;
};

Distribution Explode(const Distribution& first, const Distribution& again, double top, int limit,
                     double& beyond);

// A term of standard dice with keep/drop, exploding or re-rolling, read and rolled as the
// roller does (RollNotatedDice in the engine): one uniform value per roll; a roll meeting the
// re-roll condition is rolled again (ro: once); a roll at the highest face adds another.
class NotatedTermPart final : public Part {
 public:
  explicit NotatedTermPart(DiceTerm term) : term_(std::move(term)) {}

  // A term whose every roll is re-rolled or explodes, or that has too many dice to keep apart,
  // fails in the roller at every roll.
  static bool NeverEnds(const DiceTerm& term) {
    const DiceNotation& n = term.notation;
    // More dice than the roller keeps apart fail there too.
    if (n.Modified() && static_cast<double>(term.count) > kMaxNotatedDice) return true;
    const Extent span = term.die.Span();
    if (n.explode != DiceNotation::Explode::None && span.lo == span.hi) return true;
    if (n.reroll != DiceNotation::Reroll::Always) return false;
    const Distribution faces = term.die.Faces();
    for (double v : faces.values)
      if (!n.Rerolls(v)) return false;
    return true;
  }

  std::optional<Distribution> Exact(double& beyond) const override {
    const DiceNotation& n = term_.notation;
    double lost = 0;
    const Distribution die = OneDie(lost);
    // Every die follows its own run to the bound: left out is the mass where any of them ran
    // past it, not one die's.
    const double lostByAny = -std::expm1(static_cast<double>(term_.count) * std::log1p(-lost));
    if (n.keep == DiceNotation::Keep::All) {
      beyond += lostByAny;
      return SumOf(die, term_.count);
    }
    // Exploded rolls are dice of their own, which keeping counts apart.
    if (n.explode == DiceNotation::Explode::Each) return std::nullopt;
    const int all = static_cast<int>(term_.count);
    const int kept = static_cast<int>(KeptCount(term_.count));
    if (kept == 0) return Distribution::Point(0);
    beyond += lostByAny;
    if (kept == all) return SumOf(die, term_.count);
    return n.keep == DiceNotation::Keep::Highest ? KeepHighest(die, all, {}, kept)
                                                 : KeepLowest(die, all, {}, kept);
  }

  std::optional<double> Sample(UniformStream& stream) const override {
    const DiceNotation& n = term_.notation;
    const double highest = term_.die.Span().hi;
    std::vector<double> dice;
    for (std::uint64_t i = 0; i < term_.count; ++i) {
      std::optional<double> value = Roll(stream);
      if (!value) return std::nullopt;
      double die = *value;
      for (int chain = 0; n.explode != DiceNotation::Explode::None && *value == highest; ++chain) {
        if (chain == kMaxDieChain) return std::nullopt;
        if (n.explode == DiceNotation::Explode::Each) {
          dice.push_back(die);
          die = 0;
        }
        value = Roll(stream);
        if (!value) return std::nullopt;
        die += *value;
      }
      dice.push_back(die);
    }
    const std::size_t kept = static_cast<std::size_t>(KeptCount(dice.size()));
    if (n.keep == DiceNotation::Keep::Highest)
      std::sort(dice.begin(), dice.end(), std::greater<>());
    if (n.keep == DiceNotation::Keep::Lowest) std::sort(dice.begin(), dice.end());
    double total = 0;
    for (std::size_t i = 0; i < dice.size(); ++i)
      if (n.keep == DiceNotation::Keep::All || i < kept) total += dice[i];
    return total;
  }

  std::optional<Extent> Range() const override {
    if (term_.notation.explode != DiceNotation::Explode::None) return std::nullopt;
    double beyond = 0;
    const Distribution die = OneDie(beyond);
    const double dice = static_cast<double>(KeptCount(term_.count));
    return Whole({dice * die.values.front(), dice * die.values.back()});
  }
  bool Plain() const override { return false; }

 private:
  double KeptCount(std::uint64_t dice) const {
    const DiceNotation& n = term_.notation;
    const double all = static_cast<double>(dice);
    if (n.keep == DiceNotation::Keep::All) return all;
    return n.drop ? std::fmax(all - n.keepCount, 0) : std::fmin(n.keepCount, all);
  }
  // One roll with its re-rolls; nullopt past the roller's chain bound.
  std::optional<double> Roll(UniformStream& stream) const {
    const DiceNotation& n = term_.notation;
    double value = term_.die.Roll(stream);
    for (int times = 0; n.Rerolls(value); ++times) {
      if (n.reroll == DiceNotation::Reroll::Once && times == 1) break;
      if (times == kMaxDieChain) return std::nullopt;
      value = term_.die.Roll(stream);
    }
    return value;
  }
  // One roll with its re-rolls, as a distribution.
  Distribution Rolled() const {
    const DiceNotation& n = term_.notation;
    const Distribution faces = term_.die.Faces();
    if (n.reroll == DiceNotation::Reroll::None) return faces;
    double pRerolled = 0;
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (n.Rerolls(faces.values[i])) pRerolled += faces.probs[i];
    Distribution kept;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const bool rerolled = n.Rerolls(faces.values[i]);
      double p = faces.probs[i];
      if (n.reroll == DiceNotation::Reroll::Always) {
        if (rerolled) continue;
        p /= 1 - pRerolled;
      } else {
        p = (rerolled ? 0 : p) + pRerolled * p;
      }
      kept.values.push_back(faces.values[i]);
      kept.probs.push_back(p);
    }
    return kept;
  }
  // One die's value: a roll, and with exploding the rolls it adds.
  Distribution OneDie(double& beyond) const {
    const Distribution rolled = Rolled();
    if (term_.notation.explode == DiceNotation::Explode::None) return rolled;
    return Explode(rolled, rolled, term_.die.Span().hi, kMaxDieChain, beyond);
  }

  DiceTerm term_;
};

// ---- Expressions ----

// The evaluator's arithmetic on two operands, its result as the evaluator writes it back;
// nullopt where it fails.
using BinaryOp = std::optional<double> (*)(double, double);

template <Op kOp>
std::optional<double> Apply(double l, double r) {
  try {
    const double v = Compute(kOp, l, r);
    if (!std::isfinite(v)) return std::nullopt;
    return Canonical(v);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

BinaryOp OperatorOf(Op op) {
  switch (op) {
    case Op::Power: return Apply<Op::Power>;
    case Op::Multiply: return Apply<Op::Multiply>;
    case Op::Divide: return Apply<Op::Divide>;
    case Op::IntDivide: return Apply<Op::IntDivide>;
    case Op::Mod: return Apply<Op::Mod>;
    case Op::Add: return Apply<Op::Add>;
    case Op::Subtract: return Apply<Op::Subtract>;
    case Op::GreaterEqual: return Apply<Op::GreaterEqual>;
    case Op::LessEqual: return Apply<Op::LessEqual>;
    case Op::NotEqual: return Apply<Op::NotEqual>;
    case Op::Greater: return Apply<Op::Greater>;
    case Op::Less: return Apply<Op::Less>;
    case Op::Equal: return Apply<Op::Equal>;
    case Op::Or: return Apply<Op::Or>;
    case Op::And: return Apply<Op::And>;
  }
  return nullptr;
}

constexpr BinaryOp OpPlus = Apply<Op::Add>;
constexpr BinaryOp OpMinus = Apply<Op::Subtract>;
constexpr BinaryOp OpTimes = Apply<Op::Multiply>;
constexpr BinaryOp OpDivide = Apply<Op::Divide>;
constexpr BinaryOp OpGreater = Apply<Op::Greater>;
constexpr BinaryOp OpGreaterEq = Apply<Op::GreaterEqual>;
constexpr BinaryOp OpLess = Apply<Op::Less>;
constexpr BinaryOp OpLessEq = Apply<Op::LessEqual>;

class NumberPart final : public Part {
 public:
  explicit NumberPart(double v) : v_(v) {}
  std::optional<Distribution> Exact(double&) const override { return Distribution::Point(v_); }
  std::optional<double> Sample(UniformStream&) const override { return v_; }
  std::optional<Extent> Range() const override { return Extent{v_, v_}; }
  bool Plain() const override { return true; }
  std::int64_t MostFaces() const override { return 1; }

 private:
  double v_;
};

class NegatePart final : public Part {
 public:
  explicit NegatePart(std::unique_ptr<Part> inner) : inner_(std::move(inner)) {}
  std::optional<Distribution> Exact(double& beyond) const override {
    std::optional<Distribution> d = inner_->Exact(beyond);
    if (!d) return d;
    return MapValues(*d, [](double v) { return v == 0 ? 0.0 : -v; });
  }
  std::optional<double> Sample(UniformStream& stream) const override {
    const std::optional<double> v = inner_->Sample(stream);
    if (!v) return v;
    return *v == 0 ? 0.0 : -*v;
  }
  std::optional<Extent> Range() const override {
    const std::optional<Extent> e = inner_->Range();
    if (!e) return e;
    return Extent{e->hi == 0 ? 0.0 : -e->hi, e->lo == 0 ? 0.0 : -e->lo};
  }
  std::optional<double> Least() const override {
    const std::optional<double> v = inner_->Greatest();
    return v && *v != 0 ? std::optional<double>(-*v) : v;
  }
  std::optional<double> Greatest() const override {
    const std::optional<double> v = inner_->Least();
    return v && *v != 0 ? std::optional<double>(-*v) : v;
  }
  bool Plain() const override { return inner_->Plain(); }
  std::int64_t MostFaces() const override { return inner_->MostFaces(); }

 private:
  std::unique_ptr<Part> inner_;
};

// The share of rolls that fail where either of two independent parts fails.
double EitherFails(double a, double b) { return a + b * (1 - a); }

// Raised where an operand's canonical text has the exponent form (1E+15, 5E-06): the evaluator
// would read the exponent's sign as an operator, so the tree no longer reads as it does.
struct NotWritten {};

// An operand the evaluator writes into the text and reads back as the same one number.
bool Written(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return true;
  return !Contains(NumberText(v), u'E');
}

// A whole-numbered extent short of the exponent form: every value inside it is Written.
bool WrittenExtent(const std::optional<Extent>& e) {
  return e && Whole(*e) && std::fabs(e->lo) < 1e15 && std::fabs(e->hi) < 1e15;
}

class BinaryPart final : public Part {
 public:
  BinaryPart(BinaryOp op, std::unique_ptr<Part> l, std::unique_ptr<Part> r)
      : op_(op),
        l_(std::move(l)),
        r_(std::move(r)),
        checkWritten_(!WrittenExtent(l_->Range()) || !WrittenExtent(r_->Range())) {}
  std::optional<Distribution> Exact(double& beyond) const override {
    const std::optional<Distribution> a = l_->Exact(beyond);
    if (!a) return a;
    const std::optional<Distribution> b = r_->Exact(beyond);
    if (!b) return b;
    if (checkWritten_)
      for (const Distribution* d : {&*a, &*b})
        if (!std::all_of(d->values.begin(), d->values.end(), Written)) throw NotWritten{};
    // A roll fails where either operand fails, or the operator on their values.
    double failed = EitherFails(a->failed, b->failed);
    std::optional<Distribution> d;
    if (op_ == OpPlus) {
      d = CanonicalValues(Sum(*a, *b));
    } else if (op_ == OpMinus) {
      d = CanonicalValues(Sum(*a, MapValues(*b, [](double v) { return v == 0 ? 0.0 : -v; })));
    } else {
      d = Combine(*a, *b, op_, kMaxPairs, failed);
    }
    if (d) d->failed = failed;
    return d;
  }
  std::optional<double> Sample(UniformStream& stream) const override {
    const std::optional<double> a = l_->Sample(stream);
    const std::optional<double> b = r_->Sample(stream);
    if (!a || !b) return std::nullopt;
    if (checkWritten_ && (!Written(*a) || !Written(*b))) throw NotWritten{};
    return op_(*a, *b);
  }
  // The operands are independent, so every pair of their values occurs: sums and differences
  // take their ends from the ends, products and quotients (by a divisor that keeps its sign)
  // from the corners, and an order comparison is true (or false) somewhere exactly when the
  // ends allow it.
  // Not told where an operand may take the exponent form: the evaluator then reads the
  // expression, not the tree.
  std::optional<Extent> Range() const override {
    if (checkWritten_) return std::nullopt;
    const std::optional<Extent> a = l_->Range(), b = r_->Range();
    if (!a || !b) return std::nullopt;
    auto corners = [&](BinaryOp op) -> std::optional<Extent> {
      std::optional<Extent> e;
      for (double x : {a->lo, a->hi})
        for (double y : {b->lo, b->hi}) {
          const std::optional<double> v = op(x, y);
          if (!v) return std::nullopt;
          e = e ? Extent{std::min(e->lo, *v), std::max(e->hi, *v)} : Extent{*v, *v};
        }
      return e;
    };
    auto truth = [](bool canBeTrue, bool canBeFalse) {
      return Extent{canBeTrue ? -1.0 : 0.0, canBeFalse ? 0.0 : -1.0};
    };
    if (op_ == OpPlus || op_ == OpMinus || op_ == OpTimes) return corners(op_);
    if (op_ == OpDivide && (b->lo > 0 || b->hi < 0)) return corners(op_);
    if (op_ == OpGreater) return truth(a->hi > b->lo, a->lo <= b->hi);
    if (op_ == OpGreaterEq) return truth(a->hi >= b->lo, a->lo < b->hi);
    if (op_ == OpLess) return truth(a->lo < b->hi, a->hi >= b->lo);
    if (op_ == OpLessEq) return truth(a->lo <= b->hi, a->hi > b->lo);
    return std::nullopt;
  }
  bool Plain() const override {
    return (op_ == OpPlus || op_ == OpMinus || op_ == OpTimes) && l_->Plain() && r_->Plain();
  }
  std::int64_t MostFaces() const override { return std::max(l_->MostFaces(), r_->MostFaces()); }

 private:
  BinaryOp op_;
  std::unique_ptr<Part> l_, r_;
  bool checkWritten_;
};

// A leaf of an expression's tree, owned by the expression beside the tree. A roll of the
// expression draws its leaves first, in text order, and the tree then reads their values.
class LeafRef final : public Part {
 public:
  explicit LeafRef(const Part* leaf) : leaf_(leaf) {}
  std::optional<Distribution> Exact(double& beyond) const override { return leaf_->Exact(beyond); }
  std::optional<double> Sample(UniformStream&) const override { return value; }
  std::optional<Extent> Range() const override { return leaf_->Range(); }
  std::optional<double> Least() const override { return leaf_->Least(); }
  std::optional<double> Greatest() const override { return leaf_->Greatest(); }
  bool Plain() const override { return leaf_->Plain(); }
  std::int64_t MostFaces() const override { return leaf_->MostFaces(); }
  std::optional<double> value;

 private:
  const Part* leaf_;
};

// A value drawn before the rest of the line (a function call of a script line): the line's
// tree reads it from its slot.
// A slot `asText` stands for the call's outcome text rather than its total.
class SlotPart final : public Part {
 public:
  SlotPart(const Part* source, bool asText) : source_(source), asText_(asText) {}
  std::optional<Distribution> Exact(double& beyond) const override {
    return source_->Exact(beyond);
  }
  std::optional<double> Sample(UniformStream&) const override { return value; }
  std::optional<Extent> Range() const override { return source_->Range(); }
  std::optional<double> Least() const override { return source_->Least(); }
  std::optional<double> Greatest() const override { return source_->Greatest(); }
  bool Plain() const override { return source_->Plain(); }
  std::int64_t MostFaces() const override { return source_->MostFaces(); }
  std::optional<std::vector<std::pair<Text, double>>> Texts() const override {
    return asText_ ? source_->Texts() : std::nullopt;
  }
  const Text* WrittenText() const override { return asText_ && text ? &*text : nullptr; }
  bool AsText() const { return asText_; }
  const Part& Source() const { return *source_; }
  std::optional<double> value;
  std::optional<Text> text;

 private:
  const Part* source_;
  bool asText_;
};

// ---- The tree of an expression, built by the evaluator's own reading ----

// Placeholders: leaf i of an expression is the evaluator's placeholder i.
constexpr char16_t kLeafBase = kPlaceholderBase;
bool IsLeaf(char16_t c) { return IsPlaceholder(c); }

// The operands of the evaluator's symbolic reading of an expression (ReadSymbolically): the
// leaves first (each read through a LeafRef), then numbers and the parts the operators make.
// The reading is the one a roll takes for every outcome of the leaves, as long as no value
// that may be negative is written behind other characters (which the reading refuses) and no
// operand takes the exponent form (which BinaryPart checks on the outcomes where not certain).
class TreeBuilder final : public SymbolicOperands {
 public:
  TreeBuilder(const std::vector<std::unique_ptr<Part>>& leaves, std::vector<LeafRef*>& refs)
      : leaves_(leaves.size()) {
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      auto ref = std::make_unique<LeafRef>(leaves[i].get());
      refs[i] = ref.get();
      Add(std::move(ref), false);
    }
  }

  std::optional<std::size_t> Operand(TextView text) override {
    std::size_t sign = 0;
    if (text[0] == u'-' || text[0] == u'+') sign = 1;
    const bool placeholder = std::any_of(text.begin(), text.end(), IsLeaf);
    if (!placeholder) {
      const double v = ReadNumber(text);
      return Add(std::make_unique<NumberPart>(v), v >= 0);
    }
    if (text.size() != sign + 1 || !IsLeaf(text[sign])) return std::nullopt;
    const std::size_t leaf = static_cast<std::size_t>(text[sign] - kLeafBase);
    const bool nonNegative = leaf < nodes_.size() && nodes_[leaf].nonNegative;
    std::unique_ptr<Part> part = Take(leaf);
    if (!part) return std::nullopt;
    if (text[0] != u'-') return Add(std::move(part), nonNegative);
    return Add(std::make_unique<NegatePart>(std::move(part)), false);
  }
  std::optional<std::size_t> Apply(Op op, std::size_t left, std::size_t right) override {
    const bool both = NonNegativeOperand(left) && NonNegativeOperand(right);
    std::unique_ptr<Part> l = Take(left), r = Take(right);
    if (!l || !r) return std::nullopt;
    // Of two values not below 0, these give none below 0 (or fail).
    const bool kept = op == Op::Power || op == Op::Multiply || op == Op::Divide ||
                      op == Op::IntDivide || op == Op::Mod || op == Op::Add || op == Op::Or ||
                      op == Op::And;
    return Add(std::make_unique<BinaryPart>(OperatorOf(op), std::move(l), std::move(r)),
               both && kept);
  }
  bool MayBeNegative(std::size_t operand) override { return !NonNegativeOperand(operand); }

  // The tree of the whole, when every leaf went into it.
  std::unique_ptr<Part> Tree(std::size_t whole) {
    std::unique_ptr<Part> tree = Take(whole);
    for (std::size_t i = 0; i < leaves_; ++i)
      if (nodes_[i].part) return nullptr;
    return tree;
  }

 private:
  struct Node {
    std::unique_ptr<Part> part;
    bool nonNegative;  // known to give no value below 0
  };
  bool NonNegativeOperand(std::size_t operand) const {
    if (operand >= nodes_.size() || !nodes_[operand].part) return false;
    const Node& node = nodes_[operand];
    if (node.nonNegative) return true;
    const std::optional<double> least = node.part->Least();
    return least && *least >= 0;
  }
  std::size_t Add(std::unique_ptr<Part> part, bool nonNegative) {
    nodes_.push_back({std::move(part), nonNegative});
    return nodes_.size() - 1;
  }
  // Each operand goes into the tree once.
  std::unique_ptr<Part> Take(std::size_t operand) {
    if (operand >= nodes_.size()) return nullptr;
    return std::move(nodes_[operand].part);
  }

  std::size_t leaves_;
  std::vector<Node> nodes_;
};

// Replaces every dice term of `text` by a placeholder whose leaf is its TermPart, left to
// right as the totals path rolls them. `terms` receives the terms in that order.
bool PlaceTerms(Text& text, std::vector<std::unique_ptr<Part>>& leaves,
                std::vector<DiceTerm>* terms, std::vector<std::size_t>* termLeaves, Text& why) {
  std::size_t from = 0;
  for (std::size_t pos = FindDiceD(text, from); pos != kNoPos; pos = FindDiceD(text, from)) {
    std::optional<FoundTerm> found = ReadTerm(text, pos, why, true);
    if (!found) return false;
    if (NotatedTermPart::NeverEnds(found->term)) {
      why = u"dice that never stop rolling, or too many to keep apart";
      return false;
    }
    // A count right behind the previous term's total would read that total as its own.
    if (found->start > 0 && IsLeaf(text[found->start - 1])) {
      why = u"dice terms written together";
      return false;
    }
    if (leaves.size() >= kPlaceholderCount) {
      why = u"too many dice terms";
      return false;
    }
    if (terms) terms->push_back(found->term);
    if (termLeaves) termLeaves->push_back(leaves.size());
    const auto placeholder = static_cast<char16_t>(kLeafBase + leaves.size());
    if (found->term.notation.Modified()) {
      leaves.push_back(std::make_unique<NotatedTermPart>(found->term));
    } else {
      leaves.push_back(std::make_unique<TermPart>(found->term));
    }
    text.replace(found->start, found->end - found->start + 1, 1, placeholder);
    from = found->start + 1;
  }
  return true;
}

// Evaluations an expression outside the tree's rules may take: one per combination of its
// leaves' outcomes.
constexpr std::size_t kMaxEvaluations = std::size_t{1} << 20;

// An expression with its dice terms and calls as leaves (owned here), read as the evaluator
// reads it: by the tree where the tree's rules hold, otherwise by the evaluator itself on the
// text with each leaf's outcome written in, as a roll writes a dice total.
class ExpressionPart final : public Part {
 public:
  ExpressionPart(Text text, std::vector<std::unique_ptr<Part>> leaves, std::unique_ptr<Part> tree,
                 std::vector<LeafRef*> refs)
      : text_(std::move(text)),
        leaves_(std::move(leaves)),
        tree_(std::move(tree)),
        refs_(std::move(refs)) {}

  std::optional<Distribution> Exact(double& beyond) const override {
    if (tree_) {
      try {
        return tree_->Exact(beyond);
      } catch (const NotWritten&) {
      }
    }
    return Enumerate(beyond);
  }
  std::optional<double> Sample(UniformStream& stream) const override {
    std::vector<double> values;
    std::vector<Text> texts;
    for (const auto& leaf : leaves_) {
      const std::optional<double> v = leaf ? leaf->Sample(stream) : std::nullopt;
      if (!v) return v;
      values.push_back(*v);
      const Text* written = leaf->WrittenText();
      texts.push_back(written ? *written : NumberText(*v));
    }
    if (!tree_) return EvaluateWith(texts);
    for (std::size_t i = 0; i < refs_.size(); ++i)
      if (refs_[i]) refs_[i]->value = values[i];
    // The tree's value, which the check sets beside the roller's on the same stream; where an
    // operand takes the exponent form the expression is the evaluator's, as in Exact.
    try {
      return tree_->Sample(stream);
    } catch (const NotWritten&) {
      return EvaluateWith(texts);
    }
  }
  // The tree's ends (told only where the tree reads every outcome); the evaluator's are not.
  std::optional<Extent> Range() const override { return tree_ ? tree_->Range() : std::nullopt; }
  std::optional<double> Least() const override { return tree_ ? tree_->Least() : std::nullopt; }
  std::optional<double> Greatest() const override {
    return tree_ ? tree_->Greatest() : std::nullopt;
  }
  bool Plain() const override { return tree_ && tree_->Plain(); }
  std::int64_t MostFaces() const override {
    if (!tree_) return Part::MostFaces();
    std::int64_t most = tree_->MostFaces();
    for (const auto& leaf : leaves_)
      if (leaf) most = std::max(most, leaf->MostFaces());
    return most;
  }

 private:
  // The evaluator on the text with `texts` in place of the leaves; nullopt where it fails.
  std::optional<double> EvaluateWith(const std::vector<Text>& texts) const {
    Text s;
    s.reserve(text_.size() + 16 * texts.size());
    for (const char16_t c : text_) {
      if (IsLeaf(c)) {
        s += texts[static_cast<std::size_t>(c - kLeafBase)];
      } else {
        s.push_back(c);
      }
    }
    const double v = Evaluate(s);
    if (!s.empty() && s[0] == u'%') return std::nullopt;
    return Canonical(v);
  }

  // Every combination of the leaves' outcomes through the evaluator; nullopt when there are
  // too many or some combination fails.
  std::optional<Distribution> Enumerate(double& beyond) const {
    // Each leaf's outcomes as the texts a roll writes: a number's canonical text, or a dice
    // function's outcome text where the line reads that.
    std::vector<std::vector<std::pair<Text, double>>> ds;
    double combinations = 1;
    for (const auto& leaf : leaves_) {
      if (!leaf) return std::nullopt;
      std::vector<std::pair<Text, double>> outcomes;
      if (auto texts = leaf->Texts()) {
        outcomes = std::move(*texts);
      } else {
        std::optional<Distribution> d = leaf->Exact(beyond);
        if (!d || d->failed > 0) return std::nullopt;
        for (std::size_t i = 0; i < d->size(); ++i)
          outcomes.emplace_back(NumberText(d->values[i]), d->probs[i]);
      }
      if (outcomes.empty()) return std::nullopt;
      combinations *= static_cast<double>(outcomes.size());
      if (combinations > static_cast<double>(kMaxEvaluations)) return std::nullopt;
      ds.push_back(std::move(outcomes));
    }
    std::vector<std::size_t> at(ds.size(), 0);
    std::vector<Text> texts(ds.size());
    std::vector<double> outcomes, probs;
    double failed = 0;
    for (;;) {
      CheckCancel();
      double p = 1;
      for (std::size_t i = 0; i < ds.size(); ++i) {
        texts[i] = ds[i][at[i]].first;
        p *= ds[i][at[i]].second;
      }
      if (const std::optional<double> v = EvaluateWith(texts)) {
        outcomes.push_back(*v);
        probs.push_back(p);
      } else {
        failed += p;
      }
      std::size_t i = 0;
      while (i < at.size() && ++at[i] == ds[i].size()) at[i++] = 0;
      if (i == at.size()) break;
    }
    Distribution d = Normalise(std::move(outcomes), std::move(probs));
    d.failed = failed;
    return d;
  }

  Text text_;  // without whitespace; leaves as placeholders
  std::vector<std::unique_ptr<Part>> leaves_;
  std::unique_ptr<Part> tree_;
  std::vector<LeafRef*> refs_;
};

// An expression with its dice terms (and calls, placed before) as leaves; the leaves are moved
// into it.
std::unique_ptr<Part> ParseExpression(Text text, std::vector<std::unique_ptr<Part>>& leaves,
                                      Text& why) {
  if (!PlaceTerms(text, leaves, nullptr, nullptr, why)) return nullptr;
  Text s = RemoveWhitespace(text);
  if (s.empty()) {
    why = u"an empty expression";
    return nullptr;
  }
  std::vector<LeafRef*> refs(leaves.size(), nullptr);
  std::unique_ptr<Part> tree;
  Text refusal;
  // Where a call's outcome text meets other arithmetic, the text is no one value.
  const bool texts = std::any_of(leaves.begin(), leaves.end(), [](const auto& leaf) {
    const auto* slot = dynamic_cast<const SlotPart*>(leaf.get());
    return slot && slot->AsText();
  });
  if (texts) {
    refusal = u"a dice function's outcome inside other arithmetic";
  } else {
    TreeBuilder builder(leaves, refs);
    if (const std::optional<std::size_t> whole = ReadSymbolically(s, builder, refusal)) {
      tree = builder.Tree(*whole);
      if (!tree) refusal = u"an expression the exact engine does not read";
    }
    if (!tree) std::fill(refs.begin(), refs.end(), nullptr);
  }
  if (!tree && leaves.empty()) {
    why = refusal;  // a text without dice: the roller fails or rolls one number
    return nullptr;
  }
  return std::make_unique<ExpressionPart>(std::move(s), std::move(leaves), std::move(tree),
                                          std::move(refs));
}

// ---- The dice functions ----

// One value of a dice function's argument after its dice became single rolls: a fixed number
// or one term's dice. After ReplaceDice and the sign folding, a term behind "-" loses its sign
// on all dice but the first ('-2d4' reads '-+2+1' and folds to '-2+1').
struct Item {
  bool isTerm = false;
  double constant = 0;
  DiceTerm term;
  bool negatedFirst = false;
};

bool ReadItems(Text dice, std::vector<Item>& items, Text& why) {
  ExpandAllDice(dice);
  dice = Trim(dice);
  std::size_t i = 0;
  while (i < dice.size()) {
    char16_t sign = u'+';
    if (dice[i] == u'+' || dice[i] == u'-') sign = dice[i++];
    if (i >= dice.size()) break;
    Item item;
    std::size_t end = i;
    while (end < dice.size() && dice[end] != u'+' && dice[end] != u'-') ++end;
    const TextView piece = TextView(dice).substr(i, end - i);
    const std::size_t d = FindDiceD(piece);
    if (d == kNoPos) {
      for (char16_t c : piece)
        if (!IsDigit(c) && c != u'.') {
          why = u"a dice function argument the exact engine does not read";
          return false;
        }
      item.constant = ReadNumber(piece);
      if (sign == u'-') item.constant = -item.constant;
    } else {
      std::optional<FoundTerm> found = ReadTerm(piece, d, why);
      if (!found) return false;
      if (found->start != 0 || found->end + 1 != piece.size()) {
        why = u"a dice function argument the exact engine does not read";
        return false;
      }
      item.isTerm = true;
      item.term = found->term;
      item.negatedFirst = sign == u'-';
      // A subtracted die below 0 folds into a stray sign ('-+-1' stays '--1').
      if (item.term.count == 0 || (item.negatedFirst && item.term.die.bottom < 0) ||
          (item.term.die.kind == Die::Kind::Standard && item.term.die.slots == 0)) {
        why = u"a dice function argument the exact engine does not read";
        return false;
      }
      if (item.term.count > 100000) {
        why = u"too many single dice";
        return false;
      }
    }
    items.push_back(std::move(item));
    i = end;
  }
  if (items.empty()) {
    why = u"a dice function without values";
    return false;
  }
  return true;
}

// The values of one roll, in rolling order.
std::vector<double> RollItems(const std::vector<Item>& items, UniformStream& stream) {
  std::vector<double> values;
  for (const Item& item : items) {
    if (!item.isTerm) {
      values.push_back(item.constant);
      continue;
    }
    for (std::uint64_t i = 0; i < item.term.count; ++i) {
      const double v = item.term.die.Roll(stream);
      values.push_back(i == 0 && item.negatedFirst ? -v : v);
    }
  }
  return values;
}

double SumInOrder(const std::vector<double>& values) {
  double total = 0;
  for (double v : values) total = Canonical(total + v);
  return total;
}

// The distribution of the sum of every value, each first through `map`.
std::optional<Distribution> SumOfItems(const std::vector<Item>& items,
                                       const std::function<double(double)>& map) {
  std::optional<Distribution> total = Distribution::Point(0);
  for (const Item& item : items) {
    std::optional<Distribution> part;
    if (!item.isTerm) {
      part = Distribution::Point(map(item.constant));
    } else {
      const Distribution face = item.term.die.Faces();
      const Distribution mapped = MapValues(face, map);
      std::uint64_t plain = item.term.count;
      part = Distribution::Point(0);
      if (item.negatedFirst) {
        part = MapValues(face, [&](double v) { return map(-v); });
        --plain;
      }
      const std::optional<Distribution> rest = SumOf(mapped, plain);
      if (!rest) return std::nullopt;
      part = Sum(*part, *rest);
    }
    if (!part) return std::nullopt;
    total = Sum(*total, *part);
    if (!total) return std::nullopt;
  }
  return CanonicalValues(total);
}

// Every value of one roll at its least (or greatest), in rolling order; a negated first die
// is then at its greatest (or least).
std::vector<double> ItemsAtEnd(const std::vector<Item>& items, bool greatest) {
  std::vector<double> values;
  for (const Item& item : items) {
    if (!item.isTerm) {
      values.push_back(item.constant);
      continue;
    }
    const Extent face = item.term.die.Span();
    for (std::uint64_t i = 0; i < item.term.count; ++i)
      values.push_back(i == 0 && item.negatedFirst ? -(greatest ? face.lo : face.hi)
                                                   : (greatest ? face.hi : face.lo));
  }
  return values;
}

class KeepPart final : public Part {
 public:
  KeepPart(std::vector<Item> items, int count, bool highest)
      : items_(std::move(items)), count_(count), highest_(highest) {}

  std::optional<Distribution> Exact(double&) const override {
    std::size_t n = 0;
    std::vector<double> constants;
    // The dice by kind: a term's dice, a subtracted term's first die (negated) apart.
    std::vector<DiceKind> kinds;
    auto add = [&](const Distribution& face, std::uint64_t count) {
      for (DiceKind& kind : kinds)
        if (kind.face.values == face.values && kind.face.probs == face.probs) {
          kind.count += static_cast<int>(count);
          return;
        }
      kinds.push_back({face, static_cast<int>(count)});
    };
    for (const Item& item : items_) {
      if (!item.isTerm) {
        constants.push_back(item.constant);
        ++n;
        continue;
      }
      n += item.term.count;
      const Distribution face = item.term.die.Faces();
      std::uint64_t plain = item.term.count;
      if (item.negatedFirst) {
        add(MapValues(face, [](double v) { return -v; }), 1);
        --plain;
      }
      if (plain > 0) add(face, plain);
    }
    if (n <= static_cast<std::size_t>(count_))
      return SumOfItems(items_, [](double v) { return v; });
    std::optional<Distribution> kept =
        highest_ ? KeepHighest(kinds, constants, count_) : KeepLowest(kinds, constants, count_);
    // Pools beyond the keep computation (values that are not whole), when small, roll by roll.
    return kept ? kept : EveryRoll();
  }

  std::optional<double> Sample(UniformStream& stream) const override {
    std::vector<double> values = RollItems(items_, stream);
    return SumInOrder(Kept(std::move(values)));
  }
  // The kept sum over every roll of the pool, each die's faces equally likely; nullopt for a
  // pool of more than kMaxTextRolls rolls.
  std::optional<Distribution> EveryRoll() const {
    std::vector<double> sums, probs;
    const bool whole = ForEachRoll([&](const std::vector<double>& values, double p) {
      sums.push_back(SumInOrder(Kept(values)));
      probs.push_back(p);
    });
    if (!whole) return std::nullopt;
    return Normalise(std::move(sums), std::move(probs));
  }
  // Calls `roll(values, probability)` for every roll of the items, the values in rolling order
  // (a subtracted term's first die negated, as RollItems gives them); false, without a call,
  // when there are more than kMaxTextRolls rolls.
  template <class Roll>
  bool ForEachRoll(Roll roll) const {
    struct Slot {
      const Die* die = nullptr;  // null: a constant
      double constant = 0;
      bool negated = false;
    };
    std::vector<Slot> slots;
    double rolls = 1;
    for (const Item& item : items_) {
      if (!item.isTerm) {
        slots.push_back({nullptr, item.constant, false});
        continue;
      }
      for (std::uint64_t i = 0; i < item.term.count; ++i) {
        slots.push_back({&item.term.die, 0, i == 0 && item.negatedFirst});
        rolls *= static_cast<double>(std::max<std::int64_t>(item.term.die.slots, 1));
        if (rolls > kMaxTextRolls) return false;
      }
    }
    auto faces = [](const Slot& slot) {
      return slot.die ? std::max<std::int64_t>(slot.die->slots, 1) : std::int64_t{1};
    };
    std::vector<std::int64_t> at(slots.size(), 0);
    std::vector<double> values(slots.size());
    for (;;) {
      CheckCancel();
      double p = 1;
      for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& slot = slots[i];
        double v = slot.constant;
        if (slot.die) {
          v = slot.die->slots == 0 ? 1 : slot.die->SlotValue(at[i]);
          if (slot.negated) v = -v;
          p /= static_cast<double>(faces(slot));
        }
        values[i] = v;
      }
      roll(values, p);
      std::size_t i = 0;
      while (i < at.size() && ++at[i] >= faces(slots[i])) at[i++] = 0;
      if (i == at.size()) break;
    }
    return true;
  }

  std::optional<Text> SampleText(UniformStream& stream) const override {
    if (!WritesCanonicalValues()) return std::nullopt;
    return KeptText(Kept(RollItems(items_, stream)));
  }
  // Every roll of the dice gone through, each die's faces equally likely.
  std::optional<std::vector<std::pair<Text, double>>> Texts() const override {
    if (!WritesCanonicalValues()) return std::nullopt;
    std::map<Text, double> byText;
    if (!ForEachRoll([&](const std::vector<double>& values, double p) {
          byText[KeptText(Kept(values))] += p;
        }))
      return std::nullopt;
    return std::vector<std::pair<Text, double>>(byText.begin(), byText.end());
  }
  // The kept sum grows with every value, so its ends are those of all values at their ends.
  std::optional<Extent> Range() const override {
    return Whole(
        {SumInOrder(Kept(ItemsAtEnd(items_, false))), SumInOrder(Kept(ItemsAtEnd(items_, true)))});
  }
  bool Plain() const override {
    for (const Item& item : items_)
      if (!item.isTerm || item.negatedFirst) return false;  // a constant is kept on some rolls
    return true;
  }
  std::int64_t MostFaces() const override {
    std::int64_t most = 1;
    for (const Item& item : items_)
      if (item.isTerm) most = std::max<std::int64_t>(most, item.term.die.slots);
    return most;
  }

 private:
  std::vector<double> Kept(std::vector<double> values) const {
    if (values.size() <= static_cast<std::size_t>(count_)) return values;
    std::sort(values.begin(), values.end());
    if (highest_) return {values.rbegin(), values.rbegin() + count_};  // highest first
    return {values.begin(), values.begin() + count_};
  }

  // Rolls a pool's outcome text is gone through for at most.
  static constexpr double kMaxTextRolls = 1 << 16;
  // Dice alone, each written as its canonical text: the outcome text follows from the values.
  bool WritesCanonicalValues() const {
    return std::all_of(items_.begin(), items_.end(),
                       [](const Item& item) { return item.isTerm && !item.negatedFirst; });
  }
  // The kept values as the roller writes them: each after a "+", then the signs folded.
  static Text KeptText(const std::vector<double>& kept) {
    Text text;
    for (const double v : kept) {
      text += u'+';
      AppendNumberText(text, v);
    }
    FoldSigns(text);
    return text;
  }

  std::vector<Item> items_;
  int count_;
  bool highest_;
};

// Every single value brought into [low, high] (low first), or the total into the limits.
class BoundPart final : public Part {
 public:
  BoundPart(std::vector<Item> items, std::optional<double> low, std::optional<double> high,
            bool eachValue)
      : items_(std::move(items)), low_(low), high_(high), each_(eachValue) {}

  std::optional<Distribution> Exact(double&) const override {
    auto bound = [this](double v) { return Bound(v); };
    if (each_) return SumOfItems(items_, bound);
    const std::optional<Distribution> total = SumOfItems(items_, [](double v) { return v; });
    if (!total) return total;
    return MapValues(*total, bound);
  }

  std::optional<double> Sample(UniformStream& stream) const override {
    std::vector<double> values = RollItems(items_, stream);
    if (each_)
      for (double& v : values) v = Bound(v);
    const double total = SumInOrder(values);
    return each_ ? total : Bound(total);
  }
  // Bounding keeps order, so the ends are those of every value at its end.
  std::optional<Extent> Range() const override {
    double ends[2];
    for (const bool greatest : {false, true}) {
      std::vector<double> values = ItemsAtEnd(items_, greatest);
      if (each_)
        for (double& v : values) v = Bound(v);
      const double total = SumInOrder(values);
      ends[greatest ? 1 : 0] = each_ ? total : Bound(total);
    }
    return Whole({ends[0], ends[1]});
  }
  bool Plain() const override { return false; }

 private:
  double Bound(double v) const {
    if (low_ && v < *low_) v = *low_;
    if (high_ && v > *high_) v = *high_;
    return v;
  }
  std::vector<Item> items_;
  std::optional<double> low_, high_;
  bool each_;
};

// A run of explosions: a first value drawn from `first`; while the last value equals `top`
// another is drawn from `again`, at most `limit` times. Returns the sum of all values and
// adds the mass no longer followed to `beyond`.
Distribution Explode(const Distribution& first, const Distribution& again, double top, int limit,
                     double& beyond) {
  std::vector<Distribution> parts;
  double pTopFirst = 0;
  Distribution stopFirst;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (first.values[i] == top) {
      pTopFirst += first.probs[i];
    } else {
      stopFirst.values.push_back(first.values[i]);
      stopFirst.probs.push_back(first.probs[i]);
    }
  }
  parts.push_back(stopFirst);
  double pTop = 0;
  Distribution stop;
  for (std::size_t i = 0; i < again.size(); ++i) {
    if (again.values[i] == top) {
      pTop += again.probs[i];
    } else {
      stop.values.push_back(again.values[i]);
      stop.probs.push_back(again.probs[i]);
    }
  }
  // After m values equal to top (weight w), the next value stops the run or adds another top.
  double w = pTopFirst;
  double shown = Canonical(top);
  for (int m = 1; w > 0; ++m) {
    if (m > limit) {  // the bound: the run stops with every value at top
      parts.push_back(Distribution::Of({shown}, {w}));
      break;
    }
    if (w < kFollowLimit) {
      beyond += w;
      break;
    }
    const double base = shown;
    parts.push_back(MapValues(stop, [&](double v) { return Canonical(base + v); }));
    for (double& p : parts.back().probs) p *= w;
    w *= pTop;
    shown = Canonical(shown + top);
  }
  return Mix(parts);
}

// "@wild": the whole roll again while its total is the highest total.
class WildPart final : public Part {
 public:
  WildPart(std::unique_ptr<Part> roll, double highest)
      : roll_(std::move(roll)), highest_(highest) {}
  std::optional<Distribution> Exact(double& beyond) const override {
    const std::optional<Distribution> once = roll_->Exact(beyond);
    if (!once || once->failed > 0) return std::nullopt;
    return Explode(*once, *once, highest_, kWildRerollLimit, beyond);
  }
  std::optional<double> Sample(UniformStream& stream) const override {
    double total = 0;
    for (int rerolls = 0;; ++rerolls) {
      const std::optional<double> once = roll_->Sample(stream);
      if (!once) return once;
      total = Canonical(total + *once);
      if (*once != highest_ || rerolls == kWildRerollLimit) break;
    }
    return total;
  }
  // Runs longer than the followed ones are left out of the outcomes and reported beside them.
  std::optional<Extent> Range() const override { return std::nullopt; }
  // A roll below the highest total stands; a run after the highest only adds to it while the
  // highest is not negative, and ends on some roll at least the least.
  std::optional<double> Least() const override {
    const std::optional<double> least = roll_->Least();
    if (!least || highest_ < 0 || *least >= highest_) return std::nullopt;
    return least;
  }
  bool Plain() const override { return false; }

 private:
  std::unique_ptr<Part> roll_;
  double highest_;
};

// "@wilddice": every die of the first term explodes on its maximum.
class WildDicePart final : public Part {
 public:
  explicit WildDicePart(DiceTerm term) : term_(std::move(term)) {}
  std::optional<Distribution> Exact(double& beyond) const override {
    const Distribution face = term_.die.Faces();
    double lost = 0;
    const Distribution one = Explode(face, face, term_.die.top, kWildRerollLimit, lost);
    beyond += lost * static_cast<double>(term_.count);
    return CanonicalValues(SumOf(one, term_.count));
  }
  std::optional<double> Sample(UniformStream& stream) const override {
    std::vector<double> values;
    for (std::uint64_t i = 0; i < term_.count; ++i) {
      double v = term_.die.Roll(stream);
      values.push_back(v);
      for (int rerolls = 0; v == term_.die.top && rerolls < kWildRerollLimit; ++rerolls) {
        v = term_.die.Roll(stream);
        values.push_back(v);
      }
    }
    return SumInOrder(values);
  }
  std::optional<Extent> Range() const override { return std::nullopt; }
  // A die below its maximum stands; an explosion adds a positive maximum and then another roll.
  std::optional<double> Least() const override {
    const Die& die = term_.die;
    if (die.top <= 0 || die.top == die.bottom) return std::nullopt;
    return static_cast<double>(term_.count) * die.bottom;
  }
  bool Plain() const override { return false; }

 private:
  DiceTerm term_;
};

// "@swwild": the last die of the first term is wild: on its maximum it explodes; on its
// minimum it and the highest other die count 0.
class SWWildPart final : public Part {
 public:
  explicit SWWildPart(DiceTerm term) : term_(std::move(term)) {}
  std::optional<Distribution> Exact(double& beyond) const override {
    const Die& die = term_.die;
    const Distribution face = die.Faces();
    const std::uint64_t others = term_.count - 1;
    const std::optional<Distribution> rest = SumOf(face, others);
    if (!rest) return rest;
    std::vector<Distribution> parts;
    Distribution middle;
    double pBottom = 0;
    for (std::size_t i = 0; i < face.size(); ++i) {
      const double v = face.values[i];
      if (v == die.top) continue;
      if (v == die.bottom) {
        pBottom += face.probs[i];
        continue;
      }
      middle.values.push_back(v);
      middle.probs.push_back(face.probs[i]);
    }
    // On top: the wild die's run of explosions beside the others.
    Distribution topOnly;
    for (std::size_t i = 0; i < face.size(); ++i)
      if (face.values[i] == die.top) {
        topOnly.values.push_back(face.values[i]);
        topOnly.probs.push_back(face.probs[i]);
      }
    std::optional<Distribution> exploded =
        Sum(*rest, Explode(topOnly, face, die.top, kWildRerollLimit, beyond));
    if (!exploded) return exploded;
    parts.push_back(*exploded);
    std::optional<Distribution> plain = Sum(*rest, middle);
    if (!plain) return plain;
    parts.push_back(*plain);
    if (pBottom > 0) {
      // The others without their highest: their lowest others - 1.
      std::optional<Distribution> low =
          others <= 1
              ? std::optional<Distribution>(Distribution::Point(0))
              : KeepLowest(face, static_cast<int>(others), {}, static_cast<int>(others - 1));
      if (!low) return low;
      Scale(*low, pBottom);
      parts.push_back(*low);
    }
    return CanonicalValues(Mix(parts));
  }
  std::optional<double> Sample(UniformStream& stream) const override {
    std::vector<double> values;
    for (std::uint64_t i = 0; i < term_.count; ++i) values.push_back(term_.die.Roll(stream));
    const double wild = values.back();
    if (wild == term_.die.top) {
      double v = wild;
      for (int rerolls = 0; v == term_.die.top && rerolls < kWildRerollLimit; ++rerolls) {
        v = term_.die.Roll(stream);
        values.push_back(v);
      }
    } else if (wild == term_.die.bottom) {
      values.back() = 0;
      if (values.size() > 1) {
        *std::max_element(values.begin(), values.end() - 1) = 0;
      }
    }
    return SumInOrder(values);
  }
  std::optional<Extent> Range() const override { return std::nullopt; }
  // The least of the wild die's three cases, the others at their least face: on its maximum
  // the wild die explodes, adding a positive maximum and then at least the least face; on
  // another face it stands; on its minimum it and the highest other count 0.
  std::optional<double> Least() const override {
    const Die& die = term_.die;
    if (die.top <= 0 || die.top == die.bottom) return std::nullopt;
    const double others = static_cast<double>(term_.count - 1);
    const Distribution face = die.Faces();
    std::optional<double> least;
    for (std::size_t i = 0; i < face.size(); ++i) {
      if (face.probs[i] <= 0) continue;
      const double v = face.values[i];
      const double total = v == die.top      ? others * die.bottom + die.top + die.bottom
                           : v == die.bottom ? (others > 0 ? (others - 1) * die.bottom : 0.0)
                                             : others * die.bottom + v;
      least = least ? std::min(*least, total) : total;
    }
    return least;
  }
  bool Plain() const override { return false; }

 private:
  DiceTerm term_;
};

// ---- Reading function calls ----

// Letters other than the operator "MOD": variables, words, quotes or calls. With `exponents`,
// the letter of an exponent that the evaluator reads as part of a number ("1E<P>", "<P>e-1",
// dice standing as placeholders) is no letter either: such a text is the evaluator's to read,
// by its walk where that proves the reading and else on every outcome.
bool HasLetters(TextView text, bool exponents = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (text.substr(i, 3) == u"MOD") {
      i += 2;
      continue;
    }
    if (exponents && IsSymbolicExponentLetter(text, i)) continue;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'"' || c == u'@') return true;
  }
  return false;
}

// The text outside dice terms has no letters (no variables, no quotes, no nested calls).
bool OnlyDiceLetters(const Text& text) {
  Text rest = text;
  std::vector<std::unique_ptr<Part>> leaves;
  Text why;
  if (!PlaceTerms(rest, leaves, nullptr, nullptr, why)) return false;
  return !HasLetters(rest);
}

// A call of a function of the engine's kind, read by the kind's rule. Every kind is modelled:
// a kind added to the engine leaves this switch with a warning until it is.
std::unique_ptr<Part> ReadCall(DiceFunctionKind kind, const Text& args, Text& why) {
  auto refuse = [&](const char* reason) {
    why = FromAscii(reason);
    return nullptr;
  };
  if (Contains(args, u'@')) return refuse("a call inside a call");
  if (!OnlyDiceLetters(args)) return refuse("variables or text in a dice function");

  if (kind == DiceFunctionKind::WildRoll || kind == DiceFunctionKind::WildDie ||
      kind == DiceFunctionKind::WildDice) {
    Text dice = args;
    ExpandAllDice(dice);
    if (!HasDice(dice)) return refuse("a wild function without dice");
    if (kind == DiceFunctionKind::WildRoll) {
      std::vector<std::unique_ptr<Part>> leaves;
      Text placed = dice;
      std::vector<DiceTerm> terms;
      std::vector<std::size_t> termLeaves;
      if (!PlaceTerms(placed, leaves, &terms, &termLeaves, why)) return nullptr;
      // The highest total: each term at its highest, or its lowest behind a "-".
      Text extremes = placed;
      for (std::size_t i = 0; i < terms.size(); ++i) {
        if (terms[i].notation.Modified())
          return refuse("keep, drop, exploding or re-rolled dice inside a dice function");
        const std::size_t at = Find(extremes, static_cast<char16_t>(kLeafBase + termLeaves[i]));
        const Text left = Trim(TextView(extremes).substr(0, at));
        const Die& die = terms[i].die;
        const double extreme =
            static_cast<double>(terms[i].count) * (EndsWith(left, u"-") ? die.bottom : die.top);
        extremes.replace(at, 1, u"+" + NumberText(extreme));
      }
      const double highest = Evaluate(extremes);
      if (!extremes.empty() && extremes[0] == u'%')
        return refuse("a wild roll without a highest total");
      leaves.clear();
      std::unique_ptr<Part> roll = ParseExpression(dice, leaves, why);
      if (!roll) return nullptr;
      return std::make_unique<WildPart>(std::move(roll), highest);
    }
    const std::size_t d = FindDiceD(dice);
    std::optional<FoundTerm> found = ReadTerm(dice, d, why);
    if (!found) return nullptr;
    if (found->term.count == 0) return refuse("a wild function without dice");
    if (found->term.count > 100000) return refuse("too many single dice");
    if (found->term.die.kind == Die::Kind::Standard && found->term.die.slots == 0)
      return refuse("a die without sides");
    if (kind == DiceFunctionKind::WildDice) return std::make_unique<WildDicePart>(found->term);
    const Distribution face = found->term.die.Faces();
    if (face.values.front() < 0) return refuse("a wild die below 0");
    return std::make_unique<SWWildPart>(found->term);
  }

  const bool lowHigh = kind == DiceFunctionKind::CapBoth || kind == DiceFunctionKind::LimitBoth;
  const int commas = CountOccurrences(args, u",");
  if (lowHigh ? commas != 2 : commas < 1) return refuse("a dice function call that fails");
  std::vector<double> numbers;
  Text dice;
  try {
    if (lowHigh) {
      const std::vector<Text> parts = SplitText(args, u',');
      numbers = {Canonical(ReadNumber(parts[0])), Canonical(ReadNumber(parts[1]))};
      dice = parts[2];
    } else {
      const std::size_t comma = Find(args, u',');
      double number = ReadNumber(TextView(args).substr(0, comma));
      if (kind != DiceFunctionKind::LimitLow && kind != DiceFunctionKind::LimitHigh)
        number = ToInt16(number);
      numbers = {Canonical(number)};
      dice = args.substr(comma + 1);
    }
  } catch (const RunTimeError&) {
    return refuse("a dice function call that fails");
  }
  if (kind == DiceFunctionKind::KeepHighestOfList) dice = Lower(Trim(dice));
  std::vector<Item> items;
  if (!ReadItems(dice, items, why)) return nullptr;
  switch (kind) {
    case DiceFunctionKind::KeepHighest:
    case DiceFunctionKind::KeepHighestOfList:
    case DiceFunctionKind::KeepLowest: {
      if (numbers[0] <= 0) return refuse("a count that keeps no value");
      return std::make_unique<KeepPart>(std::move(items), static_cast<int>(numbers[0]),
                                        kind != DiceFunctionKind::KeepLowest);
    }
    case DiceFunctionKind::CapBoth:
      return std::make_unique<BoundPart>(std::move(items), numbers[0], numbers[1], true);
    case DiceFunctionKind::CapLow:
      return std::make_unique<BoundPart>(std::move(items), numbers[0], std::nullopt, true);
    case DiceFunctionKind::CapHigh:
      return std::make_unique<BoundPart>(std::move(items), std::nullopt, numbers[0], true);
    case DiceFunctionKind::LimitBoth:
      return std::make_unique<BoundPart>(std::move(items), numbers[0], numbers[1], false);
    case DiceFunctionKind::LimitLow:
      return std::make_unique<BoundPart>(std::move(items), numbers[0], std::nullopt, false);
    case DiceFunctionKind::LimitHigh:
      return std::make_unique<BoundPart>(std::move(items), std::nullopt, numbers[0], false);
    case DiceFunctionKind::WildRoll:
    case DiceFunctionKind::WildDie:
    case DiceFunctionKind::WildDice: break;  // read above
  }
  return refuse("an unknown dice function");
}

}  // namespace

std::optional<Model> ReadDieValue(const Text& dieValue, Text& why) {
  // Read as the Roll button reads it: trimmed, a dice function call as a one-line script.
  Text value = dieValue;
  const DieValueKind kind = ReadDieValueKind(value);
  if (kind == DieValueKind::Empty) {  // rolls as 0
    Model zero;
    zero.root = std::make_unique<NumberPart>(0);
    return zero;
  }
  if (kind == DieValueKind::ScriptFile || kind == DieValueKind::CurrentScript) {
    why = u"a script";
    return std::nullopt;
  }
  if (TablesAmbiguous()) {
    why = u"die type names that start alike";
    return std::nullopt;
  }
  if (Contains(value, u'"')) {
    why = u"quoted text";
    return std::nullopt;
  }
  if (std::any_of(value.begin(), value.end(), IsPlaceholder)) {
    why = u"private-use characters";
    return std::nullopt;
  }
  Model model;
  std::vector<std::unique_ptr<Part>> leaves;
  std::vector<std::unique_ptr<Part>> calls;
  Text expression;
  try {
    if (kind == DieValueKind::DiceExpression) {
      expression = value;
      ExpandDice(expression);
    } else {
      // A one-line script: 'result=' + the rest. Its calls are replaced first, left to right,
      // each by an outcome text that the rest of the line adds in.
      expression = value.substr(1);
      for (std::size_t at = Find(expression, u'@'); at != kNoPos; at = Find(expression, u'@')) {
        const std::size_t paren = Find(expression, u'(', at);
        if (paren == kNoPos) {
          why = u"a dice function call that fails";
          return std::nullopt;
        }
        const Text name = Lower(Trim(TextView(expression).substr(at, paren - at)));
        const std::span<const DiceFunctionEntry> engine = DiceFunctions();
        const auto known = std::find_if(engine.begin(), engine.end(),
                                        [&](const auto& entry) { return entry.name == name; });
        if (known == engine.end()) {
          why = u"a dice function call that fails";
          return std::nullopt;
        }
        // The call's arguments and what stands around it, split as the call's handler splits
        // them.
        Text left, args, right;
        try {
          BreakOutArgs(TextView(expression).substr(at), name, left, args, right);
        } catch (const RunTimeError&) {
          why = u"a dice function call that fails";
          return std::nullopt;
        }
        left = Trim(TextView(expression).substr(0, at));
        std::unique_ptr<Part> call = ReadCall(known->kind, args, why);
        if (!call) return std::nullopt;
        // The outcome is a sum ('+6+5+3'): it adds in only where nothing binds more strongly.
        const bool leftOpen = left.empty() || EndsWith(left, u"(") || EndsWith(left, u"+");
        const bool rightOpen = right.empty() || StartsWith(right, u")") ||
                               StartsWith(right, u"+") || StartsWith(right, u"-");
        // Elsewhere the arithmetic binds to its first or last value: the evaluator reads the
        // line with the outcome's text in place.
        const bool asText = !leftOpen || !rightOpen;
        if (asText && !call->Texts()) {
          why = u"a dice function's outcome inside other arithmetic";
          return std::nullopt;
        }
        if (leaves.size() >= kPlaceholderCount) {
          why = u"too many calls";
          return std::nullopt;
        }
        auto slot = std::make_unique<SlotPart>(call.get(), asText);
        calls.push_back(std::move(call));
        const auto placeholder = static_cast<char16_t>(kLeafBase + leaves.size());
        leaves.push_back(std::move(slot));
        expression = left + placeholder + right;
      }
      ExpandAllDice(expression);
    }
    {
      Text rest = expression;
      std::vector<std::unique_ptr<Part>> scratch(leaves.size());
      if (!PlaceTerms(rest, scratch, nullptr, nullptr, why)) return std::nullopt;
      if (HasLetters(rest, true)) {
        why = u"variables or text";
        return std::nullopt;
      }
    }
    // Slot leaves of the calls first; the rest of the line's dice follow in text order.
    std::vector<SlotPart*> slots;
    for (auto& leaf : leaves) slots.push_back(static_cast<SlotPart*>(leaf.get()));
    model.root = ParseExpression(expression, leaves, why);
    if (!model.root) return std::nullopt;
    // Keep the calls alive beside the tree: they are the slots' sources.
    struct Line final : public Part {
      std::unique_ptr<Part> root;
      std::vector<std::unique_ptr<Part>> calls;
      std::vector<SlotPart*> slots;
      std::optional<Distribution> Exact(double& beyond) const override {
        return root->Exact(beyond);
      }
      std::optional<double> Sample(UniformStream& stream) const override {
        for (std::size_t i = 0; i < calls.size(); ++i) {
          if (slots[i]->AsText()) {
            slots[i]->text = calls[i]->SampleText(stream);
            slots[i]->value = slots[i]->text ? std::optional<double>(0) : std::nullopt;
          } else {
            slots[i]->value = calls[i]->Sample(stream);
          }
        }
        for (SlotPart* slot : slots)
          if (!slot->value) return std::nullopt;
        return root->Sample(stream);
      }
      std::optional<Extent> Range() const override { return root->Range(); }
      std::optional<double> Least() const override { return root->Least(); }
      std::optional<double> Greatest() const override { return root->Greatest(); }
      bool Plain() const override {
        return root->Plain() && std::all_of(calls.begin(), calls.end(),
                                            [](const auto& call) { return call->Plain(); });
      }
      std::int64_t MostFaces() const override {
        std::int64_t most = root->MostFaces();
        for (const auto& call : calls) most = std::max(most, call->MostFaces());
        return most;
      }
    };
    auto line = std::make_unique<Line>();
    line->root = std::move(model.root);
    line->calls = std::move(calls);
    line->slots = std::move(slots);
    model.root = std::move(line);
  } catch (const RunTimeError&) {
    why = u"a die value that fails";
    return std::nullopt;
  }
  return model;
}

std::optional<double> SampleModel(const Model& model, UniformStream& stream) {
  return model.root->Sample(stream);
}

}  // namespace zorvane::odds
