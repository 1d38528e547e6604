// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "odds/distribution.h"

#include <atomic>

#include <algorithm>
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

std::vector<double> Convolve(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out(a.size() + b.size() - 1, 0.0);
  if (static_cast<double>(a.size()) * static_cast<double>(b.size()) <= kDirectLimit) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == 0) continue;
      for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
    }
    return out;
  }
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
  const double floorNoise =
      8 * std::numeric_limits<double>::epsilon() * std::log2(static_cast<double>(n)) * norm(a) *
      norm(b);
  // An output is taken from the transform where it is well above that noise (relative error
  // below 1e-9); the tails beyond are summed directly, outward from there, each output a sum
  // of products of positive numbers that keeps its relative precision however small it is,
  // until the outputs underflow (for a run longer than any gap of the inputs: a sum's tails
  // fall off once they start to).
  const double trusted = floorNoise * 1e9;
  std::size_t first = out.size(), last = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double p = fa[i].real();
    out[i] = p > trusted ? p : 0.0;
    if (out[i] > 0) {
      first = std::min(first, i);
      last = i;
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
  // it.
  auto logConcave = [](const std::vector<double>& v) {
    for (std::size_t j = 0; j < v.size(); ++j) {
      if (!(v[j] > 0)) return false;
      if (j > 0 && j + 1 < v.size() && v[j] * v[j] < v[j - 1] * v[j + 1] * (1 - 1e-9)) return false;
    }
    return true;
  };
  const bool concave = logConcave(a) && logConcave(b);
  std::vector<double> la, lb;
  if (concave) {
    la.resize(a.size());
    lb.resize(b.size());
    for (std::size_t j = 0; j < a.size(); ++j) la[j] = std::log(a[j]);
    for (std::size_t j = 0; j < b.size(); ++j) lb[j] = std::log(b[j]);
  }
  auto direct = [&](std::size_t i) {
    const std::size_t jLo = i + 1 > b.size() ? i + 1 - b.size() : 0;
    const std::size_t jHi = std::min(i, a.size() - 1);
    if (!concave) {
      double sum = 0;
      for (std::size_t j = jLo; j <= jHi; ++j) sum += a[j] * b[i - j];
      return sum;
    }
    auto term = [&](std::size_t j) { return la[j] + lb[i - j]; };
    std::size_t lo = jLo, hi = jHi;  // the peak lies in [lo, hi]
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (term(mid) < term(mid + 1)) lo = mid + 1; else hi = mid;
    }
    // The terms themselves from the peak outward (a peak that underflows leaves 0).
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
    return sum;
  };
  if (first > last) {  // nothing trusted: the whole result directly
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = direct(i);
    return out;
  }
  for (std::size_t i = first; i < last; ++i)  // a valley between trusted outputs
    if (out[i] == 0) out[i] = direct(i);
  for (std::size_t i = first, zeros = 0; i-- > 0 && zeros < patience;) {
    CheckCancel();
    out[i] = direct(i);
    zeros = out[i] == 0 ? zeros + 1 : 0;
  }
  for (std::size_t i = last + 1, zeros = 0; i < out.size() && zeros < patience; ++i) {
    CheckCancel();
    out[i] = direct(i);
    zeros = out[i] == 0 ? zeros + 1 : 0;
  }
  return out;
}

// A lattice: every value is origin + i * step, with whole-numbered origin and step.
struct Lattice {
  double origin;
  std::int64_t step;
};

std::optional<Lattice> LatticeOf(const Distribution& d) {
  if (d.empty()) return std::nullopt;
  std::int64_t g = 0;
  for (double v : d.values) {
    if (v != std::floor(v) || std::fabs(v) > 1e15) return std::nullopt;
    g = std::gcd(g, static_cast<std::int64_t>(v - d.values.front()));
  }
  return Lattice{d.values.front(), g == 0 ? 1 : g};
}

std::vector<double> Dense(const Distribution& d, const Lattice& lattice) {
  const auto span = static_cast<std::size_t>((d.values.back() - lattice.origin) /
                                             static_cast<double>(lattice.step));
  std::vector<double> dense(span + 1, 0.0);
  for (std::size_t i = 0; i < d.size(); ++i)
    dense[static_cast<std::size_t>((d.values[i] - lattice.origin) /
                                   static_cast<double>(lattice.step))] = d.probs[i];
  return dense;
}

}  // namespace

double Distribution::Mass() const { return std::accumulate(probs.begin(), probs.end(), 0.0); }

double Distribution::Mean() const {
  if (size() == 1) return values[0];
  double sum = 0;
  for (std::size_t i = 0; i < size(); ++i) sum += values[i] * probs[i];
  return sum / Mass();
}

double Distribution::Variance() const {
  const double mean = Mean();
  double sum = 0;
  for (std::size_t i = 0; i < size(); ++i) sum += (values[i] - mean) * (values[i] - mean) * probs[i];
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
  if (a.size() == 1) return MapValues(b, [&](double v) { return v + a.values[0]; });
  if (b.size() == 1) return MapValues(a, [&](double v) { return v + b.values[0]; });
  const std::optional<Lattice> la = LatticeOf(a), lb = LatticeOf(b);
  if (la && lb) {
    const std::int64_t step = std::gcd(la->step, lb->step);
    const Lattice ka{la->origin, step}, kb{lb->origin, step};
    const double spanA = (a.values.back() - a.values.front()) / static_cast<double>(step);
    const double spanB = (b.values.back() - b.values.front()) / static_cast<double>(step);
    if (spanA + spanB < static_cast<double>(kMaxDenseSpan)) {
      const std::vector<double> out = Convolve(Dense(a, ka), Dense(b, kb));
      Distribution d;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == 0) continue;
        d.values.push_back(ka.origin + kb.origin +
                           static_cast<double>(i) * static_cast<double>(step));
        d.probs.push_back(out[i]);
      }
      return d;
    }
  }
  bool failed = false;
  return Combine(a, b, [](double x, double y) { return std::optional<double>(x + y); }, kMaxPairs,
                 failed);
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

Distribution Mix(const std::vector<Distribution>& parts) {
  std::vector<double> values, probs;
  for (const Distribution& part : parts) {
    values.insert(values.end(), part.values.begin(), part.values.end());
    probs.insert(probs.end(), part.probs.begin(), part.probs.end());
  }
  return Normalise(std::move(values), std::move(probs));
}

}  // namespace zorvane::odds
