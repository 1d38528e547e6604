#include "engine/dice.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/definitions.h"
#include "engine/lists.h"
#include "engine/settings.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"

namespace zorvane {

std::size_t FindDiceD(TextView text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'd') return i;
    if (c == u'D' && !(i >= 2 && text[i - 1] == u'O' && text[i - 2] == u'M')) return i;
  }
  return kNoPos;
}

namespace {

struct TermBounds {
  std::size_t start, end;  // the term is text[start, end]
};

// Where the dice term around the "d" at `pos` begins and ends: the count's digits before it,
// and either a die type name that starts at it or the sides' digits after it. With
// `listWins`, a list die type name that starts at the "d" sets the end even when a range die
// type name does; otherwise a range die type name wins.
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
        break;
      }
    }
  }
  return {start, end};
}

enum class Kind { Standard, Range, List };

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
  const Text trimmed = Trim(term);
  std::size_t d = FindDiceD(trimmed);
  Text t = Lower(trimmed);
  if (!t.empty() && t[0] == u'd') {
    t.insert(0, 1, u'1');
    if (d != kNoPos) ++d;
  }
  return {std::move(t), d};
}

void TooBig() { ShowMessage(kTooBigDieMessage); }

// floor without a library call on the dice path; faces stay far inside the 64-bit range.
inline double Floor(double x) {
  if (!(x > -9.0e18 && x < 9.0e18)) return std::floor(x);
  const auto t = static_cast<double>(static_cast<std::int64_t>(x));
  return t > x ? t - 1 : t;
}

// How many dice are drawn from the host at a time; the host is yielded to once per batch (it
// throttles its own event processing).
constexpr std::size_t kBatch = 1024;

// Rolls `count` dice, each face computed by `face` from its uniform value, adding them into
// `total` and, when `rolls` is given, writing each as "+" and its canonical text.
template <typename Face>
void RollDice(double count, Face face, double& total, Text* rolls) {
  Host& host = CurrentHost();
  float u[kBatch];
  double remaining = count;
  while (remaining >= 1) {
    const std::size_t n = remaining < static_cast<double>(kBatch)
                              ? static_cast<std::size_t>(remaining)
                              : kBatch;
    host.Yield();
    host.DrawUniform(u, n);
    for (std::size_t i = 0; i < n; ++i) {
      const double value = face(u[i]);
      total += value;
      if (rolls) {
        rolls->push_back(u'+');
        AppendNumberText(*rolls, value);
      }
    }
    if (!std::isfinite(total)) RaiseOverflow();
    remaining -= static_cast<double>(n);
  }
}

// One die roll of the steps below fails: the message, the value 0, the term "<error>"; the
// remaining steps go on.
struct TermState {
  Text& term;
  double total = 0;
  void Overflowed() {
    TooBig();
    total = 0;
    term = kErrorMarker;
  }
};

