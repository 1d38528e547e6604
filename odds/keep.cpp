// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "odds/keep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace zorvane::odds {
namespace {

// Multiply-adds a keep computation may take (about a second).
constexpr double kMaxWork = 4.0e8;
// A multiply-add in long double against one in double.
constexpr double kWideCost = 5;

// The kept sums a pass computes, as indices from the least possible one (value - base): those
// in [from, to) of the whole range [0, span), which is the whole range or one end of it.
struct Window {
  std::size_t from = 0, to = 0, span = 0;
  static Window All(std::size_t span) { return {0, span, span}; }
  bool CutsLow() const { return to < span; }
  bool CutsHigh() const { return from > 0; }
};

// Trims partial sums to what can reach the window. `sums` holds the entries from `skip` on of
// sums whose entry i lands at the kept sum landing + i or above, and at most at span - 1 -
// (the entries above it): below `to` only the entries that land there are needed, and from
// `from` on only the last span - from (one farther from the top lands below `from`). Each
// entry of a sum of more dice depends only on entries of its parts at the same distance from
// their start (or their end), so trimming them gives the same numbers there.
template <class T>
void Trim(std::vector<T>& sums, std::size_t& skip, double landing, const Window& w) {
  if (w.CutsLow()) {
    const double keep = static_cast<double>(w.to) - landing - static_cast<double>(skip);
    if (keep <= 0) {
      sums.clear();
    } else if (static_cast<double>(sums.size()) > keep) {
      sums.resize(static_cast<std::size_t>(keep));
    }
  }
  if (w.CutsHigh() && sums.size() > w.span - w.from) {
    const std::size_t drop = sums.size() - (w.span - w.from);
    sums.erase(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(drop));
    skip += drop;
  }
}

// result[landing + i - w.from] += weight * sums[i], for the landings within the window.
template <class T>
void AddInto(std::vector<T>& result, const Window& w, double landing, const std::vector<T>& sums,
             T weight) {
  const auto at = static_cast<std::ptrdiff_t>(landing);
  const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(w.from) - at);
  const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(sums.size()),
                                                     static_cast<std::ptrdiff_t>(w.to) - at);
  T* to = result.data() + (at - static_cast<std::ptrdiff_t>(w.from));
  for (std::ptrdiff_t i = lo; i < hi; ++i) to[i] += weight * sums[static_cast<std::size_t>(i)];
}

// The sum of a dense distribution (index i: value base + i) and one more die whose values
// above the kept threshold are `cond` (dense, index j: value low + j). Where every such value
// is equally likely the sum over a window of `cond.size()` neighbours is taken by blocks of
// that length (a suffix of one block plus a prefix of the next), which adds only positive
// numbers: each output keeps its relative precision however small it is.
template <class T>
void AddDie(const std::vector<T>& in, const std::vector<T>& cond, bool uniform, std::vector<T>& out,
            std::vector<T>& scratch) {
  const std::size_t f = cond.size();
  out.assign(in.size() + f - 1, T(0));
  if (!uniform) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i] == 0) continue;
      for (std::size_t j = 0; j < f; ++j) out[i + j] += in[i] * cond[j];
    }
    return;
  }
  // padded[x] = in[x - (f - 1)]; out[i] = c * (padded[i] + ... + padded[i + f - 1]), where
  // the window is the suffix of i's block from i plus the prefix of the next block up to
  // i + f - 1. scratch: the padded input, then each block's suffix sums, then its prefix sums
  // (a block's two running sums are taken in one loop, so that neither waits on the other).
  const std::size_t length = in.size() + 2 * (f - 1);
  const std::size_t blocks = (length + f - 1) / f;
  const std::size_t full = blocks * f;
  scratch.assign(3 * full, T(0));
  T* padded = scratch.data();
  T* suffix = padded + full;
  T* prefix = suffix + full;
  std::copy(in.begin(), in.end(), padded + (f - 1));
  for (std::size_t start = 0; start < full; start += f) {
    T up = 0, down = 0;
    for (std::size_t j = 0; j < f; ++j) {
      prefix[start + j] = up += padded[start + j];
      suffix[start + f - 1 - j] = down += padded[start + f - 1 - j];
    }
  }
  const T c = cond[0];
  for (std::size_t start = 0; start < out.size(); start += f) {
    out[start] = c * suffix[start];
    const std::size_t end = std::min(out.size(), start + f);
    for (std::size_t i = start + 1; i < end; ++i) out[i] = c * (suffix[i] + prefix[i + f - 1]);
  }
}

// One more die into sums held from entry `skip` on: the first f - 1 sums of a slice that
// does not start at entry 0 lack the entries below it, and are dropped.
template <class T>
void AddDieTo(std::vector<T>& sums, std::size_t& skip, const std::vector<T>& cond, bool uniform,
              std::vector<T>& next, std::vector<T>& scratch) {
  AddDie(sums, cond, uniform, next, scratch);
  sums.swap(next);
  if (skip > 0) {
    const std::size_t drop = std::min(sums.size(), cond.size() - 1);
    sums.erase(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(drop));
    skip += cond.size() - 1;
  }
}

