// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "odds/distribution.h"

#include <atomic>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

namespace zorvane::odds {
namespace {

// The densest lattice that dense convolution handles: values from min to max in steps.
constexpr std::int64_t kMaxDenseSpan = std::int64_t{1} << 24;
// Pairwise sums beyond this many pairs are not formed.
constexpr std::size_t kMaxPairs = std::size_t{1} << 23;
// Below this many multiply-adds a direct convolution beats the FFT.
constexpr double kDirectLimit = 4.0e6;

using Complex = std::complex<double>;

void Fft(std::vector<Complex>& a, bool inverse) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2 * M_PI / static_cast<double>(len) * (inverse ? -1 : 1);
    const std::size_t half = len / 2;
    std::vector<Complex> roots(half);
    for (std::size_t k = 0; k < half; ++k)
      roots[k] = std::polar(1.0, angle * static_cast<double>(k));
    for (std::size_t i = 0; i < n; i += len)
      for (std::size_t k = 0; k < half; ++k) {
        const Complex u = a[i + k], v = a[i + k + half] * roots[k];
        a[i + k] = u + v;
        a[i + k + half] = u - v;
      }
  }
  if (inverse)
    for (Complex& x : a) x /= static_cast<double>(n);
}

// A dense distribution: the probability at each index, and the natural logarithms of the
// outcomes whose probability is below DBL_MIN (the probability 0 there; -infinity where there
// is no outcome; empty where there are none at all).
struct DenseProbs {
  std::vector<double> p;
  std::vector<double> tinyLog;
  double LogAt(std::size_t j) const {
    if (p[j] > 0) return std::log(p[j]);
    return tinyLog.empty() ? -std::numeric_limits<double>::infinity() : tinyLog[j];
  }
};

// 2^-k for k below kPowers: a term that far below the peak is negligible.
constexpr int kPowers = 72;
const auto kHalfPowers = [] {
  std::array<double, kPowers> powers{};
  double p = 1;
  for (double& x : powers) {
    x = p;
    p /= 2;
  }
  return powers;
}();

// Products a sum of long double terms may take at the ends of one convolution (about a fifth
// of a second).
constexpr double kWideTerms = 8.0e7;

// The ends of a convolution taken directly in doubles, where its inputs are not log-concave:
// below DBL_MIN 2^64 an output's products may have fallen out of a double's range, so those
// outputs at both ends are taken again in long double (range to about 1e-4951) from the
// inputs' own probabilities, those below DBL_MIN kept as logarithms. Where that would take more
// than kWideTerms products (a count of work, never of time), the ends keep only the outputs a
// double holds in its normal range.
void WidenEnds(const DenseProbs& da, const DenseProbs& db, DenseProbs& result) {
  std::vector<double>& out = result.p;
  const std::size_t n = out.size();
  constexpr double kTrusted = std::numeric_limits<double>::min() * 0x1p64;
  std::size_t first = 0, last = n;  // the trusted outputs: [first, last)
  while (first < n && out[first] < kTrusted) ++first;
  while (last > first && out[last - 1] < kTrusted) --last;
  const std::size_t sizeA = da.p.size(), sizeB = db.p.size();
  auto range = [&](std::size_t i) {
    return std::pair<std::size_t, std::size_t>{i + 1 > sizeB ? i + 1 - sizeB : 0,
                                               std::min(i, sizeA - 1)};
  };
  // The ends: [0, first) and [last, n), the whole where nothing is trusted.
  const std::array<std::pair<std::size_t, std::size_t>, 2> ends{{{0, first}, {last, n}}};
  double terms = 0;
  for (const auto& [from, to] : ends)
    for (std::size_t i = from; i < to; ++i) {
      const auto [lo, hi] = range(i);
      terms += static_cast<double>(hi - lo + 1);
    }
  if (terms > kWideTerms) {
    for (std::size_t i = 0; i < n; ++i)
      if (out[i] < std::numeric_limits<double>::min()) out[i] = 0;
    return;
  }
  auto wide = [](const DenseProbs& d) {
    std::vector<long double> w(d.p.size());
    for (std::size_t j = 0; j < w.size(); ++j)
      w[j] = d.p[j] > 0 ? d.p[j]
             : !d.tinyLog.empty() && std::isfinite(d.tinyLog[j])
                 ? std::exp(static_cast<long double>(d.tinyLog[j]))
                 : 0.0L;
    return w;
  };
  const std::vector<long double> a = wide(da), b = wide(db);
  for (const auto& [from, to] : ends)
    for (std::size_t i = from; i < to; ++i) {
      if ((i & 255) == 0) CheckCancel();
      const auto [lo, hi] = range(i);
      long double sum = 0;
      for (std::size_t j = lo; j <= hi; ++j) sum += a[j] * b[i - j];
      out[i] = 0;
      if (!result.tinyLog.empty()) result.tinyLog[i] = -std::numeric_limits<double>::infinity();
      if (sum >= std::numeric_limits<double>::min()) {
        out[i] = static_cast<double>(sum);
      } else if (sum >= std::numeric_limits<long double>::min()) {
        if (result.tinyLog.empty())
          result.tinyLog.assign(n, -std::numeric_limits<double>::infinity());
        result.tinyLog[i] = static_cast<double>(std::log(sum));
      }
    }
}

