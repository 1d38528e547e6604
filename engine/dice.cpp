// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/dice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/definitions.h"
#include "engine/dice_notation.h"
#include "engine/dice_plan.h"
#include "engine/lists.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"

namespace zorvane {

bool BreakCutsRoll(ScriptFlags& flags) {
  if (!flags.breakFlag || flags.breakHeld) return false;
  flags.rollCut = true;
  return true;
}

std::size_t FindDiceD(TextView text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'd') return i;
    if (c == u'D' && !(i >= 2 && text[i - 1] == u'O' && text[i - 2] == u'M')) return i;
  }
  return kNoPos;
}

TermBounds FindTermBounds(TextView text, std::size_t pos, bool listWins) {
  Host& host = CurrentHost();
  std::size_t start = pos;
  while (start > 0 && IsDigit(text[start - 1])) {
    host.Yield();
    --start;
  }
  std::size_t end = pos;
  while (end + 1 < text.size() && IsDigit(text[end + 1])) {
    host.Yield();
    ++end;
  }
  const DieTables& tables = CurrentDieTables();
  bool named = false;
  for (const Define& range : tables.ranges) {
    if (NameAt(text, pos, range.Name)) {
      end = pos + range.Name.size() - 1;
      named = true;
      break;
    }
  }
  if (listWins || !named) {
    for (const DefSeq& list : tables.lists) {
      if (NameAt(text, pos, list.Name)) {
        end = pos + list.Name.size() - 1;
        named = true;
        break;
      }
    }
  }
  if (!named) {
    DiceNotation notation;
    end = ReadDiceNotation(text, pos, notation);
  }
  return {start, end};
}

namespace {

// The die kind of a lower-case term whose dice "d" is at `d`: range die types first.
Kind KindOf(const Text& t, std::size_t d, const Define*& range, const DefSeq*& list) {
  const DieTables& tables = CurrentDieTables();
  for (const Define& entry : tables.ranges) {
    if (NameAt(t, d, entry.Name)) {
      range = &entry;
      return Kind::Range;
    }
  }
  for (const DefSeq& entry : tables.lists) {
    if (NameAt(t, d, entry.Name)) {
      list = &entry;
      return Kind::List;
    }
  }
  return Kind::Standard;
}

// A term prepared for reading: trimmed, lower case, with a count of 1 in front of a leading
// "d". `d` is the position of its dice "d", kNoPos when it has none.
struct PreparedTerm {
  Text t;
  std::size_t d;
};

PreparedTerm Prepare(TextView term) {
  std::size_t b = 0, e = term.size();
  while (b < e && term[b] == u' ') ++b;
  while (e > b && term[e - 1] == u' ') --e;
  const TextView trimmed = term.substr(b, e - b);
  std::size_t d = FindDiceD(trimmed);
  PreparedTerm prepared;
  prepared.t.reserve(trimmed.size() + 1);
  if (!trimmed.empty() && LowerChar(trimmed[0]) == u'd') {
    prepared.t.push_back(u'1');
    if (d != kNoPos) ++d;
  }
  for (char16_t c : trimmed) prepared.t.push_back(LowerChar(c));
  prepared.d = d;
  return prepared;
}

void TooBig() { ShowMessage(kTooBigDieMessage); }

// floor without a library call on the dice path; faces stay far inside the 64-bit range.
inline double Floor(double x) {
  if (!(x > -9.0e18 && x < 9.0e18)) return std::floor(x);
  const auto t = static_cast<double>(static_cast<std::int64_t>(x));
  return t > x ? t - 1 : t;
}

// The pieces of a long-results line, as views: an append of a view copies without measuring.
constexpr TextView kTraceEquals = u"= ";
constexpr TextView kTraceLineEnd = u"\r\n";

// Room kept behind a term's rolls for the end of its trace line and the "Calc:" line, in UTF-16
// units.
constexpr std::size_t kTraceSlack = 256;

// "+" and the canonical text of one roll, with the common small whole faces written directly.
inline void AppendRoll(Text& rolls, double value) {
  if (value >= 0 && value < 10 && value == static_cast<double>(static_cast<int>(value))) {
    const char16_t pair[2] = {u'+', static_cast<char16_t>(u'0' + static_cast<int>(value))};
    rolls.append(pair, 2);
    return;
  }
  rolls.push_back(u'+');
  AppendNumberText(rolls, value);
}

// Rolls `count` dice, each face computed by `face` from its uniform value, adding them into
// `total` and, when `rolls` is given, writing each as "+" and its canonical text.
template <typename Face>
void RollDice(double count, Face face, double& total, Text* rolls) {
  Host& host = CurrentHost();
  RandomSource& random = CurrentRandom();
  ScriptFlags& flags = RunFlags();
  float u[kDiceBatch];
  double remaining = count;
  while (remaining >= 1) {
    const std::size_t n = remaining < static_cast<double>(kDiceBatch)
                              ? static_cast<std::size_t>(remaining)
                              : kDiceBatch;
    host.Yield();
    if (BreakCutsRoll(flags)) return;
    random.DrawUniform(u, n);
    if (rolls) {
      // A huge count rolled with LongResults on fails here with the out-of-memory message.
      if (rolls->size() > kMaxTraceLength) RaiseOutOfMemory();
      for (std::size_t i = 0; i < n; ++i) {
        const double value = face(u[i]);
        total += value;
        AppendRoll(*rolls, value);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) total += face(u[i]);
    }
    if (!std::isfinite(total)) RaiseOverflow();
    remaining -= static_cast<double>(n);
  }
}

// Standard dice whose faces the host's generator gives directly. A uniform value u = m / 2^24
// makes the face floor(u * sides + 1) = (m * sides >> 24) + 1 exactly while sides stays at most
// 2^28, and the faces are summed as integers, exactly, while the sum stays below 2^53: the
// dice, the rolls text and the total are those of RollDice.
constexpr double kMaxWholeSides = 268435456.0;       // 2^28
constexpr double kMaxExactSum = 9007199254740992.0;  // 2^53

bool RollsWhole(const TermReading& reading) {
  return reading.sides >= 0 && reading.sides <= kMaxWholeSides &&
         reading.sides == Floor(reading.sides) && reading.count >= 0 &&
         reading.count * (reading.sides + 1) < kMaxExactSum;
}

// "+" and the decimal digits of a face (at most 2^28 + 1, nine digits) at `p`; returns the end.
inline char16_t* WriteRoll(char16_t* p, std::uint64_t face) {
  *p++ = u'+';
  if (face < 10) {
    *p++ = static_cast<char16_t>(u'0' + face);
    return p;
  }
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + face % 10);
    face /= 10;
  } while (face != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

inline std::uint64_t WholeFace(Generator& generator, std::uint64_t sides) {
  return ((generator.NextBits24() * sides) >> 24) + 1;
}

// One batch of n dice written at `p`, their faces added to `sum`; returns the end.
inline char16_t* WriteWholeBatch(Generator& generator, std::uint64_t sides, std::size_t n,
                                 char16_t* p, std::uint64_t& sum) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t face = WholeFace(generator, sides);
    sum += face;
    p = WriteRoll(p, face);
  }
  return p;
}