// The binomial probabilities of 0..m successes, each trial a success with weight `up` and a
// failure with weight `down` (the chances up / (up + down) and down / (up + down), given apart
// so that a chance of exactly 0 or 1 stays exact): from the most likely count outward by the
// ratio of neighbours, then divided by their sum, which keeps each to a few units in the last
// place (terms that underflow are 0).
template <class T = double>
std::vector<T> Binomial(int m, T up, T down) {
  std::vector<T> out(static_cast<std::size_t>(m) + 1, T(0));
  if (up <= 0 || down <= 0) {
    out[up <= 0 ? 0 : static_cast<std::size_t>(m)] = 1;
    return out;
  }
  const int mode = std::min(m, static_cast<int>(std::floor((m + 1) * (up / (up + down)))));
  const T odds = up / down;
  out[static_cast<std::size_t>(mode)] = 1;
  for (int j = mode; j < m && out[static_cast<std::size_t>(j)] > 0; ++j)
    out[static_cast<std::size_t>(j) + 1] =
        out[static_cast<std::size_t>(j)] * (m - j) / (j + 1.0) * odds;
  for (int j = mode; j > 0 && out[static_cast<std::size_t>(j)] > 0; --j)
    out[static_cast<std::size_t>(j) - 1] =
        out[static_cast<std::size_t>(j)] * j / (m - j + 1.0) / odds;
  T sum = 0;
  for (const T x : out) sum += x;
  for (T& x : out) x /= sum;
  return out;
}

}  // namespace

std::optional<Distribution> KeepHighest(const Distribution& face, int n,
                                        const std::vector<double>& constants, int k) {
  return KeepHighest(std::vector<DiceKind>{{face, n}}, constants, k);
}

