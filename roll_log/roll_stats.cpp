// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "roll_log/roll_stats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "evaluate/number.h"
#include "evaluate/text.h"
#include "odds/odds.h"

namespace zorvane::rolllog {
namespace {

// A result text that is a number as a whole; nullopt for a failure marker or any other text.
std::optional<double> ResultNumber(const std::string& text) {
  // The canonical number text writes ".5" and "-.5"; from_chars wants a digit before the point.
  std::string t = text;
  const std::size_t digits = !t.empty() && t[0] == '-' ? 1 : 0;
  if (t.size() > digits && t[digits] == '.') t.insert(digits, 1, '0');
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Equal up to the 15 significant digits a result text keeps.
bool SameValue(double a, double b) {
  return std::fabs(a - b) <= 1e-13 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

bool InSupport(const odds::Distribution& d, double value) {
  const auto at = std::lower_bound(d.values.begin(), d.values.end(),
                                   value - 1e-13 * std::max(1.0, std::fabs(value)));
  return at != d.values.end() && SameValue(*at, value);
}

std::string RollsOf(std::size_t n, const std::string& dieValue) {
  return std::to_string(n) + (n == 1 ? " roll of " : " rolls of ") + dieValue;
}

}  // namespace

std::string FormatMean(double mean) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", mean);
  std::string s = text;
  if (s == "-0.0") s = "0.0";
  return s;
}

std::string FormatPercent(double p) {
  const double percent = p * 100;
  char text[64];
  if (percent >= 10 || percent == 0) {
    std::snprintf(text, sizeof text, "%.0f%%", percent);
  } else if (percent >= 0.01) {
    std::snprintf(text, sizeof text, "%.2g%%", percent);
  } else {
    return "less than 0.01%";
  }
  return text;
}

HotOrCold JudgeRolls(const std::string& dieValue, const std::vector<RollRecord>& records) {
  HotOrCold h;
  h.dieValue = dieValue;
  double sum = 0;
  for (const RollRecord& r : records) {
    if (r.dieValue != dieValue) continue;
    const std::optional<double> value = ResultNumber(r.result);
    if (!value) {
      ++h.notNumbers;
      continue;
    }
    ++h.counts[*value];
    sum += *value;
    ++h.rolls;
  }
  if (h.rolls == 0) {
    h.why = h.notNumbers == 0 ? "no rolls of " + dieValue + " in the log"
                              : "no roll of " + dieValue + " in the log gave a number";
    h.verdict = h.why;
    return h;
  }
  const double n = static_cast<double>(h.rolls);
  h.meanRolled = sum / n;
  const std::string head = RollsOf(h.rolls, dieValue) + ", mean " + FormatMean(h.meanRolled);

  Text why;
  const std::optional<odds::ExactPlan> plan = odds::ExactPlan::Make(FromUtf8(dieValue), why);
  std::optional<odds::Odds> exact;
  if (plan) exact = plan->Compute();
  if (!plan || !exact) {
    h.why = plan ? "its exact odds are too large to compute" : "no exact odds: " + ToUtf8(why);
  } else if (exact->outcomes.empty()) {
    h.why = "it gives no number";
  } else if (exact->beyond > 0) {
    // The odds leave out the rolls past a re-roll bound: no tail would be exact.
    h.why = "its exact odds leave out the rolls past a re-roll bound";
  }
  if (!h.why.empty()) {
    h.verdict = head + ": " + h.why;
    return h;
  }
  h.one = exact->outcomes;
  h.meanExpected = h.one.Mean();
  for (const auto& [value, count] : h.counts) {
    if (!InSupport(h.one, value)) {
      // Rolled under other die types or settings than the roller has now.
      h.why = "the log holds a result (" + ToUtf8(NumberText(value)) +
              ") that its odds do not hold now; its die types may have changed";
      h.verdict = head + ": " + h.why;
      h.one = {};
      return h;
    }
  }
  const std::string against = head + " against " + FormatMean(h.meanExpected);
  // The roller's faces are not exactly equally likely (2^24 steps shared among them), so a
  // sum on the expected one misses it by a few parts in 10^8.
  if (std::fabs(sum - n * h.meanExpected) <= 1e-7 * std::max(1.0, std::fabs(sum))) {
    h.method = HotOrCold::Method::Exact;
    h.tail = 1;
    h.verdict = against + ": right on the odds";
    return h;
  }
  h.low = sum < n * h.meanExpected;
  const double tolerance = 1e-9 * std::max(1.0, std::fabs(sum));
  if (const std::optional<odds::Distribution> total = odds::SumOf(h.one, h.rolls)) {
    h.method = HotOrCold::Method::Exact;
    double tail = 0;
    for (std::size_t i = 0; i < total->size(); ++i) {
      const double v = total->values[i];
      if (h.low ? v <= sum + tolerance : v >= sum - tolerance) tail += total->probs[i];
    }
    h.tail = std::min(1.0, tail);
  } else {
    // The sum of many rolls: its normal approximation, with the continuity correction of
    // half the distance between neighbouring outcomes of one roll.
    h.method = HotOrCold::Method::Normal;
    double step = 0;
    for (std::size_t i = 1; i < h.one.size(); ++i) {
      const double gap = h.one.values[i] - h.one.values[i - 1];
      step = step == 0 ? gap : std::min(step, gap);
    }
    const double sd = std::sqrt(n * h.one.Variance());
    const double corrected = h.low ? sum + step / 2 : sum - step / 2;
    const double z = (corrected - n * h.meanExpected) / sd;
    h.tail = 0.5 * std::erfc((h.low ? z : -z) / std::sqrt(2.0));
  }
  h.verdict = against +
              (h.low ? ": as low as this or lower in " : ": as high as this or higher in ") +
              (h.method == HotOrCold::Method::Normal ? "about " : "") + FormatPercent(h.tail) +
              " of evenings";
  return h;
}

}  // namespace zorvane::rolllog