// One batch of n dice written to the rolls text.
std::uint64_t RollWholeBatch(Generator& generator, std::uint64_t sides, std::size_t n,
                             Text& rolls) {
  char16_t written[kDiceBatch * kMaxRollText];
  std::uint64_t sum = 0;
  const char16_t* const end = WriteWholeBatch(generator, sides, n, written, sum);
  rolls.append(written, static_cast<std::size_t>(end - written));
  return sum;
}

// One batch of n (1 to kDiceBatch) whole dice without a rolls text: the yield, the break check
// (false when a break cut the roll here, drawing nothing), then the faces added to `sum`.
inline bool DrawWholeBatch(Generator& generator, std::uint64_t sides, std::size_t n, Host& host,
                           ScriptFlags& flags, std::uint64_t& sum) {
  host.Yield();
  if (BreakCutsRoll(flags)) return false;
  for (std::size_t i = 0; i < n; ++i) sum += WholeFace(generator, sides);
  return true;
}

void RollWholeDice(Generator& generator, const TermReading& reading, double& total, Text* rolls) {
  Host& host = CurrentHost();
  ScriptFlags& flags = RunFlags();
  const auto sides = static_cast<std::uint64_t>(reading.sides);
  auto remaining = static_cast<std::uint64_t>(reading.count);
  std::uint64_t sum = 0;
  while (remaining > 0) {
    const std::size_t n = remaining < kDiceBatch ? static_cast<std::size_t>(remaining) : kDiceBatch;
    if (rolls) {
      host.Yield();
      if (BreakCutsRoll(flags)) break;
      if (rolls->size() > kMaxTraceLength) RaiseOutOfMemory();
      sum += RollWholeBatch(generator, sides, n, *rolls);
    } else if (!DrawWholeBatch(generator, sides, n, host, flags, sum)) {
      break;
    }
    remaining -= n;
  }
  total += static_cast<double>(sum);
}

// One die roll of the steps below fails: the message, the value 0, the term "<error>" (when
// the term is a text of the caller's); the remaining steps go on.
struct TermState {
  explicit TermState(Text* t) : term(t) {}
  Text* term;
  double total = 0;
  bool failed = false;
  bool quiet = false;      // a failure shows no message
  Text* marked = nullptr;  // a notated term's rolls as its trace line shows them, when the
                           // rolls text has them plain
  void Overflowed() {
    if (!quiet) TooBig();
    total = 0;
    if (term) *term = kErrorMarker;
    failed = true;
  }
};