namespace {

// The k-th highest value of a roll, t, splits the rolls: every value above t is kept (a of
// them from the dice, those of the constants above t), and k - a - (constants above t) values
// equal to t fill the rest. So the kept sum's distribution is, over every t and every a with
// fewer than k values above t,
//   P(a dice above t) * P(at least the missing values among the other n - a dice show t, given
//   that none is above) * (the sum of a dice conditioned above t), moved by the constants above
//   t and the rest of the kept values at t.
// The events for different (t, a) exclude each other, and every weight is a product of
// positive numbers.
// Cost: per t, the sums of 0..k-1 conditioned dice (each one pass over its span).
// The kept sum's probabilities in `T` for the indices of a window (value - base, from
// `from`); k below the count of values. A window of no span is the whole range. nullopt where
// the multiply-adds would pass `budget`.
template <class T>
struct DenseKept {
  double base = 0;
  std::size_t from = 0, span = 0;
  std::vector<T> probs;
  double work = 0;  // the multiply-adds it took
};
template <class T>
std::optional<DenseKept<T>> KeepDenseOfOneKind(const Distribution& face, int n,
                                               const std::vector<double>& constants, int k,
                                               Window w, double budget) {
  // Every distinct value, highest first, with its face probability and its constants.
  std::map<double, std::pair<double, int>, std::greater<>> levels;
  for (std::size_t i = 0; i < face.size(); ++i) levels[face.values[i]].first += face.probs[i];
  for (double c : constants) levels[c].second += 1;
  double lo = 0, hi = 0;
  bool first = true;
  for (const auto& [v, level] : levels) {
    if (v != std::floor(v) || std::fabs(v) > 1e9) return std::nullopt;
    lo = first ? v : std::min(lo, v);
    hi = first ? v : std::max(hi, v);
    first = false;
  }
  const double span = static_cast<double>(k) * (hi - lo) + 1;
  if (span > 1e7) return std::nullopt;
  const auto width = static_cast<std::size_t>(span);
  const double base = static_cast<double>(k) * lo;
  if (w.span == 0) w = Window::All(width);

  // The faces in ascending order, to take the part above each threshold.
  std::vector<std::pair<double, double>> faces;  // value, probability
  for (auto it = levels.rbegin(); it != levels.rend(); ++it)
    if (it->second.first > 0) faces.emplace_back(it->first, it->second.first);

  std::vector<T> result(w.to - w.from, T(0));
  // The chance of a die below each face, summed from the bottom (exactly 0 below the lowest).
  std::vector<T> belowOf(faces.size() + 1, T(0));
  {
    T sum = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      belowOf[i] = sum;
      sum += faces[i].second;
    }
    belowOf[faces.size()] = sum;
  }
  double work = 0;
  std::vector<T> sumAbove, next, scratch;
  int constantsAbove = 0;
  double constantSumAbove = 0;
  for (const auto& entry : levels) {
    // A named copy, not a binding: the lambdas below capture it.
    const double t = entry.first;
    const auto& level = entry.second;
    CheckCancel();
    const T p = level.first;
    const int cv = level.second;
    // The faces above t: faces[firstAbove..].
    const std::size_t firstAbove = static_cast<std::size_t>(
        std::upper_bound(faces.begin(), faces.end(), t,
                         [](double v, const auto& f) { return v < f.first; }) -
        faces.begin());
    const std::size_t atT = p > 0 ? firstAbove - 1 : firstAbove;
    const T r = belowOf[atT];
    T q = 0;
    for (std::size_t i = firstAbove; i < faces.size(); ++i) q += faces[i].second;
    // The die conditioned above t, dense from the lowest face above.
    std::vector<T> cond;
    bool uniform = true;
    double low = 0;
    if (firstAbove < faces.size()) {
      low = faces[firstAbove].first;
      cond.assign(static_cast<std::size_t>(faces.back().first - low) + 1, T(0));
      for (std::size_t i = firstAbove; i < faces.size(); ++i)
        cond[static_cast<std::size_t>(faces[i].first - low)] = faces[i].second / q;
      for (const T c : cond) uniform = uniform && c == cond[0];
    }
    const int maxA = std::min(n, k - 1 - constantsAbove);
    // Where the sums of a dice above t land, and where the highest of them does.
    auto landing = [&](int a) {
      return constantSumAbove + static_cast<double>(k - a - constantsAbove) * t +
             static_cast<double>(a) * low - base;
    };
    auto reaches = [&](int a) {
      const double top =
          landing(a) +
          static_cast<double>(a) * static_cast<double>(std::max<std::size_t>(cond.size(), 1) - 1);
      return landing(a) < static_cast<double>(w.to) && top >= static_cast<double>(w.from);
    };
    // Dice above t (against at or below t, p + r summed from the bottom).
    const std::vector<T> above = Binomial<T>(n, q, p + r);
    // The weight of each count a of dice above t whose sums reach the window; the sums are
    // built only as far as the last count with a weight the type holds.
    std::vector<T> weights(static_cast<std::size_t>(std::max(maxA + 1, 0)), T(0));
    int lastA = -1;
    for (int a = 0; a <= maxA; ++a) {
      if (above[static_cast<std::size_t>(a)] == 0 || (a > 0 && cond.empty()) || !reaches(a))
        continue;
      const int need = k - a - constantsAbove - cv;  // dice at t still to fill the k
      T fill = 1;
      if (need > 0) {
        if (need > n - a) continue;
        const std::vector<T> at = Binomial<T>(n - a, p, r);  // at t, given not above
        fill = 0;
        for (std::size_t b = at.size(); b-- > static_cast<std::size_t>(need);) fill += at[b];
      }
      weights[static_cast<std::size_t>(a)] = above[static_cast<std::size_t>(a)] * fill;
      if (weights[static_cast<std::size_t>(a)] > 0) lastA = a;
    }
    sumAbove.assign(1, T(1));  // a dice above t, by sum - a low, from entry `skip` on
    std::size_t skip = 0;
    for (int a = 0; a <= lastA; ++a) {
      if (a > 0) {
        Trim(sumAbove, skip, landing(a), w);  // the later counts land higher still
        if (sumAbove.empty()) break;
        work += static_cast<double>(sumAbove.size()) *
                (uniform ? 4.0 : static_cast<double>(cond.size()) + 1.0);
        if (work > budget) return std::nullopt;
        AddDieTo(sumAbove, skip, cond, uniform, next, scratch);
        Trim(sumAbove, skip, landing(a), w);
      }
      const T weight = weights[static_cast<std::size_t>(a)];
      if (weight == 0) continue;
      AddInto(result, w, landing(a) + static_cast<double>(skip), sumAbove, weight);
    }
    constantsAbove += cv;
    constantSumAbove += cv * t;
    if (constantsAbove >= k) break;  // every later threshold has k values above it
  }
  return DenseKept<T>{base, w.from, w.span, std::move(result), work};
}

// The least and greatest kept sums: the k highest of the dice all at their lowest (highest)
// face and the constants.
std::pair<double, double> KeptEnds(const std::vector<DiceKind>& kinds,
                                   const std::vector<double>& constants, int k) {
  auto kept = [&](bool highest) {
    std::vector<double> all(constants);
    for (const DiceKind& kind : kinds)
      if (!kind.face.empty())
        all.insert(all.end(), static_cast<std::size_t>(kind.count),
                   highest ? kind.face.values.back() : kind.face.values.front());
    const auto top = static_cast<std::ptrdiff_t>(std::min(all.size(), static_cast<std::size_t>(k)));
    std::partial_sort(all.begin(), all.begin() + top, all.end(), std::greater<>());
    double sum = 0;
    for (std::ptrdiff_t i = 0; i < top; ++i) sum += all[static_cast<std::size_t>(i)];
    return sum;
  };
  return {kept(false), kept(true)};
}