DenseProbs Convolve(const DenseProbs& da, const DenseProbs& db) {
  const std::vector<double>& a = da.p;
  const std::vector<double>& b = db.p;
  DenseProbs result;
  std::vector<double>& out = result.p;
  out.assign(a.size() + b.size() - 1, 0.0);
  // Products that may fall below a double's range are taken in logarithms below.
  auto least = [](const std::vector<double>& v) {
    double m = std::numeric_limits<double>::infinity();
    for (const double x : v)
      if (x > 0) m = std::min(m, x);
    return m;
  };
  const bool anyTiny = !da.tinyLog.empty() || !db.tinyLog.empty() ||
                       least(a) * least(b) < std::numeric_limits<double>::min() * 1e20;
  const bool small = static_cast<double>(a.size()) * static_cast<double>(b.size()) <= kDirectLimit;
  if (small && !anyTiny) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == 0) continue;
      for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
    }
    return result;
  }
  std::size_t first = out.size(), last = 0;
  if (!small) {
    std::size_t n = 1;
    while (n < out.size()) n <<= 1;
    std::vector<Complex> fa(a.begin(), a.end()), fb(b.begin(), b.end());
    fa.resize(n);
    fb.resize(n);
    Fft(fa, false);
    Fft(fb, false);
    for (std::size_t i = 0; i < n; ++i) fa[i] *= fb[i];
    Fft(fa, true);
    // The transform's rounding error in each output is about eps log2(n) |a|2 |b|2 (the
    // Euclidean norms of the inputs); outputs below a few times that are noise, not outcomes,
    // and are cut off, so that no outcome gets a negative or a spurious probability.
    auto norm = [](const std::vector<double>& v) {
      return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
    };
    const double floorNoise = 8 * std::numeric_limits<double>::epsilon() *
                              std::log2(static_cast<double>(n)) * norm(a) * norm(b);
    // An output is taken from the transform where it is well above that noise (relative
    // error below 1e-9); the tails beyond are summed directly, outward from there, each output
    // a sum of products of positive numbers that keeps its relative precision however small
    // it is.
    const double trusted = floorNoise * 1e9;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double p = fa[i].real();
      out[i] = p > trusted ? p : 0.0;
      if (out[i] > 0) {
        first = std::min(first, i);
        last = i;
      }
    }
  }
  auto gap = [](const std::vector<double>& v) {
    std::size_t longest = 0, run = 0;
    for (const double x : v) {
      run = x == 0 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  };
  const std::size_t patience = std::max(gap(a), gap(b)) + 1;
  // Where both inputs are log-concave (every sum of dice of a standard or range die type is),
  // the terms a[j] b[i-j] of one output rise to one peak and fall away from it: the peak is
  // found in logarithms and the sum taken from it outward until the terms are below 1e-20 of
  // it, in logarithms relative to the peak, so that an output below a double's range is
  // still its logarithm. Such a sum has an outcome at every index, to both ends.
  std::vector<double> la(a.size()), lb(b.size());
  for (std::size_t j = 0; j < a.size(); ++j) la[j] = da.LogAt(j);
  for (std::size_t j = 0; j < b.size(); ++j) lb[j] = db.LogAt(j);
  auto logConcave = [](const std::vector<double>& l) {
    for (std::size_t j = 0; j < l.size(); ++j) {
      if (!std::isfinite(l[j])) return false;
      if (j > 0 && j + 1 < l.size() && 2 * l[j] < l[j - 1] + l[j + 1] - 1e-9) return false;
    }
    return true;
  };
  const bool concave = logConcave(la) && logConcave(lb);
  // The inputs as mantissa times a power of two, for the sums below a double's range.
  std::vector<double> ma, mb;
  std::vector<int> ea, eb;
  if (concave) {
    auto split = [](const std::vector<double>& logs, std::vector<double>& m, std::vector<int>& e) {
      m.resize(logs.size());
      e.resize(logs.size());
      for (std::size_t j = 0; j < logs.size(); ++j) {
        const double power = std::floor(logs[j] / std::log(2.0));
        e[j] = static_cast<int>(power);
        m[j] = std::exp(logs[j] - power * std::log(2.0));
      }
    };
    split(la, ma, ea);
    split(lb, mb, eb);
  }
  auto direct = [&](std::size_t i) {
    const std::size_t jLo = i + 1 > b.size() ? i + 1 - b.size() : 0;
    const std::size_t jHi = std::min(i, a.size() - 1);
    if (!concave) {
      double sum = 0;
      for (std::size_t j = jLo; j <= jHi; ++j) sum += a[j] * b[i - j];
      out[i] = sum;
      return;
    }
    auto term = [&](std::size_t j) { return la[j] + lb[i - j]; };
    std::size_t lo = jLo, hi = jHi;  // the peak lies in [lo, hi]
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (term(mid) < term(mid + 1)) lo = mid + 1;
      else hi = mid;
    }
    const double peak = term(lo);
    constexpr double kNegligible = -46.0517;  // ln 1e-20
    if (peak > kTinyLog - kNegligible) {
      // Every term that counts is a product of doubles (one with a tiny factor is below 1e-20
      // of the peak), which costs no logarithm.
      const double negligible = a[lo] * b[i - lo] * 1e-20;
      double sum = 0;
      for (std::size_t j = lo; j <= jHi; ++j) {
        const double t = a[j] * b[i - j];
        if (t < negligible || t == 0) break;
        sum += t;
      }
      for (std::size_t j = lo; j-- > jLo;) {
        const double t = a[j] * b[i - j];
        if (t < negligible || t == 0) break;
        sum += t;
      }
      out[i] = sum;
      return;
    }
    // Below a double's range each input is a mantissa in [1, 2) times a power of two: a term
    // relative to the peak's power is the mantissas' product times a power of two from a table.
    const int top = ea[lo] + eb[i - lo];
    double sum = 0;
    auto add = [&](std::size_t j) {
      const int down = top + 1 - (ea[j] + eb[i - j]);  // at least 0: no term is above the peak
      if (down >= kPowers) return false;
      const double t = ma[j] * mb[i - j] * kHalfPowers[static_cast<std::size_t>(down)];
      if (t < 4 * 0.5e-20) return false;  // below 1e-20 of the peak (its mantissas < 4)
      sum += t;
      return true;
    };
    for (std::size_t j = lo; j <= jHi && add(j);) ++j;
    for (std::size_t j = lo; j-- > jLo && add(j);) {
    }
    const double logSum = std::log(sum) + (top + 1) * std::log(2.0);
    if (logSum >= kTinyLog) {
      out[i] = std::exp(logSum);
    } else {
      if (result.tinyLog.empty())
        result.tinyLog.assign(out.size(), -std::numeric_limits<double>::infinity());
      out[i] = 0;
      result.tinyLog[i] = logSum;
    }
  };
  if (first > last) {  // nothing trusted: the whole result directly
    for (std::size_t i = 0; i < out.size(); ++i) direct(i);
    if (!concave) WidenEnds(da, db, result);
    return result;
  }
  for (std::size_t i = first; i < last; ++i)  // a valley between trusted outputs
    if (out[i] == 0) direct(i);
  for (std::size_t i = first, zeros = 0; i-- > 0 && (concave || zeros < patience);) {
    CheckCancel();
    direct(i);
    zeros = out[i] == 0 ? zeros + 1 : 0;
  }
  for (std::size_t i = last + 1, zeros = 0; i < out.size() && (concave || zeros < patience); ++i) {
    CheckCancel();
    direct(i);
    zeros = out[i] == 0 ? zeros + 1 : 0;
  }
  if (!concave) WidenEnds(da, db, result);
  return result;
}