// Reads a term (trimmed, lower case, "1" before a leading "d"). An overflow while reading shows
// its message, marks the term and is skipped, as each step is. Returns false for an empty term.
bool ParseTerm(TextView term, bool trimItems, TermReading& reading, TermState& state) {
  PreparedTerm prepared = Prepare(term);
  const Text& t = prepared.t;
  if (t.empty()) return false;
  const std::size_t d = prepared.d;
  const Define* range = nullptr;
  const DefSeq* list = nullptr;
  reading.kind = d == kNoPos ? Kind::Standard : KindOf(t, d, range, list);
  try {
    reading.count = ReadNumber(TextView(t).substr(0, d == kNoPos ? t.size() : d));
  } catch (const RunTimeError&) {
    state.Overflowed();
  }
  switch (reading.kind) {
    case Kind::Range: {
      const std::int64_t span = std::int64_t{range->Hi} - range->Lo + 1;
      reading.spanTooBig = span > INT32_MAX;
      reading.lo = range->Lo;
      reading.width = static_cast<double>(span);
      break;
    }
    case Kind::List: {
      const std::vector<Text> items =
          trimItems ? ParseFields(list->Dice, u",", kPlain) : SplitText(list->Dice, u',');
      reading.spanTooBig = items.size() > kMaxListDieItems;
      reading.values.assign(items.size(), 0.0);
      reading.bad.assign(items.size(), false);
      for (std::size_t k = 0; k < items.size() && !reading.spanTooBig; ++k) {
        try {
          reading.values[k] = ReadNumber(items[k]);
        } catch (const RunTimeError&) {
          reading.bad[k] = true;  // fails each time a die shows it
        }
      }
      break;
    }
    case Kind::Standard:
      if (d != kNoPos) ReadDiceNotation(t, d, reading.notation);
      switch (reading.notation.sides) {
        case DiceNotation::Sides::Percent: reading.sides = 100; break;
        case DiceNotation::Sides::Fudge:
          reading.kind = Kind::Range;
          reading.lo = -1;
          reading.width = 3;
          break;
        case DiceNotation::Sides::Digits:
          try {
            reading.sides = d == kNoPos ? 0 : ReadNumber(TextView(t).substr(d + 1));
          } catch (const RunTimeError&) {
            state.Overflowed();
          }
          break;
      }
      break;
  }
  if (reading.spanTooBig) state.Overflowed();
  reading.whole =
      reading.kind == Kind::Standard && !reading.notation.Modified() && RollsWhole(reading);
  return true;
}

// One die of a notated term: its value and how its trace shows it.
struct NotatedDie {
  double value = 0;
  Text shown;  // "[1]4" (a 1 re-rolled to 4), "6!3" (compounded), "6!" (exploded)
};

// Rolls a term with keep/drop, exploding or re-rolling die by die, one uniform value per roll
// in rolling order: a roll meeting the re-roll condition is rolled again (ro: once), then a
// roll showing the highest face adds another roll (!: as a die of its own, !!: into the same
// die), and the dice kept are added. `out` receives the kept dice as a rolls text ('+17') when
// `plain` (the marked rolls then go to *state.marked), else the marked rolls ('+17+(5)':
// dropped dice in parentheses).
void RollNotatedDice(const TermReading& reading, Text* out, bool plain, TermState& state) {
  // `out` is never null here.
  const DiceNotation& n = reading.notation;
  const bool standard = reading.kind == Kind::Standard;
  const double lowest = standard ? 1 : reading.lo;
  const double highest =
      standard ? std::fmax(Floor(reading.sides), 1) : reading.lo + reading.width - 1;
  // A term whose every roll would explode or be re-rolled again never ends.
  const bool allReroll =
      n.reroll == DiceNotation::Reroll::Always &&
      ((n.rerollCompare == u'<' && n.rerollValue > highest) ||
       (n.rerollCompare == u'>' && n.rerollValue < lowest) ||
       (n.rerollCompare == u'=' && lowest == highest && n.rerollValue == lowest));
  if (reading.count > kMaxNotatedDice ||
      (n.explode != DiceNotation::Explode::None && lowest == highest) || allReroll) {
    state.Overflowed();
    return;
  }
  Host& host = CurrentHost();
  RandomSource& random = CurrentRandom();
  ScriptFlags& flags = RunFlags();
  auto face = [&] {
    float u = 0;
    random.DrawUniform(&u, 1);
    return standard ? Floor(static_cast<double>(u) * reading.sides + 1)
                    : Floor(static_cast<double>(u) * reading.width + reading.lo);
  };
  // One roll with its re-rolls; false when a die goes on past kMaxDieChain.
  auto roll = [&](Text& shown, double& value) {
    value = face();
    for (int times = 0; n.Rerolls(value); ++times) {
      if (n.reroll == DiceNotation::Reroll::Once && times == 1) break;
      if (times == kMaxDieChain) return false;
      shown.push_back(u'[');
      AppendNumberText(shown, value);
      shown.push_back(u']');
      value = face();
    }
    AppendNumberText(shown, value);
    return true;
  };
  std::vector<NotatedDie> dice;
  const auto count = static_cast<std::size_t>(reading.count);
  dice.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    host.Yield();
    if (BreakCutsRoll(flags)) break;
    NotatedDie die;
    double value = 0;
    if (!roll(die.shown, value)) return state.Overflowed();
    die.value = value;
    for (int chain = 0; n.explode != DiceNotation::Explode::None && value == highest; ++chain) {
      if (chain == kMaxDieChain) return state.Overflowed();
      die.shown.push_back(u'!');
      if (n.explode == DiceNotation::Explode::Each) {
        dice.push_back(std::move(die));
        die = NotatedDie();
      }
      if (!roll(die.shown, value)) return state.Overflowed();
      die.value += value;
    }
    dice.push_back(std::move(die));
  }
  // Which dice are kept: the highest (or lowest) ones, the earlier of equal dice first.
  std::vector<bool> kept(dice.size(), true);
  if (n.keep != DiceNotation::Keep::All) {
    const double all = static_cast<double>(dice.size());
    const double keep = n.drop ? std::fmax(all - n.keepCount, 0) : std::fmin(n.keepCount, all);
    std::vector<std::size_t> order(dice.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const bool high = n.keep == DiceNotation::Keep::Highest;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return high ? dice[a].value > dice[b].value : dice[a].value < dice[b].value;
    });
    for (std::size_t k = static_cast<std::size_t>(keep); k < order.size(); ++k)
      kept[order[k]] = false;
  }
  Text& marked = plain ? *state.marked : *out;
  if (plain) marked.clear();
  for (std::size_t i = 0; i < dice.size(); ++i) {
    if (kept[i]) {
      state.total += dice[i].value;
      if (plain) AppendRoll(*out, dice[i].value);
    }
    marked.push_back(u'+');
    if (!kept[i]) marked.push_back(u'(');
    marked += dice[i].shown;
    if (!kept[i]) marked.push_back(u')');
  }
  if (!std::isfinite(state.total)) state.Overflowed();
}