// The distribution of a dense keep computation in doubles. Where an end is missing, its
// probabilities fell below a double's range on the way: `wide` computes the kept sums of that
// end again in long double, whose range reaches far lower (about 1e-4951), and the outcomes
// below DBL_MIN are kept as logarithms. Every kept sum of a roll lies between the two ends, and
// the ends are the kept sums of the rolls of all lowest or all highest faces. An end is taken
// again from the first outcome of the double pass on that lies below DBL_MIN 2^64: below that
// some of an outcome's parts may have fallen out of a double's range, above it they weigh
// nothing. The wide pass takes only the part of the sums that reaches that end; both ends
// together run within a budget of their own, as large as the double pass's (a long double
// multiply-add counted as five), and where they would pass it, that end stops at the last
// outcome a double holds.
template <class Wide>
Distribution KeptDistribution(const DenseKept<double>& kept, std::pair<double, double> ends,
                              Wide wide) {
  const std::vector<double>& probs = kept.probs;
  const std::size_t span = probs.size();
  constexpr double kTrusted = std::numeric_limits<double>::min() * 0x1p64;
  std::size_t first = 0, last = span;  // the trusted outcomes: [first, last)
  while (first < span && probs[first] < kTrusted) ++first;
  while (last > first && probs[last - 1] < kTrusted) --last;
  const double lowEnd = ends.first - kept.base, highEnd = ends.second - kept.base;
  double budget = kMaxWork / kWideCost;
  // The wide pass over a window, nullopt where it is not needed or passes the budget.
  auto widened = [&](bool needed, std::size_t from, std::size_t to) {
    std::optional<DenseKept<long double>> out;
    if (!needed || budget <= 0) return out;
    out = wide(Window{from, to, span}, budget);
    if (out) budget -= out->work;
    return out;
  };
  const bool whole = first == last;
  const std::optional<DenseKept<long double>> low =
      widened(whole || static_cast<double>(first) > lowEnd, 0, whole ? span : first);
  const std::optional<DenseKept<long double>> high =
      widened(!whole && static_cast<double>(last) <= highEnd, last, span);
  Distribution d;
  std::vector<std::pair<double, double>> tiny;
  auto take = [&](std::size_t s, double p) {
    if (p < std::numeric_limits<double>::min()) return;
    d.values.push_back(kept.base + static_cast<double>(s));
    d.probs.push_back(p);
  };
  auto takeWide = [&](const DenseKept<long double>& part) {
    for (std::size_t i = 0; i < part.probs.size(); ++i) {
      const long double p = part.probs[i];
      const std::size_t s = part.from + i;
      if (p >= std::numeric_limits<double>::min()) {
        take(s, static_cast<double>(p));
      } else if (p >= std::numeric_limits<long double>::min()) {
        tiny.emplace_back(kept.base + static_cast<double>(s), static_cast<double>(std::log(p)));
      }
    }
  };
  if (low) {
    takeWide(*low);
  } else {
    for (std::size_t s = 0; s < first; ++s) take(s, probs[s]);
  }
  for (std::size_t s = first; s < last; ++s) take(s, probs[s]);
  if (high) {
    takeWide(*high);
  } else if (!(whole && low)) {
    for (std::size_t s = std::max(first, last); s < span; ++s) take(s, probs[s]);
  }
  SetTiny(d, std::move(tiny));
  return d;
}

std::optional<Distribution> KeepHighestOfOneKind(const Distribution& face, int n,
                                                 const std::vector<double>& constants, int k) {
  if (k <= 0 || n < 0) return std::nullopt;
  if (static_cast<std::size_t>(k) >= static_cast<std::size_t>(n) + constants.size()) {
    // Every value is kept.
    std::optional<Distribution> all = SumOf(face, static_cast<std::uint64_t>(n));
    if (!all) return all;
    double shift = 0;
    for (double c : constants) shift += c;
    return MapValues(*all, [&](double v) { return v + shift; });
  }
  const std::optional<DenseKept<double>> kept =
      KeepDenseOfOneKind<double>(face, n, constants, k, Window{}, kMaxWork);
  if (!kept) return std::nullopt;
  return KeptDistribution(
      *kept, KeptEnds({{face, n}}, constants, k), [&](const Window& w, double budget) {
        return KeepDenseOfOneKind<long double>(face, n, constants, k, w, budget);
      });
}

// What the keeps of several kinds read first: each kind's faces of nonzero chance in ascending
// order, every value the split can stand at (the faces and the constants, with how many
// constants have it), and the kept sums' range, k times the lowest value on. nullopt where a
// value is not a whole number within 1e9 or the kept sums would span more than 1e7 values.
struct KeptLevels {
  std::vector<std::vector<std::pair<double, double>>> ascending;  // per kind: value, probability
  std::map<double, int, std::greater<>> levels;
  double span = 0, base = 0;
};