// A lattice: every value is origin + i * step, with whole-numbered origin and step.
struct Lattice {
  double origin;
  std::int64_t step;
};

// The least and greatest value, the tiny outcomes' among them.
double FirstValue(const Distribution& d) {
  return d.tiny.empty() ? d.values.front() : std::min(d.values.front(), d.tiny.front().first);
}
double LastValue(const Distribution& d) {
  return d.tiny.empty() ? d.values.back() : std::max(d.values.back(), d.tiny.back().first);
}

std::optional<Lattice> LatticeOf(const Distribution& d) {
  if (d.empty()) return std::nullopt;
  const double origin = FirstValue(d);
  std::int64_t g = 0;
  auto take = [&](double v) {
    if (v != std::floor(v) || std::fabs(v) > 1e15) return false;
    g = std::gcd(g, static_cast<std::int64_t>(v - origin));
    return true;
  };
  for (double v : d.values)
    if (!take(v)) return std::nullopt;
  for (const auto& [v, logProb] : d.tiny)
    if (!take(v)) return std::nullopt;
  return Lattice{origin, g == 0 ? 1 : g};
}

DenseProbs Dense(const Distribution& d, const Lattice& lattice) {
  auto index = [&](double v) {
    return static_cast<std::size_t>((v - lattice.origin) / static_cast<double>(lattice.step));
  };
  DenseProbs dense;
  dense.p.assign(index(LastValue(d)) + 1, 0.0);
  for (std::size_t i = 0; i < d.size(); ++i) dense.p[index(d.values[i])] = d.probs[i];
  if (!d.tiny.empty()) {
    dense.tinyLog.assign(dense.p.size(), -std::numeric_limits<double>::infinity());
    for (const auto& [v, logProb] : d.tiny) dense.tinyLog[index(v)] = logProb;
  }
  return dense;
}

}  // namespace