// RollNotatedDice for RollAnyTermDice.
void RollNotatedTerm(const TermReading& reading, Text* out, bool plain, TermState& state) {
  if (out == nullptr) {
    Text unused;
    RollNotatedDice(reading, &unused, false, state);
  } else {
    RollNotatedDice(reading, out, plain, state);
  }
}

// Rolls the dice of a read term without notation into state.total, writing the rolls when
// `out` is given.
void RollTermDice(const TermReading& reading, Text* out, TermState& state) {
  if (reading.spanTooBig) return;
  Generator* generator = reading.whole ? CurrentRandom().DiceGenerator() : nullptr;
  if (out && reading.count > kDiceBatch) {
    // Room for the rolls and for what follows them in one buffer (the total, the "Calc:" line),
    // so that a trace of millions of dice is allocated once. A batch or less grows the text as
    // any append does.
    const double perDie =
        generator ? static_cast<double>(NumberTextLength(std::fmax(reading.sides, 1))) + 1 : 2;
    out->reserve(out->size() + static_cast<std::size_t>(std::fmin(reading.count, 1e7) * perDie) +
                 kTraceSlack);
  }
  if (generator) {
    RollWholeDice(*generator, reading, state.total, out);
    return;
  }
  try {
    switch (reading.kind) {
      case Kind::Range:
        RollDice(
            reading.count,
            [&](float u) { return Floor(static_cast<double>(u) * reading.width + reading.lo); },
            state.total, out);
        break;
      case Kind::List: {
        const double n = static_cast<double>(reading.values.size());
        RollDice(
            reading.count,
            [&](float u) {
              const int k = ToInt16(Floor(static_cast<double>(u) * n + 1));
              const auto index = static_cast<std::size_t>(k - 1);
              if (reading.bad[index]) {
                state.Overflowed();
                return 0.0;
              }
              return reading.values[index];
            },
            state.total, out);
        break;
      }
      case Kind::Standard:
        RollDice(
            reading.count,
            [&](float u) { return Floor(static_cast<double>(u) * reading.sides + 1); }, state.total,
            out);
        break;
    }
  } catch (const RunTimeError& failure) {
    if (failure.kind == RunTimeError::Kind::OutOfMemory) throw;  // the term's other failure
    state.Overflowed();
  }
}

// RollTermDice of any read term: a notated term writes its kept dice when `plain`, its marked
// rolls otherwise (RollNotatedDice). A term of ReadStandardTerm, rolled again and again
// (RollReadTerm), carries no notation and goes to RollTermDice directly.
void RollAnyTermDice(const TermReading& reading, Text* out, TermState& state, bool plain = false) {
  if (reading.notation.Modified() && !reading.spanTooBig) {
    RollNotatedTerm(reading, out, plain, state);
    return;
  }
  RollTermDice(reading, out, state);
}

// The "other failure" of a term: the trace outgrew memory, or the platform failed otherwise.
void ReportTermFailure(const std::exception& failure, Text* term) {
  const std::string what = dynamic_cast<const std::bad_alloc*>(&failure) ||
                                   dynamic_cast<const std::length_error*>(&failure)
                               ? "Out of memory"
                               : failure.what();
  ShowMessage(kErrorOccurredPrefix + FromUtf8(what) + kSmallerDiceHint);
  CurrentHost().ResetBusyPointer();
  if (term) *term = kErrorMarker;
}

// Appends a read term's long-results line to `out`: the term as passed, "= ", the rolls, "= ",
// the total, CR LF. With `rolls` the term is rolled already and these are its rolls; otherwise
// it is rolled now, its rolls written straight into `out`, which a trace of millions of dice
// needs.
void AppendTraceLine(const TermReading& reading, TextView passed, Text& out, const Text* rolls,
                     TermState& state) {
  out += passed;
  out += kTraceEquals;
  if (rolls) {
    out += reading.notation.Modified() ? *state.marked : *rolls;
  } else {
    RollAnyTermDice(reading, &out, state);
  }
  out += kTraceEquals;
  AppendNumberText(out, state.total);
  out += kTraceLineEnd;
}