std::optional<KeptLevels> ReadKeptLevels(const std::vector<DiceKind>& kinds,
                                         const std::vector<double>& constants, int k) {
  KeptLevels set;
  double lo = 0, hi = 0;
  bool first = true;
  auto note = [&](double v) {
    lo = first ? v : std::min(lo, v);
    hi = first ? v : std::max(hi, v);
    first = false;
    return v == std::floor(v) && std::fabs(v) <= 1e9;
  };
  for (const DiceKind& kind : kinds) {
    std::vector<std::pair<double, double>>& ascending = set.ascending.emplace_back();
    for (std::size_t i = 0; i < kind.face.size(); ++i) {
      if (kind.face.probs[i] <= 0) continue;
      if (!note(kind.face.values[i])) return std::nullopt;
      ascending.emplace_back(kind.face.values[i], kind.face.probs[i]);
      set.levels.emplace(kind.face.values[i], 0);
    }
  }
  for (double c : constants) {
    if (!note(c)) return std::nullopt;
    set.levels[c] += 1;
  }
  set.span = static_cast<double>(k) * (hi - lo) + 1;
  if (set.span > 1e7) return std::nullopt;
  set.base = static_cast<double>(k) * lo;
  return set;
}

// Several kinds of dice: the same split at the k-th highest value t, with the dice above t and
// at t counted kind by kind. The state after some kinds is (dice above t, dice at t, capped at
// the most that can be needed), each with the distribution of the sum of the dice above; a kind
// of n dice moves a state by a above and b at t with the multinomial weight
// P(a above) P(b at t | not above), and its a dice's sum convolved in.
template <class T>
std::optional<DenseKept<T>> KeepDenseOfKinds(const std::vector<DiceKind>& kinds,
                                             const std::vector<double>& constants, int k, Window w,
                                             double budget) {
  std::optional<KeptLevels> set = ReadKeptLevels(kinds, constants, k);
  if (!set) return std::nullopt;
  struct Faces {
    std::vector<std::pair<double, double>> ascending;  // value, probability
    std::vector<T> belowOf;  // the chance below each face, summed from the bottom
    int n;
  };
  std::vector<Faces> faces;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    Faces f{std::move(set->ascending[i]), {}, kinds[i].count};
    T sum = 0;
    for (const auto& [v, prob] : f.ascending) {
      f.belowOf.push_back(sum);
      sum += prob;
    }
    f.belowOf.push_back(sum);
    faces.push_back(std::move(f));
  }
  const std::map<double, int, std::greater<>>& levels = set->levels;
  const double span = set->span, base = set->base;
  if (w.span == 0) w = Window::All(static_cast<std::size_t>(span));
  std::vector<T> result(w.to - w.from, T(0));
  double work = 0;
  std::vector<T> next, scratch;
  int constantsAbove = 0;
  double constantSumAbove = 0;
  for (const auto& entry : levels) {
    // A named copy, not a binding: the lambdas below capture it.
    const double t = entry.first;
    const auto& cv = entry.second;
    CheckCancel();
    const int needed = k - constantsAbove;  // values still to keep, from the dice or at t
    const int maxA = needed - 1;
    const int capB = std::max(needed - cv, 0);  // dice at t needed at most (with none above)
    // The lowest value above t of any kind: the dense sums of A dice start at A * low.
    double low = 0;
    bool any = false;
    for (const Faces& f : faces)
      for (const auto& [v, prob] : f.ascending)
        if (v > t) {
          low = any ? std::min(low, v) : v;
          any = true;
        }
    // Where the sums of A dice above t, dense from A low, land at the least (later kinds add
    // dice above or none); below the window's end only what lands there is kept.
    auto landing = [&](int above) {
      return constantSumAbove + static_cast<double>(needed) * t +
             static_cast<double>(above) * (low - t) - base;
    };
    std::size_t noSkip = 0;  // the sums are trimmed at their end only
    auto trim = [&](std::vector<T>& sums, int above) {
      if (w.CutsLow()) Trim(sums, noSkip, landing(above), w);
    };
    const std::size_t stride = static_cast<std::size_t>(capB) + 1;
    // states[A * stride + B]: by the sum of the dice above, dense from A * low.
    std::vector<std::vector<T>> states(static_cast<std::size_t>(maxA + 1) * stride);
    auto state = [&](std::vector<std::vector<T>> & of, int above, int at) -> auto& {
      return of[static_cast<std::size_t>(above) * stride + static_cast<std::size_t>(at)];
    };
    states[0] = {T(1)};
    for (const Faces& f : faces) {
      const auto firstAbove = static_cast<std::size_t>(
          std::upper_bound(f.ascending.begin(), f.ascending.end(), t,
                           [](double v, const auto& face) { return v < face.first; }) -
          f.ascending.begin());
      const bool hasT = firstAbove > 0 && f.ascending[firstAbove - 1].first == t;
      const T p = hasT ? f.ascending[firstAbove - 1].second : 0.0;
      const T r = f.belowOf[hasT ? firstAbove - 1 : firstAbove];
      T q = 0;
      for (std::size_t i = firstAbove; i < f.ascending.size(); ++i) q += f.ascending[i].second;
      // This kind's die conditioned above t, dense from `low`, and its sums of a dice.
      std::vector<T> cond;
      bool uniform = true;
      if (firstAbove < f.ascending.size()) {
        cond.assign(static_cast<std::size_t>(f.ascending.back().first - low) + 1, T(0));
        for (std::size_t i = firstAbove; i < f.ascending.size(); ++i)
          cond[static_cast<std::size_t>(f.ascending[i].first - low)] = f.ascending[i].second / q;
        // The window sum needs the values from `low` on; a kind starting higher sums directly.
        for (const T c : cond) uniform = uniform && c == cond[0];
      }
      const int maxHere = std::min(f.n, maxA);
      std::vector<std::vector<T>> powers{{T(1)}};
      for (int a = 1; a <= maxHere && !cond.empty(); ++a) {
        const std::vector<T>* sums = &powers.back();
        std::vector<T> cut;  // the part of them that the sums of a dice need
        if (w.CutsLow()) {
          cut = *sums;
          trim(cut, a);
          sums = &cut;
        }
        if (sums->empty()) break;
        work += static_cast<double>(sums->size()) *
                (uniform ? 4.0 : static_cast<double>(cond.size()) + 1.0);
        if (work > budget) return std::nullopt;
        AddDie(*sums, cond, uniform, next, scratch);
        trim(next, a);
        powers.push_back(next);
      }
      const std::vector<T> aboveOf = Binomial<T>(f.n, q, p + r);
      std::vector<std::vector<T>> moved(states.size());
      for (int A = 0; A <= maxA; ++A)
        for (int B = 0; B <= capB; ++B) {
          const std::vector<T>& from = state(states, A, B);
          if (from.empty()) continue;
          const int lastA = std::min({maxHere, maxA - A, static_cast<int>(powers.size()) - 1});
          for (int a = 0; a <= lastA; ++a) {
            const T pa = aboveOf[static_cast<std::size_t>(a)];
            if (pa == 0) continue;
            const std::vector<T>& pw = powers[static_cast<std::size_t>(a)];
            if (pw.empty()) continue;
            work += static_cast<double>(from.size()) * static_cast<double>(pw.size());
            if (work > budget) return std::nullopt;
            std::vector<T> conv(from.size() + pw.size() - 1, T(0));
            for (std::size_t i = 0; i < from.size(); ++i) {
              if (from[i] == 0) continue;
              for (std::size_t j = 0; j < pw.size(); ++j) conv[i + j] += from[i] * pw[j];
            }
            trim(conv, A + a);
            if (conv.empty()) continue;
            // b dice at t, those beyond what can be needed counted as the cap.
            const std::vector<T> atOf = Binomial<T>(f.n - a, p, r);
            std::vector<T> byB(static_cast<std::size_t>(capB) + 1, T(0));
            for (std::size_t b = atOf.size(); b-- > 0;)
              byB[std::min<std::size_t>(static_cast<std::size_t>(capB - B), b)] += atOf[b];
            for (int b = 0; b + B <= capB; ++b) {
              const T weight = pa * byB[static_cast<std::size_t>(b)];
              if (weight == 0) continue;
              std::vector<T>& to = state(moved, A + a, B + b);
              if (to.size() < conv.size()) to.resize(conv.size(), T(0));
              for (std::size_t i = 0; i < conv.size(); ++i) to[i] += weight * conv[i];
            }
          }
        }
      states.swap(moved);
    }
    for (int A = 0; A <= maxA; ++A)
      for (int B = std::max(capB - A, 0); B <= capB; ++B) {
        const std::vector<T>& sums = state(states, A, B);
        if (sums.empty()) continue;
        AddInto(result, w, landing(A), sums, T(1));
      }
    constantsAbove += cv;
    constantSumAbove += cv * t;
    if (constantsAbove >= k) break;
  }
  return DenseKept<T>{base, w.from, w.span, std::move(result), work};
}