double AddLogs(double x, double y) {
  if (x < y) std::swap(x, y);
  if (y == -std::numeric_limits<double>::infinity()) return x;
  return x + std::log1p(std::exp(y - x));
}

void SetTiny(Distribution& d, std::vector<std::pair<double, double>> tiny) {
  std::sort(tiny.begin(), tiny.end());
  d.tiny.clear();
  for (const auto& [v, logProb] : tiny) {
    if (std::binary_search(d.values.begin(), d.values.end(), v)) continue;
    if (!d.tiny.empty() && d.tiny.back().first == v) {
      d.tiny.back().second = AddLogs(d.tiny.back().second, logProb);
    } else {
      d.tiny.emplace_back(v, logProb);
    }
  }
}

double Distribution::Mass() const { return std::accumulate(probs.begin(), probs.end(), 0.0); }

double Distribution::Mean() const {
  if (size() == 1) return values[0];
  // The parts below zero and above it are summed apart and subtracted once. Where they cancel
  // to within the rounding of the probabilities (a few units in the last place of each; the
  // convolutions of 50dF leave 4e-16 of a sum of 4.6), the mean is 0, not that rounding: odds
  // the same on both sides of zero have no mean of 1e-16. A mean that small beside the spread
  // of the values is not one dice and their arithmetic give.
  const auto zero = static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), 0.0) -
                                             values.begin());
  double below = 0, above = 0;
  for (std::size_t i = zero; i-- > 0;) below -= values[i] * probs[i];
  for (std::size_t i = zero; i < size(); ++i) above += values[i] * probs[i];
  constexpr double kRounding = 64 * std::numeric_limits<double>::epsilon();
  if (std::fabs(above - below) <= kRounding * (above + below)) return 0;
  return (above - below) / Mass();
}

double Distribution::Variance() const {
  const double mean = Mean();
  double sum = 0;
  for (std::size_t i = 0; i < size(); ++i)
    sum += (values[i] - mean) * (values[i] - mean) * probs[i];
  return sum / Mass();
}

double StandardDeviation(const Distribution& d) {
  if (d.size() <= 1) return 0;
  return std::sqrt(std::max(0.0, d.Variance()));
}

std::int64_t FirstStepOfSlot(std::int64_t i, std::int64_t n) {
  // The smallest k with floor(k n / 2^24) >= i.
  return (i * kUniformSteps + n - 1) / n;
}

std::vector<double> SlotWeights(std::int64_t n) {
  return std::vector<double>(static_cast<std::size_t>(n), 1.0 / static_cast<double>(n));
}

Distribution Normalise(std::vector<double> values, std::vector<double> probs) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!std::is_sorted(values.begin(), values.end()))
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return values[x] < values[y]; });
  Distribution d;
  for (std::size_t i : order) {
    if (probs[i] == 0) continue;
    if (!d.values.empty() && d.values.back() == values[i]) {
      d.probs.back() += probs[i];
    } else {
      d.values.push_back(values[i]);
      d.probs.push_back(probs[i]);
    }
  }
  return d;
}