// Rolls a read term and, with LongResults on, puts its long-results line in front of `detail`.
// `rolls`, when given, receives the rolls text whatever LongResults says.
double RollAndTrace(const TermReading& reading, TextView passed, Text& detail, Text* rolls,
                    TermState& state) {
  const bool longResults = On(CurrentSettings().LongResults);
  Text marked;
  if (rolls) {
    rolls->clear();
    if (reading.notation.Modified()) state.marked = &marked;
    RollAnyTermDice(reading, rolls, state, true);
  }
  if (!longResults) {
    if (!rolls) RollAnyTermDice(reading, nullptr, state);
    return state.total;
  }
  if (detail.empty()) {
    AppendTraceLine(reading, passed, detail, rolls, state);
  } else {
    Text line;
    AppendTraceLine(reading, passed, line, rolls, state);
    detail.insert(0, line);
  }
  return state.total;
}

double RollTerm(Text& term, Text& detail, Text* rolls, bool trimItems) {
  // The term as passed heads its long-results line; the term itself may become "<error>".
  const Text passed = On(CurrentSettings().LongResults) ? term : Text();
  TermState state{&term};
  try {
    TermReading reading;
    if (!ParseTerm(term, trimItems, reading, state)) {
      if (rolls) rolls->clear();
      return 0;
    }
    return RollAndTrace(reading, passed, detail, rolls, state);
  } catch (const RunTimeError& failure) {
    // Only a trace grown too long is the term's own failure; the others are its caller's.
    if (failure.kind != RunTimeError::Kind::OutOfMemory) throw;
    ReportTermFailure(failure, &term);
    return 0;
  } catch (const std::exception& failure) {
    ReportTermFailure(failure, &term);
    return 0;
  }
}

// Serials are never given twice in a process, whatever state a plan lives in.
std::uint64_t NextPlanSerial() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool PlanFits(const Text& text) {
  const DicePlan& plan = CurrentEngineState().dicePlan;
  return plan.valid && plan.text == text && SameDieTables(CurrentDieTables(), plan.tables);
}

// The reading of a term as the last text not kept read it, when it is the same term.
bool LastTermFits(TextView passed, TermReading& reading) {
  const LastTermReading& last = CurrentEngineState().lastTerm;
  if (!last.valid || TextView(last.passed) != passed ||
      !SameDieTables(CurrentDieTables(), last.tables))
    return false;
  reading = last.reading;
  return true;
}

void KeepLastTerm(TextView passed, const TermReading& reading) {
  LastTermReading& last = CurrentEngineState().lastTerm;
  last.valid = true;
  last.passed.assign(passed);
  last.tables = CurrentDieTables();
  last.reading = reading;
}

// Rolls one term of a text for its total: reads it (unless `read` says `reading` holds its reading
// already), rolls it, and adds its long-results line to `results`. Returns false when the term
// failed, after its message.
// The long-results line is written straight into an empty `results` (no copy of a trace of
// millions of dice, no buffer of its own); behind other lines it is built apart, since the
// length limit of a trace counts from the start of the term's own line. A term that fails adds
// nothing.
// Inline (with RollPlanned): 63 of 1,412 instructions a roll, "1e6 rolls of 4d6, long results on".
[[gnu::always_inline]] inline bool RollForTotal(TextView passed, TermReading& reading, bool read,
                                                Text& results, double& value) {
  TermState state{nullptr};  // only whether the term failed matters here
  const std::size_t before = results.size();
  value = 0;
  try {
    if (!read && !ParseTerm(passed, true, reading, state)) return true;
    if (!On(CurrentSettings().LongResults)) {
      RollAnyTermDice(reading, nullptr, state);
    } else if (results.empty()) {
      AppendTraceLine(reading, passed, results, nullptr, state);
    } else {
      Text line;
      AppendTraceLine(reading, passed, line, nullptr, state);
      if (!state.failed) results += line;
    }
    value = state.total;
  } catch (const RunTimeError& failure) {
    if (failure.kind != RunTimeError::Kind::OutOfMemory) throw;
    results.resize(before);
    ReportTermFailure(failure, nullptr);
    return false;
  } catch (const std::exception& failure) {
    results.resize(before);
    ReportTermFailure(failure, nullptr);
    return false;
  }
  if (state.failed) {
    results.resize(before);
    return false;
  }
  return true;
}