// Two kinds of dice: the same split at the k-th highest value t. The sum of the dice above t
// depends on the kinds' counts above, a1 and a2, alone, and the dice at t only weigh each
// (a1, a2): g(a1, a2) = P(a1 above) P(a2 above) P(b1 + b2 at t fill the rest | a1, a2). So
// the kept sums at t are, over a1,
//   (the sum of a1 dice of the first kind above t) * H(a1), H(a1) = sum over a2 of g(a1, a2)
//   (the sum of a2 dice of the second kind above t),
// one convolution for each a1 rather than one for each state of counts.
template <class T>
std::optional<DenseKept<T>> KeepDenseOfTwoKinds(const std::vector<DiceKind>& kinds,
                                                const std::vector<double>& constants, int k,
                                                Window w, double budget) {
  std::optional<KeptLevels> set = ReadKeptLevels(kinds, constants, k);
  if (!set) return std::nullopt;
  struct Kind {
    std::vector<std::pair<double, double>> ascending;  // value, probability
    int n;
  };
  std::vector<Kind> two;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    two.push_back(Kind{std::move(set->ascending[i]), kinds[i].count});
  const std::map<double, int, std::greater<>>& levels = set->levels;
  const double span = set->span, base = set->base;
  if (w.span == 0) w = Window::All(static_cast<std::size_t>(span));
  std::vector<T> result(w.to - w.from, T(0));
  double work = 0;
  std::vector<T> next, scratch;
  int constantsAbove = 0;
  double constantSumAbove = 0;
  for (const auto& [t, cv] : levels) {
    CheckCancel();
    const int needed = k - constantsAbove;  // values still to keep, from the dice or at t
    // Where a kept sum of the dice above t at 0 (every kept value at t) lands.
    const double shift = constantSumAbove + static_cast<double>(needed) * t - base;
    // Each kind at t: its chances above, at and below t; the sums of 0.. dice above t, each
    // from a (low - t) (the sum less a t) on, kept from what reaches the window on (the other
    // kind's sums add 0 or more); P(a above), and P(at least x at t | a above).
    struct AtT {
      std::vector<std::vector<T>> sums;
      std::vector<std::size_t> from;  // where sums[a] starts, counted from 0 = a t
      std::vector<T> above;
      std::vector<std::vector<T>> exactly, tail;  // [a][x]: P(x at t | a above), P(>= x)
    };
    std::array<AtT, 2> at;
    for (std::size_t i = 0; i < 2; ++i) {
      const Kind& f = two[i];
      T p = 0, q = 0, r = 0;
      for (const auto& [v, prob] : f.ascending) (v > t ? q : v == t ? p : r) += prob;
      std::vector<T> cond;
      double low = 0;
      bool uniform = true;
      for (const auto& [v, prob] : f.ascending)
        if (v > t) {
          if (cond.empty()) low = v;
          cond.resize(static_cast<std::size_t>(v - low) + 1, T(0));
          cond.back() = prob / q;
        }
      for (const T c : cond) uniform = uniform && c == cond[0];
      const int maxA = cond.empty() ? 0 : std::min(f.n, needed - 1);
      AtT& a = at[i];
      a.sums = {{T(1)}};
      a.from = {0};
      std::vector<T> sums{T(1)};
      std::size_t skip = 0;
      for (int j = 1; j <= maxA; ++j) {
        const double from = static_cast<double>(j) * (low - t);
        Trim(sums, skip, shift + from, w);
        if (sums.empty()) break;
        work += static_cast<double>(sums.size()) *
                (uniform ? 4.0 : static_cast<double>(cond.size()) + 1.0);
        if (work > budget) return std::nullopt;
        AddDieTo(sums, skip, cond, uniform, next, scratch);
        Trim(sums, skip, shift + from, w);
        a.sums.push_back(sums);
        a.from.push_back(static_cast<std::size_t>(from) + skip);
      }
      a.above = Binomial<T>(f.n, q, p + r);
      a.exactly.resize(static_cast<std::size_t>(maxA) + 1);
      a.tail.resize(static_cast<std::size_t>(maxA) + 1);
      for (int j = 0; j <= maxA; ++j) {
        std::vector<T>& b = a.exactly[static_cast<std::size_t>(j)];
        b = Binomial<T>(f.n - j, p, r);
        std::vector<T>& tail = a.tail[static_cast<std::size_t>(j)];
        tail.assign(b.size() + 1, T(0));
        for (std::size_t x = b.size(); x-- > 0;) tail[x] = tail[x + 1] + b[x];
      }
    }
    // P(exactly x, or at least x, of a kind at t, given j of it above).
    auto exactly = [&](const AtT& a, int j, int x) {
      const std::vector<T>& b = a.exactly[static_cast<std::size_t>(j)];
      return static_cast<std::size_t>(x) < b.size() ? b[static_cast<std::size_t>(x)] : T(0);
    };
    auto atLeast = [&](const AtT& a, int j, int x) {
      if (x <= 0) return T(1);
      const std::vector<T>& tail = a.tail[static_cast<std::size_t>(j)];
      return static_cast<std::size_t>(x) < tail.size() ? tail[static_cast<std::size_t>(x)] : T(0);
    };
    const int max1 = static_cast<int>(at[0].sums.size()) - 1;
    const int max2 = static_cast<int>(at[1].sums.size()) - 1;
    std::vector<T> h;  // from hFrom on
    for (int a1 = 0; a1 <= max1; ++a1) {
      const T p1 = at[0].above[static_cast<std::size_t>(a1)];
      if (p1 == 0) continue;
      h.clear();
      std::size_t hFrom = 0;
      for (int a2 = 0; a2 <= std::min(max2, needed - 1 - a1); ++a2) {
        const T p2 = at[1].above[static_cast<std::size_t>(a2)];
        if (p2 == 0) continue;
        // The dice at t of both kinds fill the rest: b1 + b2 >= m.
        const int m = needed - cv - a1 - a2;
        T fill = 1;
        if (m > 0) {  // b1 of the first kind and at least m - b1 of the second, or m of the first
          fill = atLeast(at[0], a1, m);
          for (int b1 = 0; b1 < m; ++b1) {
            const T e = exactly(at[0], a1, b1);
            if (e > 0) fill += e * atLeast(at[1], a2, m - b1);
          }
        }
        const T g = p1 * p2 * fill;
        if (g == 0) continue;
        const std::vector<T>& s2 = at[1].sums[static_cast<std::size_t>(a2)];
        if (s2.empty()) continue;
        // The sums' starts rise with a2: the first one taken starts h.
        if (h.empty()) hFrom = at[1].from[static_cast<std::size_t>(a2)];
        const std::size_t from = at[1].from[static_cast<std::size_t>(a2)] - hFrom;
        if (h.size() < from + s2.size()) h.resize(from + s2.size(), T(0));
        work += static_cast<double>(s2.size());
        for (std::size_t x = 0; x < s2.size(); ++x) h[from + x] += g * s2[x];
      }
      const std::vector<T>& s1 = at[0].sums[static_cast<std::size_t>(a1)];
      if (h.empty() || s1.empty()) continue;
      // s1[i] h[j] lands at offset + i + j; only the window's landings are taken.
      const auto offset = static_cast<std::ptrdiff_t>(
          shift + static_cast<double>(at[0].from[static_cast<std::size_t>(a1)] + hFrom));
      const auto lo = static_cast<std::ptrdiff_t>(w.from) - offset;
      const auto hi = static_cast<std::ptrdiff_t>(w.to) - offset;
      const auto hSize = static_cast<std::ptrdiff_t>(h.size());
      T* to = result.data() + (offset - static_cast<std::ptrdiff_t>(w.from));
      for (std::size_t i = 0; i < s1.size(); ++i) {
        const auto si = static_cast<std::ptrdiff_t>(i);
        const std::ptrdiff_t jLo = std::max<std::ptrdiff_t>(0, lo - si);
        const std::ptrdiff_t jHi = std::min(hSize, hi - si);
        if (jLo >= jHi) continue;
        work += static_cast<double>(jHi - jLo);
        if (s1[i] == 0) continue;
        for (std::ptrdiff_t j = jLo; j < jHi; ++j)
          to[si + j] += s1[i] * h[static_cast<std::size_t>(j)];
      }
      if (work > budget) return std::nullopt;
    }
    constantsAbove += cv;
    constantSumAbove += cv * t;
    if (constantsAbove >= k) break;
  }
  return DenseKept<T>{base, w.from, w.span, std::move(result), work};
}