std::optional<Distribution> Sum(const Distribution& a, const Distribution& b) {
  if (a.empty() || b.empty()) return Distribution{};
  auto shifted = [](const Distribution& d, const Distribution& point) {
    Distribution out = MapValues(d, [&](double v) { return v + point.values[0]; });
    out.failed = 0;
    if (point.probs[0] != 1) {
      for (double& p : out.probs) p *= point.probs[0];
      for (auto& [v, logProb] : out.tiny) logProb += std::log(point.probs[0]);
    }
    return out;
  };
  if (a.size() == 1 && a.tiny.empty()) return shifted(b, a);
  if (b.size() == 1 && b.tiny.empty()) return shifted(a, b);
  const std::optional<Lattice> la = LatticeOf(a), lb = LatticeOf(b);
  if (la && lb) {
    const std::int64_t step = std::gcd(la->step, lb->step);
    const Lattice ka{la->origin, step}, kb{lb->origin, step};
    const double spanA = (LastValue(a) - la->origin) / static_cast<double>(step);
    const double spanB = (LastValue(b) - lb->origin) / static_cast<double>(step);
    if (spanA + spanB < static_cast<double>(kMaxDenseSpan)) {
      const DenseProbs out = Convolve(Dense(a, ka), Dense(b, kb));
      Distribution d;
      std::vector<std::pair<double, double>> tiny;
      for (std::size_t i = 0; i < out.p.size(); ++i) {
        const double v = ka.origin + kb.origin + static_cast<double>(i) * static_cast<double>(step);
        if (out.p[i] > 0) {
          d.values.push_back(v);
          d.probs.push_back(out.p[i]);
        } else if (!out.tinyLog.empty() && std::isfinite(out.tinyLog[i])) {
          d.tiny.emplace_back(v, out.tinyLog[i]);
        }
      }
      return d;
    }
  }
  double failed = 0;
  return Combine(
      a, b, [](double x, double y) { return std::optional<double>(x + y); }, kMaxPairs, failed);
}

namespace {
thread_local const std::atomic<bool>* tCancel = nullptr;
}

ScopedCancel::ScopedCancel(const std::atomic<bool>* flag) { tCancel = flag; }
ScopedCancel::~ScopedCancel() { tCancel = nullptr; }
void CheckCancel() {
  if (tCancel && tCancel->load(std::memory_order_relaxed)) throw Cancelled{};
}

std::optional<Distribution> SumOf(const Distribution& d, std::uint64_t count) {
  std::optional<Distribution> result = Distribution::Point(0);
  std::optional<Distribution> power = d;
  while (count > 0) {
    CheckCancel();
    if (count & 1) {
      result = Sum(*result, *power);
      if (!result) return std::nullopt;
    }
    count >>= 1;
    if (count > 0) {
      power = Sum(*power, *power);
      if (!power) return std::nullopt;
    }
  }
  return result;
}

void Scale(Distribution& d, double weight) {
  for (double& p : d.probs) p *= weight;
  if (d.tiny.empty()) return;
  const double logWeight = std::log(weight);
  for (auto& [v, logProb] : d.tiny) logProb += logWeight;
}

Distribution Mix(const std::vector<Distribution>& parts) {
  std::vector<double> values, probs;
  std::vector<std::pair<double, double>> tiny;
  for (const Distribution& part : parts) {
    values.insert(values.end(), part.values.begin(), part.values.end());
    probs.insert(probs.end(), part.probs.begin(), part.probs.end());
    tiny.insert(tiny.end(), part.tiny.begin(), part.tiny.end());
  }
  if (tiny.empty()) return Normalise(std::move(values), std::move(probs));
  // The tiny outcomes of one value summed; where another part lists the value, or the sum is
  // within a double's range, it joins the outcomes.
  Distribution merged;
  SetTiny(merged, std::move(tiny));
  Distribution listed = Normalise(values, probs);
  std::vector<std::pair<double, double>> rest;
  for (const auto& [v, logProb] : merged.tiny) {
    if (logProb >= kTinyLog || std::binary_search(listed.values.begin(), listed.values.end(), v)) {
      values.push_back(v);
      probs.push_back(std::exp(logProb));
    } else {
      rest.emplace_back(v, logProb);
    }
  }
  Distribution d = Normalise(std::move(values), std::move(probs));
  SetTiny(d, std::move(rest));
  return d;
}

}  // namespace zorvane::odds