// Rolls the kept plan's terms into `text`, which holds the plan's text already unless `fill`
// asks for it to be filled from the plan. Returns true when the text was one term and now holds
// the canonical text of `total` alone.
[[gnu::always_inline]] inline bool RollPlanned(Text& text, bool fill, Text& results,
                                               double& total) {  // inline: see RollForTotal
  DicePlan& plan = CurrentEngineState().dicePlan;
  if (plan.terms.size() == 1 && plan.terms[0].start == 0 &&
      plan.terms[0].end + 1 == plan.text.size()) {  // the text is one term ("4d6")
    PlannedTerm& term = plan.terms[0];
    double value = 0;
    if (!RollForTotal(term.passed, term.reading, true, results, value)) {
      text = kErrorMarker;
      return false;
    }
    text.clear();
    AppendNumberText(text, value);
    total = value;
    return true;
  }
  if (fill) text.assign(plan.text);
  long long shift = 0;  // how far the text has moved from the text given
  Text written;
  for (PlannedTerm& planned : plan.terms) {
    double value = 0;
    if (!RollForTotal(planned.passed, planned.reading, true, results, value)) {
      text = kErrorMarker;
      return false;
    }
    const auto start = static_cast<std::size_t>(static_cast<long long>(planned.start) + shift);
    const std::size_t length = planned.end - planned.start + 1;
    written.clear();
    AppendNumberText(written, value);
    text.replace(start, length, written);
    shift += static_cast<long long>(written.size()) - static_cast<long long>(length);
  }
  return false;
}

bool GenerateAndPlan(Text& text, Text& results);

}  // namespace

bool ReadTermQuietly(TextView term, TermReading& reading) {
  TermState state{nullptr};
  state.quiet = true;
  return ParseTerm(term, true, reading, state) && !state.failed;
}

void ReadStandardTerm(TextView term, TermReading& reading) {
  TermState state{nullptr};  // such a term cannot fail
  ParseTerm(term, true, reading, state);
}

bool ReadWholeStandardTerm(TextView text, TermReading& reading) {
  constexpr std::size_t kMaxDigits = 9;  // as ReadStandardTerm takes them
  constexpr double kMaxOwnText = 1e15;   // from here a total is written with an exponent
  std::size_t d = 0;
  while (d < text.size() && IsDigit(text[d])) ++d;
  if (d > kMaxDigits || d + 1 >= text.size() || text.size() - d - 1 > kMaxDigits ||
      LowerChar(text[d]) != u'd')
    return false;
  for (std::size_t i = d + 1; i < text.size(); ++i)
    if (!IsDigit(text[i])) return false;
  const DieTables& tables = CurrentDieTables();
  for (const Define& range : tables.ranges)
    if (NameAt(text, d, range.Name)) return false;
  for (const DefSeq& list : tables.lists)
    if (NameAt(text, d, list.Name)) return false;
  ReadStandardTerm(text, reading);
  return reading.whole && reading.count * std::fmax(reading.sides, 1) < kMaxOwnText;
}

double RollReadTerm(const TermReading& reading) {
  // The common line's term, a batch or less of whole dice drawn from the generator, goes the
  // way RollWholeDice goes without its set-up.
  if (reading.whole && reading.count >= 1 && reading.count <= static_cast<double>(kDiceBatch)) {
    if (Generator* generator = CurrentRandom().DiceGenerator()) {
      std::uint64_t sum = 0;
      DrawWholeBatch(*generator, static_cast<std::uint64_t>(reading.sides),
                     static_cast<std::size_t>(reading.count), CurrentHost(), RunFlags(), sum);
      return static_cast<double>(sum);
    }
  }
  TermState state{nullptr};  // a term of ReadStandardTerm carries no notation
  RollTermDice(reading, nullptr, state);
  return state.total;
}

bool RollReadTermInto(const TermReading& reading, std::size_t written, char16_t*& out,
                      double& total) {
  // The way RollWholeDice goes with a rolls text for one batch, without its set-up.
  if (!reading.whole || reading.count < 1 || reading.count > static_cast<double>(kDiceBatch))
    return false;
  Generator* generator = CurrentRandom().DiceGenerator();
  if (!generator) return false;
  total = 0;
  CurrentHost().Yield();
  if (BreakCutsRoll(RunFlags())) return true;
  if (written > kMaxTraceLength) RaiseOutOfMemory();
  std::uint64_t sum = 0;
  out = WriteWholeBatch(*generator, static_cast<std::uint64_t>(reading.sides),
                        static_cast<std::size_t>(reading.count), out, sum);
  total = static_cast<double>(sum);
  return true;
}

double RollReadTermRolls(const TermReading& reading, Text& rolls) {
  TermState state{nullptr};
  RollTermDice(reading, &rolls, state);
  return state.total;
}

double GetDieResult(Text& term, Text& detail) { return RollTerm(term, detail, nullptr, true); }

double LongGetDieResults(Text& term, Text& rolls, Text& detail) {
  return RollTerm(term, detail, &rolls, false);
}

void GenerateAllDice(Text& text, Text& results) { GenerateAndPlan(text, results); }

