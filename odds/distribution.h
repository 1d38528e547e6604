// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Discrete probability distributions over the numbers a die value can give.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zorvane::odds {

// Outcomes in ascending order of value, each with its probability; no value twice. The
// probabilities of a complete distribution add up to 1; the dice rules below may leave a
// small part out (the mass beyond a re-roll bound), which the caller reports.
struct Distribution {
  std::vector<double> values;
  std::vector<double> probs;
  // The share of rolls that fail in the program and so give no outcome; the outcomes' mass and
  // it add up to 1 (less what the rules leave out). Only a die value's expression parts set it.
  double failed = 0;
  // Outcomes whose probability is below the smallest normal double (DBL_MIN, about 2.2e-308):
  // each value with the natural logarithm of its probability, in ascending order of value, none
  // of them among `values`. Sums keep them (their far tails); other operations leave them out,
  // which changes no probability a double holds.
  std::vector<std::pair<double, double>> tiny;

  static Distribution Point(double value) { return Of({value}, {1.0}); }
  static Distribution Of(std::vector<double> values, std::vector<double> probs) {
    Distribution d;
    d.values = std::move(values);
    d.probs = std::move(probs);
    return d;
  }
  std::size_t size() const { return values.size(); }
  bool empty() const { return values.empty(); }
  double Mass() const;
  double Mean() const;
  double Variance() const;
};

// The standard deviation; exactly 0 for a single outcome (whose mean is its value).
double StandardDeviation(const Distribution& d);

// How the roller draws one of `n` equally listed slots (faces of a standard die, values of a
// range or list die type): a uniform u = k / 2^24 (k from 0 to 2^24 - 1) picks slot
// floor(u * n), so slot i has ceil((i+1) 2^24 / n) - ceil(i 2^24 / n) of the 2^24 values.
// With n up to 2^24 every slot is reachable.
inline constexpr std::int64_t kUniformSteps = std::int64_t{1} << 24;
// The odds are those of fair dice, which players and every other roller mean: each of the `n`
// slots has probability 1/n. The generator's own mapping gives a slot at most 1 / 2^24 more or
// less than that (below 1e-6 for dice up to a few thousand faces); the odds do not follow it.
std::vector<double> SlotWeights(std::int64_t n);
// The k of the smallest uniform that picks slot i of n: what a stream feeds to roll slot i.
std::int64_t FirstStepOfSlot(std::int64_t i, std::int64_t n);

// Sorts by value and merges equal values; drops outcomes of probability 0.
Distribution Normalise(std::vector<double> values, std::vector<double> probs);

// Sets `d.tiny` to `tiny` (any order), equal values merged and those among `d.values` left out.
void SetTiny(Distribution& d, std::vector<std::pair<double, double>> tiny);
// ln(exp(x) + exp(y)), exact where one of them is -infinity.
double AddLogs(double x, double y);
// The logarithm below which a probability is kept as a logarithm (that of DBL_MIN).
inline constexpr double kTinyLog = -708.3964185322641;

// Every outcome's value through `map` (equal results merged).
template <class Map>
Distribution MapValues(const Distribution& d, Map map) {
  std::vector<double> values(d.values.size());
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = map(d.values[i]);
  Distribution out = Normalise(std::move(values), d.probs);
  out.failed = d.failed;
  if (!d.tiny.empty()) {
    std::vector<std::pair<double, double>> tiny = d.tiny;
    for (auto& [v, logProb] : tiny) v = map(v);
    SetTiny(out, std::move(tiny));
  }
  return out;
}

// The distribution of op(a, b) for independent a and b; nullopt when the pairs would exceed
// `maxPairs`. `op` returns nullopt when the pair cannot be computed (it fails in the program):
// the pair's probability is added to `failedMass`.
template <class Op>
std::optional<Distribution> Combine(const Distribution& a, const Distribution& b, Op op,
                                    std::size_t maxPairs, double& failedMass) {
  if (a.size() * b.size() > maxPairs) return std::nullopt;
  std::vector<double> values, probs;
  values.reserve(a.size() * b.size());
  probs.reserve(a.size() * b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::optional<double> v = op(a.values[i], b.values[j]);
      if (!v) {
        failedMass += a.probs[i] * b.probs[j];
        continue;
      }
      values.push_back(*v);
      probs.push_back(a.probs[i] * b.probs[j]);
    }
  return Normalise(std::move(values), std::move(probs));
}

// The distribution of a + b for independent a and b (their outcomes' probabilities multiplied:
// either may have a mass below 1). Whole-numbered outcomes on a common step are convolved
// densely (by FFT when large); others pairwise. nullopt when too large. `failed` is left 0.
std::optional<Distribution> Sum(const Distribution& a, const Distribution& b);

// The sum of `count` independent draws of `d`, by repeated squaring.
std::optional<Distribution> SumOf(const Distribution& d, std::uint64_t count);

// While alive, exact computations on this thread stop (raising Cancelled) once `flag` is set.
struct Cancelled {};
class ScopedCancel {
 public:
  explicit ScopedCancel(const std::atomic<bool>* flag);
  ~ScopedCancel();
  ScopedCancel(const ScopedCancel&) = delete;
  ScopedCancel& operator=(const ScopedCancel&) = delete;
};
void CheckCancel();

// Every probability times `weight` (above 0), the tiny outcomes' among them.
void Scale(Distribution& d, double weight);

// Mixture: `parts` added with their weights (already inside their probabilities), the tiny
// outcomes among them.
Distribution Mix(const std::vector<Distribution>& parts);

}  // namespace zorvane::odds