std::optional<Distribution> KeepHighestOfTwoKinds(const std::vector<DiceKind>& kinds,
                                                  const std::vector<double>& constants, int k) {
  const std::optional<DenseKept<double>> kept =
      KeepDenseOfTwoKinds<double>(kinds, constants, k, Window{}, kMaxWork);
  if (!kept) return std::nullopt;
  return KeptDistribution(*kept, KeptEnds(kinds, constants, k),
                          [&](const Window& w, double budget) {
                            return KeepDenseOfTwoKinds<long double>(kinds, constants, k, w, budget);
                          });
}

}  // namespace

std::optional<Distribution> KeepHighest(const std::vector<DiceKind>& kinds,
                                        const std::vector<double>& constants, int k) {
  if (k <= 0) return std::nullopt;
  std::size_t values = constants.size();
  for (const DiceKind& kind : kinds) {
    if (kind.count < 0) return std::nullopt;
    values += static_cast<std::size_t>(kind.count);
  }
  if (kinds.size() == 1) return KeepHighestOfOneKind(kinds[0].face, kinds[0].count, constants, k);
  if (static_cast<std::size_t>(k) >= values) {  // every value is kept
    std::optional<Distribution> all = Distribution::Point(0);
    for (const DiceKind& kind : kinds) {
      std::optional<Distribution> part = SumOf(kind.face, static_cast<std::uint64_t>(kind.count));
      if (!part || !(all = Sum(*all, *part))) return std::nullopt;
    }
    double shift = 0;
    for (double c : constants) shift += c;
    return MapValues(*all, [&](double v) { return v + shift; });
  }
  if (kinds.size() == 2) return KeepHighestOfTwoKinds(kinds, constants, k);
  const std::optional<DenseKept<double>> kept =
      KeepDenseOfKinds<double>(kinds, constants, k, Window{}, kMaxWork);
  if (!kept) return std::nullopt;
  return KeptDistribution(*kept, KeptEnds(kinds, constants, k),
                          [&](const Window& w, double budget) {
                            return KeepDenseOfKinds<long double>(kinds, constants, k, w, budget);
                          });
}

std::optional<Distribution> KeepLowest(const std::vector<DiceKind>& kinds,
                                       const std::vector<double>& constants, int k) {
  std::vector<DiceKind> negated;
  for (const DiceKind& kind : kinds)
    negated.push_back({MapValues(kind.face, [](double v) { return -v; }), kind.count});
  std::vector<double> negConstants(constants.size());
  std::transform(constants.begin(), constants.end(), negConstants.begin(),
                 [](double v) { return -v; });
  std::optional<Distribution> high = KeepHighest(negated, negConstants, k);
  if (!high) return std::nullopt;
  return MapValues(*high, [](double v) { return v == 0 ? 0.0 : -v; });
}

std::optional<Distribution> KeepLowest(const Distribution& face, int n,
                                       const std::vector<double>& constants, int k) {
  return KeepLowest(std::vector<DiceKind>{{face, n}}, constants, k);
}

}  // namespace zorvane::odds