namespace {

// GenerateAllDice; returns whether the dice plan kept afterwards, if any, is this text's.
bool GenerateAndPlan(Text& text, Text& results) {
  if (text.size() > kMaxTextLength && FindDiceD(text) != kNoPos) {
    // Beyond what 16-bit positions address.
    TooBig();
    text = kErrorMarker;
    return false;
  }
  if (PlanFits(text)) {
    double total = 0;
    RollPlanned(text, false, results, total);
    return true;
  }
  // The new plan is built in the old one's buffers (a loop line makes a new text every pass);
  // meanwhile the state holds no plan, so a roll made while a message box is up finds none.
  DicePlan plan = std::move(CurrentEngineState().dicePlan);
  CurrentEngineState().dicePlan.valid = false;
  plan.text.assign(text);
  plan.valid = true;
  plan.serial = NextPlanSerial();
  std::size_t planned = 0;  // terms of the new plan in plan.terms
  auto keep = [&] {
    plan.terms.resize(planned);
    if (plan.valid) plan.tables = CurrentDieTables();
    CurrentEngineState().dicePlan = std::move(plan);
  };
  std::size_t writtenEnd = 0;  // the end of the last total written, in the text as it is now
  long long shift = 0;         // how far the text as it is now has moved from the text given
  std::size_t pos = FindDiceD(text);
  while (pos != kNoPos) {
    const TermBounds bounds = FindTermBounds(text, pos, true);
    const Text passed = text.substr(bounds.start, bounds.end - bounds.start + 1);
    TermReading reading;
    double value = 0;
    const bool known = LastTermFits(passed, reading);
    if (!RollForTotal(passed, reading, known, results, value)) {
      text = kErrorMarker;
      plan.valid = false;
      keep();
      return true;
    }
    if (!known) KeepLastTerm(passed, reading);
    if (bounds.start < writtenEnd) plan.valid = false;  // its count ran into a written total
    if (plan.valid) {
      const auto start = static_cast<std::size_t>(static_cast<long long>(bounds.start) - shift);
      const auto end = static_cast<std::size_t>(static_cast<long long>(bounds.end) - shift);
      if (planned == plan.terms.size()) plan.terms.emplace_back();
      PlannedTerm& term = plan.terms[planned++];
      term.start = start;
      term.end = end;
      term.passed = passed;
      term.reading = std::move(reading);
    }
    const Text written = NumberText(value);
    text.replace(bounds.start, bounds.end - bounds.start + 1, written);
    shift += static_cast<long long>(written.size()) -
             static_cast<long long>(bounds.end - bounds.start + 1);
    writtenEnd = bounds.start + written.size();
    // Nothing before the term holds a dice "d", and a number text holds none.
    pos = FindDiceD(text, writtenEnd);
  }
  keep();
  return true;
}

}  // namespace

bool GeneratePlannedDice(std::uint64_t& plan, const Text& text, Text& rolled, Text& results,
                         double& total) {
  const DicePlan& kept = CurrentEngineState().dicePlan;
  if (plan != 0 && kept.valid && kept.serial == plan)
    return RollPlanned(rolled, true, results, total);
  rolled = text;
  const bool own = GenerateAndPlan(rolled, results);
  const DicePlan& made = CurrentEngineState().dicePlan;
  plan = own && made.valid ? made.serial : 0;
  return false;
}

void BreakOutDice(TextView text, Text& left, Text& term, Text& right) {
  const std::size_t p = FindDiceD(text);
  if (p == kNoPos) {
    left = Trim(text);
    term.clear();
    right.clear();
    return;
  }
  const TermBounds bounds = FindTermBounds(text, p, false);
  left = Trim(text.substr(0, bounds.start));
  term = Trim(text.substr(bounds.start, bounds.end - bounds.start + 1));
  right = Trim(text.substr(bounds.end + 1));
}

void LongGenDice(TextView text, Text& rolls, Text& detail) {
  const std::size_t d = FindDiceD(text);
  if (d == kNoPos) return;
  const TermBounds bounds = FindTermBounds(text, d, true);
  Text term(text.substr(bounds.start, bounds.end - bounds.start + 1));
  Text subDetail;
  LongGetDieResults(term, rolls, subDetail);
  if (term == kErrorMarker || !On(CurrentSettings().LongResults)) return;
  if (detail.empty()) {
    detail = std::move(subDetail);
  } else {
    detail += subDetail;
  }
}

