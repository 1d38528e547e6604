// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "odds/keep.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zorvane::odds {
namespace {

constexpr double kMaxWork = 2.0e9;

double LogChoose(int n, int c) {
  return std::lgamma(n + 1.0) - std::lgamma(c + 1.0) - std::lgamma(n - c + 1.0);
}

}  // namespace

std::optional<Distribution> KeepHighest(const Distribution& face, int n,
                                        const std::vector<double>& constants, int k) {
  if (k <= 0 || n < 0) return std::nullopt;
  // Every distinct value, highest first, with its face probability and its constants.
  std::map<double, std::pair<double, int>, std::greater<>> levels;
  for (std::size_t i = 0; i < face.size(); ++i) levels[face.values[i]].first += face.probs[i];
  for (double c : constants) levels[c].second += 1;
  double lo = 0, hi = 0;
  for (const auto& [v, level] : levels) {
    if (v != std::floor(v) || std::fabs(v) > 1e9) return std::nullopt;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Kept sums lie in [k lo, k hi]; the dense index is sum - k lo.
  const double span = static_cast<double>(k) * (hi - lo) + 1;
  // States short of k kept values, each with at most k choices before the rest is kept whole.
  const double kk = std::min<double>(k, n) + 1;
  if (static_cast<double>(levels.size()) * kk * kk * span > kMaxWork || span > 1e7)
    return std::nullopt;
  const auto width = static_cast<std::size_t>(span);
  const double base = static_cast<double>(k) * lo;

  // dp[j]: dice placed so far (all at the values seen), by kept sum. The weight of placing c
  // of the r unplaced dice at value v is C(r, c) p^c: the product over the values is the
  // multinomial probability of the whole assignment.
  std::vector<std::vector<double>> dp(static_cast<std::size_t>(n) + 1);
  dp[0].assign(width, 0.0);
  dp[0][static_cast<std::size_t>(-base)] = 1.0;
  std::vector<double> result(width, 0.0);
  // The probability of a die showing less than each value, summed from the lowest value up
  // (so that it is exactly 0 below the lowest face, with no rounding left from 1 - p - ...).
  std::vector<double> belowOf(levels.size(), 0.0);
  {
    double sum = 0;
    std::size_t i = levels.size();
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
      belowOf[--i] = sum;
      sum += it->second.first;
    }
  }
  int constantsPlaced = 0;
  std::size_t levelIndex = 0;
  for (const auto& [v, level] : levels) {
    CheckCancel();
    const double p = level.first;
    const int cv = level.second;
    const double below = belowOf[levelIndex++];
    std::vector<std::vector<double>> next(dp.size());
    for (int j = 0; j <= n; ++j) {
      const std::vector<double>& from = dp[static_cast<std::size_t>(j)];
      if (from.empty()) continue;
      const int keptBefore = std::min(k, j + constantsPlaced);
      const int maxC = p > 0 ? n - j : 0;
      for (int c = 0; c <= maxC; ++c) {
        const int newlyKept = std::min(k - keptBefore, c + cv);
        const auto shift = static_cast<std::ptrdiff_t>(newlyKept * v);
        const int jj = j + c;
        const bool done = keptBefore + newlyKept >= k;
        // Once k values are kept the rest only has to lie below: weight below^(unplaced). Every
        // larger c keeps the same values, so their weights (a binomial tail) are added at once.
        double scale = 0;
        if (!done) {
          scale = c == 0 ? 1.0 : std::exp(LogChoose(n - j, c) + c * std::log(p));
        } else {
          const int m = n - j;
          for (int cc = c; cc <= maxC; ++cc) {
            if (below == 0 && cc < m) continue;
            scale += std::exp(LogChoose(m, cc) + (cc == 0 ? 0.0 : cc * std::log(p)) +
                              (cc == m ? 0.0 : (m - cc) * std::log(below)));
          }
        }
        std::vector<double>& to = done ? result : next[static_cast<std::size_t>(jj)];
        if (to.empty()) to.assign(width, 0.0);
        if (scale != 0)
          for (std::size_t s = 0; s < width; ++s) {
            if (from[s] == 0) continue;
            const auto t = static_cast<std::ptrdiff_t>(s) + shift;
            to[static_cast<std::size_t>(t)] += from[s] * scale;
          }
        if (done) break;
      }
    }
    constantsPlaced += cv;
    dp.swap(next);
  }
  // A state still short of k values with every die placed keeps all of them; states with
  // dice left unplaced stand for no roll.
  if (const std::vector<double>& all = dp[static_cast<std::size_t>(n)]; !all.empty())
    for (std::size_t s = 0; s < width; ++s) result[s] += all[s];
  Distribution d;
  for (std::size_t s = 0; s < width; ++s)
    if (result[s] > 0) {
      d.values.push_back(base + static_cast<double>(s));
      d.probs.push_back(result[s]);
    }
  return d;
}

std::optional<Distribution> KeepLowest(const Distribution& face, int n,
                                       const std::vector<double>& constants, int k) {
  const Distribution negated = MapValues(face, [](double v) { return -v; });
  std::vector<double> negConstants(constants.size());
  std::transform(constants.begin(), constants.end(), negConstants.begin(),
                 [](double v) { return -v; });
  std::optional<Distribution> high = KeepHighest(negated, n, negConstants, k);
  if (!high) return std::nullopt;
  return MapValues(*high, [](double v) { return v == 0 ? 0.0 : -v; });
}

}  // namespace zorvane::odds