// Rolls one term. `trimItems` splits list die types with trimmed items; `rolls`, when given,
// receives the rolls text whatever LongResults says.
double RollTerm(Text& term, Text& detail, Text* rolls, bool trimItems) {
  const Text passed = term;
  const bool longResults = On(CurrentSettings().LongResults);
  Text localRolls;
  Text* out = rolls ? rolls : (longResults ? &localRolls : nullptr);
  if (out) out->clear();
  TermState state{term};
  try {
    PreparedTerm prepared = Prepare(term);
    const Text& t = prepared.t;
    if (t.empty()) return 0;
    const std::size_t d = prepared.d;
    const Define* range = nullptr;
    const DefSeq* list = nullptr;
    const Kind kind = d == kNoPos ? Kind::Standard : KindOf(t, d, range, list);

    double count = 0;
    try {
      count = ReadNumber(TextView(t).substr(0, d == kNoPos ? t.size() : d));
    } catch (const RunTimeError&) {
      state.Overflowed();
    }
    if (out && count > 0) out->reserve(out->size() + static_cast<std::size_t>(std::fmin(count, 1e7)) * 3);

    if (kind == Kind::Range) {
      const std::int64_t span = std::int64_t{range->Hi} - range->Lo + 1;
      if (span > INT32_MAX) {
        state.Overflowed();
      } else {
        const double width = static_cast<double>(span);
        const double lo = range->Lo;
        try {
          RollDice(count, [&](float u) { return Floor(static_cast<double>(u) * width + lo); },
                   state.total, out);
        } catch (const RunTimeError&) {
          state.Overflowed();
        }
      }
    } else if (kind == Kind::List) {
      const std::vector<Text> items =
          trimItems ? ParseFields(list->Dice, u",", kPlain) : SplitText(list->Dice, u',');
      if (items.size() > 32767) {
        state.Overflowed();
      } else {
        // Items are read once; an item too big to read fails each time a die shows it.
        std::vector<double> values(items.size());
        std::vector<bool> bad(items.size(), false);
        for (std::size_t k = 0; k < items.size(); ++k) {
          try {
            values[k] = ReadNumber(items[k]);
          } catch (const RunTimeError&) {
            bad[k] = true;
          }
        }
        const double n = static_cast<double>(items.size());
        try {
          RollDice(count,
                   [&](float u) {
                     const int k = ToInt16(Floor(static_cast<double>(u) * n + 1));
                     const auto index = static_cast<std::size_t>(k - 1);
                     if (bad[index]) {
                       state.Overflowed();
                       return 0.0;
                     }
                     return values[index];
                   },
                   state.total, out);
        } catch (const RunTimeError&) {
          state.Overflowed();
        }
      }
    } else {
      double sides = 0;
      try {
        sides = d == kNoPos ? 0 : ReadNumber(TextView(t).substr(d + 1));
      } catch (const RunTimeError&) {
        state.Overflowed();
      }
      try {
        RollDice(count, [&](float u) { return Floor(static_cast<double>(u) * sides + 1); },
                 state.total, out);
      } catch (const RunTimeError&) {
        state.Overflowed();
      }
    }

    if (longResults) {
      Text line = passed;
      line += u"= ";
      line += *out;
      line += u"= ";
      AppendNumberText(line, state.total);
      line += u"\r\n";
      detail.insert(0, line);
    }
    return state.total;
  } catch (const std::exception& failure) {
    // The trace outgrew memory, or the platform failed otherwise.
    const std::string what =
        dynamic_cast<const std::bad_alloc*>(&failure) || dynamic_cast<const std::length_error*>(&failure)
            ? "Out of memory"
            : failure.what();
    ShowMessage(u"I'm sorry, but the following error has occurred:\r" + FromUtf8(what) +
                u"\r\rIf rolling a huge die, or number of dice, please use something smaller.");
    CurrentHost().ResetBusyPointer();
    term = kErrorMarker;
    return 0;
  }
}

}  // namespace

double GetDieResult(Text& term, Text& detail) { return RollTerm(term, detail, nullptr, true); }

double LongGetDieResults(Text& term, Text& rolls, Text& detail) {
  return RollTerm(term, detail, &rolls, false);
}

void GenerateAllDice(Text& text, Text& results) {
  if (text.size() > kMaxTextLength && FindDiceD(text) != kNoPos) {
    // Beyond what 16-bit positions address.
    TooBig();
    text = kErrorMarker;
    return;
  }
  const bool longResults = On(CurrentSettings().LongResults);
  std::size_t pos = FindDiceD(text);
  while (pos != kNoPos) {
    const TermBounds bounds = FindTermBounds(text, pos, true);
    Text term = text.substr(bounds.start, bounds.end - bounds.start + 1);
    Text detail;
    const double value = GetDieResult(term, detail);
    if (term == kErrorMarker) {
      text = kErrorMarker;
      return;
    }
    if (longResults) results += detail;
    const Text written = NumberText(value);
    text.replace(bounds.start, bounds.end - bounds.start + 1, written);
    // Nothing before the term holds a dice "d", and a number text holds none.
    pos = FindDiceD(text, bounds.start + written.size());
  }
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
  if (term != kErrorMarker && On(CurrentSettings().LongResults)) detail += subDetail;
}

void ReplaceDice(Text& text, Text& results) {
  const bool longResults = On(CurrentSettings().LongResults);
  Text rolls;
  while (HasDice(text)) {
    Text left, term, right;
    BreakOutDice(text, left, term, right);
    Text detail;
    LongGenDice(term, rolls, detail);
    if (longResults) results += detail;
    text = left + Trim(rolls) + right;
  }
  text = Trim(text);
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
    case Kind::Range:
      return count * (highest ? range->Hi : range->Lo);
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
    case Kind::Standard:
      if (!highest) return count;
      return count * (d < t.size() ? ReadNumber(TextView(t).substr(d + 1)) : 0.0);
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