// Each term's rolls are written in its place, so that a term of millions of dice is held twice
// at most (its rolls and the text), not in the copies that splitting the text around it makes.
// The text becomes left + rolls + right as BreakOutDice splits it, each trimmed. The text is
// written in one pass, each stretch copied once, so a line of many terms ('@bestlist' over a
// big list) costs its length; only a term whose count runs into the rolls written before it
// (chained letters, "1d6d6") goes on in the text as it stands. A break that cuts a term's roll
// short ends the pass: the caller's values are not whole then.
void ReplaceDice(Text& text, Text& results) {
  const bool longResults = On(CurrentSettings().LongResults);
  ScriptFlags& flags = RunFlags();
  Text rolls;
  const auto roll = [&](TextView term) {
    Text detail;
    LongGenDice(TrimView(term), rolls, detail);
    if (longResults) results += detail;
  };
  // text[copied, end) is as given; `out` holds what stands before it, its terms rolled. The
  // rolls written are numbers, so no dice "d" stands in them.
  Text out;
  std::size_t copied = 0;
  // The character at i in the text as it stands: before `copied`, the end of `out`.
  const auto at = [&](std::size_t i) {
    return i >= copied ? text[i] : out[out.size() - (copied - i)];
  };
  // FindDiceD in the text as it stands, from `from` (at least `copied`) on: only the two
  // characters behind `copied` can see the rolls in front of them.
  const auto next = [&](std::size_t from) {
    for (std::size_t i = from; i < text.size() && i < copied + 2; ++i) {
      const std::size_t behind = out.size() + (i - copied);
      if (text[i] == u'd' ||
          (text[i] == u'D' && !(behind >= 2 && at(i - 1) == u'O' && at(i - 2) == u'M')))
        return i;
    }
    return FindDiceD(text, std::max(from, copied + 2));
  };
  bool joined = false;  // the rest goes on in the whole text
  for (std::size_t p = next(copied); p != kNoPos; p = next(copied)) {
    std::size_t digits = p;
    while (digits > copied && IsDigit(text[digits - 1])) --digits;
    if (digits == copied && !out.empty() && IsDigit(out.back())) {
      joined = true;
      break;
    }
    const TermBounds found = FindTermBounds(TextView(text).substr(copied), p - copied, false);
    const std::size_t start = copied + found.start;
    const std::size_t end = copied + found.end;
    roll(TextView(text).substr(start, end - start + 1));
    std::size_t from = start;
    while (from > copied && text[from - 1] == u' ') --from;
    std::size_t to = end + 1;
    while (to < text.size() && text[to] == u' ') ++to;
    out.append(text, copied, from - copied);
    out += TrimView(TextView(rolls));
    copied = to;
    if (flags.rollCut) break;
  }
  const std::size_t done = out.size();
  out.append(text, copied, kNoPos);
  text.swap(out);
  if (joined) {
    // From the first term whose count is the end of the rolls before it.
    for (std::size_t p = FindDiceD(text, done); p != kNoPos && !flags.rollCut;) {
      const TermBounds bounds = FindTermBounds(text, p, false);
      roll(TextView(text).substr(bounds.start, bounds.end - bounds.start + 1));
      std::size_t from = bounds.start;
      while (from > 0 && text[from - 1] == u' ') --from;
      std::size_t to = bounds.end + 1;
      while (to < text.size() && text[to] == u' ') ++to;
      const TextView written = TrimView(TextView(rolls));
      text.replace(from, to - from, written);
      // Nothing before the term holds a dice "d", and the rolls hold none.
      p = FindDiceD(text, from + written.size());
    }
  }
  rolls = Text();
  // The text's own ends trimmed once are the ends of every left and right trimmed.
  const std::size_t last = text.find_last_not_of(u' ');
  text.resize(last == kNoPos ? 0 : last + 1);
  text.erase(0, std::min(text.find_first_not_of(u' '), text.size()));
  if (text.empty() || text[0] != u'+') text.insert(0, 1, u'+');
}

namespace {

// The extreme total of a term: `highest` picks the maximum, else the minimum.
double ExtremeResult(TextView term, bool highest) {
  const PreparedTerm prepared = Prepare(term);
  const Text& t = prepared.t;
  const std::size_t d = prepared.d == kNoPos ? t.size() : prepared.d;
  const double count = ReadNumber(TextView(t).substr(0, d));
  const Define* range = nullptr;
  const DefSeq* list = nullptr;
  const Kind kind = prepared.d == kNoPos ? Kind::Standard : KindOf(t, d, range, list);
  switch (kind) {
    case Kind::Range: return count * (highest ? range->Hi : range->Lo);
    case Kind::List: {
      const std::vector<Text> items = SplitText(list->Dice, u',');
      double best = ReadNumber(items[0]);
      for (std::size_t k = 1; k < items.size(); ++k) {
        CurrentHost().Yield();
        const double v = ReadNumber(items[k]);
        if (highest ? v > best : v < best) best = v;
      }
      return count * best;
    }
    case Kind::Standard: {
      // Of a notated term: the dice it keeps, at the extreme face of its sides ("F" is -1 to
      // 1); an exploding die has no highest total, and its first roll's face is given.
      DiceNotation notation;
      if (d < t.size()) ReadDiceNotation(t, d, notation);
      double dice = count;
      if (notation.keep != DiceNotation::Keep::All)
        dice = notation.drop ? std::fmax(count - notation.keepCount, 0)
                             : std::fmin(notation.keepCount, count);
      if (notation.sides == DiceNotation::Sides::Fudge) return dice * (highest ? 1 : -1);
      if (!highest) return dice;
      if (notation.sides == DiceNotation::Sides::Percent) return dice * 100;
      return dice * (d < t.size() ? ReadNumber(TextView(t).substr(d + 1)) : 0.0);
    }
  }
  return 0;
}

}  // namespace

double GetMaxResult(TextView term) { return ExtremeResult(term, true); }
double GetMinResult(TextView term) { return ExtremeResult(term, false); }

Text GetDieType(TextView text) {
  const Text trimmed = Trim(text);
  const std::size_t d = FindDiceD(trimmed);
  if (d == kNoPos) return Text();
  const Text t = Lower(trimmed);
  const Define* range = nullptr;
  const DefSeq* list = nullptr;
  switch (KindOf(t, d, range, list)) {
    case Kind::Range: return range->Name;
    case Kind::List: return list->Name;
    case Kind::Standard: break;
  }
  std::size_t end = d + 1;
  while (end < t.size() && IsDigit(t[end])) ++end;
  return t.substr(d + 1, end - d - 1);
}

}  // namespace zorvane
