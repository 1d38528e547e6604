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
// A multiply-add in long double against one in double, and the double pass before it.
constexpr double kWideCost = 5;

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
// The kept sum's probabilities in `T`, dense from `base`; k below the count of values.
template <class T>
struct DenseKept {
  double base = 0;
  std::vector<T> probs;
  double work = 0;  // the multiply-adds it took
};
template <class T>
std::optional<DenseKept<T>> KeepDenseOfOneKind(const Distribution& face, int n,
                                               const std::vector<double>& constants, int k) {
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

  // The faces in ascending order, to take the part above each threshold.
  std::vector<std::pair<double, double>> faces;  // value, probability
  for (auto it = levels.rbegin(); it != levels.rend(); ++it)
    if (it->second.first > 0) faces.emplace_back(it->first, it->second.first);

  std::vector<T> result(width, T(0));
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
  for (const auto& [t, level] : levels) {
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
    // Dice above t (against at or below t, p + r summed from the bottom).
    const std::vector<T> above = Binomial<T>(n, q, p + r);
    // The weight of each count a of dice above t; the sums are built only as far as the
    // last count with a weight a double holds.
    std::vector<T> weights(static_cast<std::size_t>(std::max(maxA + 1, 0)), T(0));
    int lastA = -1;
    for (int a = 0; a <= maxA; ++a) {
      if (above[static_cast<std::size_t>(a)] == 0 || (a > 0 && cond.empty())) continue;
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
    sumAbove.assign(1, T(1));  // a dice above t, by sum - a low
    for (int a = 0; a <= lastA; ++a) {
      if (a > 0) {
        work += static_cast<double>(sumAbove.size()) *
                (uniform ? 4.0 : static_cast<double>(cond.size()) + 1.0);
        if (work > kMaxWork) return std::nullopt;
        AddDie(sumAbove, cond, uniform, next, scratch);
        sumAbove.swap(next);
      }
      const T w = weights[static_cast<std::size_t>(a)];
      if (w == 0) continue;
      const double fixed = constantSumAbove + static_cast<double>(k - a - constantsAbove) * t +
                           static_cast<double>(a) * low;
      const auto offset = static_cast<std::ptrdiff_t>(fixed - base);
      T* to = result.data() + offset;
      for (std::size_t s = 0; s < sumAbove.size(); ++s) to[s] += w * sumAbove[s];
    }
    constantsAbove += cv;
    constantSumAbove += cv * t;
    if (constantsAbove >= k) break;  // every later threshold has k values above it
  }
  return DenseKept<T>{base, std::move(result), work};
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
// probability fell below a double's range on the way: `wide` computes the sums again in long
// double, whose range reaches far lower (about 1e-4951), and the outcomes below DBL_MIN are
// kept as logarithms. Every kept sum of a roll lies between the two ends, and the ends are the
// kept sums of the rolls of all lowest or all highest faces. The long double pass costs about
// five times the double one; it is left out (the ends then stop at the last outcome a double
// holds, subnormal ones among them) where the two would take beyond the budget.
template <class Wide>
Distribution KeptDistribution(const DenseKept<double>& kept, std::pair<double, double> ends,
                              Wide wide) {
  auto outcomes = [&](bool subnormal) {
    Distribution d;
    for (std::size_t s = 0; s < kept.probs.size(); ++s)
      if (kept.probs[s] >= std::numeric_limits<double>::min() || (subnormal && kept.probs[s] > 0)) {
        d.values.push_back(kept.base + static_cast<double>(s));
        d.probs.push_back(kept.probs[s]);
      }
    return d;
  };
  Distribution d = outcomes(false);
  if (d.empty()) return outcomes(true);
  if (d.values.front() <= ends.first && d.values.back() >= ends.second) return d;
  if (kept.work * kWideCost > kMaxWork) return outcomes(true);
  const std::optional<DenseKept<long double>> widened = wide();
  if (!widened) return outcomes(true);
  std::vector<std::pair<double, double>> tiny;
  for (std::size_t s = 0; s < widened->probs.size(); ++s) {
    const long double p = widened->probs[s];
    if (p > 0 && p < std::numeric_limits<double>::min())
      tiny.emplace_back(widened->base + static_cast<double>(s), static_cast<double>(std::log(p)));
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
  const std::optional<DenseKept<double>> kept = KeepDenseOfOneKind<double>(face, n, constants, k);
  if (!kept) return std::nullopt;
  return KeptDistribution(*kept, KeptEnds({{face, n}}, constants, k),
                          [&] { return KeepDenseOfOneKind<long double>(face, n, constants, k); });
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
std::optional<Distribution> KeepHighestOfKinds(const std::vector<DiceKind>& kinds,
                                               const std::vector<double>& constants, int k) {
  std::optional<KeptLevels> set = ReadKeptLevels(kinds, constants, k);
  if (!set) return std::nullopt;
  struct Faces {
    std::vector<std::pair<double, double>> ascending;  // value, probability
    std::vector<double> belowOf;  // the chance below each face, summed from the bottom
    int n;
  };
  std::vector<Faces> faces;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    Faces f{std::move(set->ascending[i]), {}, kinds[i].count};
    double sum = 0;
    for (const auto& [v, prob] : f.ascending) {
      f.belowOf.push_back(sum);
      sum += prob;
    }
    f.belowOf.push_back(sum);
    faces.push_back(std::move(f));
  }
  const std::map<double, int, std::greater<>>& levels = set->levels;
  const double span = set->span, base = set->base;
  std::vector<double> result(static_cast<std::size_t>(span), 0.0);
  double work = 0;
  std::vector<double> next, scratch;
  int constantsAbove = 0;
  double constantSumAbove = 0;
  for (const auto& [t, cv] : levels) {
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
    const std::size_t stride = static_cast<std::size_t>(capB) + 1;
    // states[A * stride + B]: by the sum of the dice above, dense from A * low.
    std::vector<std::vector<double>> states(static_cast<std::size_t>(maxA + 1) * stride);
    auto state = [&](std::vector<std::vector<double>> & of, int above, int at) -> auto& {
      return of[static_cast<std::size_t>(above) * stride + static_cast<std::size_t>(at)];
    };
    states[0] = {1.0};
    for (const Faces& f : faces) {
      const auto firstAbove = static_cast<std::size_t>(
          std::upper_bound(f.ascending.begin(), f.ascending.end(), t,
                           [](double v, const auto& face) { return v < face.first; }) -
          f.ascending.begin());
      const bool hasT = firstAbove > 0 && f.ascending[firstAbove - 1].first == t;
      const double p = hasT ? f.ascending[firstAbove - 1].second : 0.0;
      const double r = f.belowOf[hasT ? firstAbove - 1 : firstAbove];
      double q = 0;
      for (std::size_t i = firstAbove; i < f.ascending.size(); ++i) q += f.ascending[i].second;
      // This kind's die conditioned above t, dense from `low`, and its sums of a dice.
      std::vector<double> cond;
      bool uniform = true;
      if (firstAbove < f.ascending.size()) {
        cond.assign(static_cast<std::size_t>(f.ascending.back().first - low) + 1, 0.0);
        for (std::size_t i = firstAbove; i < f.ascending.size(); ++i)
          cond[static_cast<std::size_t>(f.ascending[i].first - low)] = f.ascending[i].second / q;
        // The window sum needs the values from `low` on; a kind starting higher sums directly.
        for (const double c : cond) uniform = uniform && c == cond[0];
      }
      const int maxHere = std::min(f.n, maxA);
      std::vector<std::vector<double>> powers{{1.0}};
      for (int a = 1; a <= maxHere && !cond.empty(); ++a) {
        work += static_cast<double>(powers.back().size()) *
                (uniform ? 4.0 : static_cast<double>(cond.size()) + 1.0);
        if (work > kMaxWork) return std::nullopt;
        AddDie(powers.back(), cond, uniform, next, scratch);
        powers.push_back(next);
      }
      const std::vector<double> aboveOf = Binomial(f.n, q, p + r);
      std::vector<std::vector<double>> moved(states.size());
      for (int A = 0; A <= maxA; ++A)
        for (int B = 0; B <= capB; ++B) {
          const std::vector<double>& from = state(states, A, B);
          if (from.empty()) continue;
          const int lastA = std::min({maxHere, maxA - A, static_cast<int>(powers.size()) - 1});
          for (int a = 0; a <= lastA; ++a) {
            const double pa = aboveOf[static_cast<std::size_t>(a)];
            if (pa == 0) continue;
            const std::vector<double>& pw = powers[static_cast<std::size_t>(a)];
            work += static_cast<double>(from.size()) * static_cast<double>(pw.size());
            if (work > kMaxWork) return std::nullopt;
            std::vector<double> conv(from.size() + pw.size() - 1, 0.0);
            for (std::size_t i = 0; i < from.size(); ++i) {
              if (from[i] == 0) continue;
              for (std::size_t j = 0; j < pw.size(); ++j) conv[i + j] += from[i] * pw[j];
            }
            // b dice at t, those beyond what can be needed counted as the cap.
            const std::vector<double> atOf = Binomial(f.n - a, p, r);
            std::vector<double> byB(static_cast<std::size_t>(capB) + 1, 0.0);
            for (std::size_t b = atOf.size(); b-- > 0;)
              byB[std::min<std::size_t>(static_cast<std::size_t>(capB - B), b)] += atOf[b];
            for (int b = 0; b + B <= capB; ++b) {
              const double w = pa * byB[static_cast<std::size_t>(b)];
              if (w == 0) continue;
              std::vector<double>& to = state(moved, A + a, B + b);
              if (to.size() < conv.size()) to.resize(conv.size(), 0.0);
              for (std::size_t i = 0; i < conv.size(); ++i) to[i] += w * conv[i];
            }
          }
        }
      states.swap(moved);
    }
    for (int A = 0; A <= maxA; ++A)
      for (int B = std::max(capB - A, 0); B <= capB; ++B) {
        const std::vector<double>& sums = state(states, A, B);
        if (sums.empty()) continue;
        const double fixed =
            constantSumAbove + static_cast<double>(needed - A) * t + static_cast<double>(A) * low;
        double* to = result.data() + static_cast<std::ptrdiff_t>(fixed - base);
        for (std::size_t i = 0; i < sums.size(); ++i) to[i] += sums[i];
      }
    constantsAbove += cv;
    constantSumAbove += cv * t;
    if (constantsAbove >= k) break;
  }
  Distribution d;
  for (std::size_t s = 0; s < result.size(); ++s)
    if (result[s] > 0) {
      d.values.push_back(base + static_cast<double>(s));
      d.probs.push_back(result[s]);
    }
  return d;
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
                                                const std::vector<double>& constants, int k) {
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
  std::vector<T> result(static_cast<std::size_t>(span), T(0));
  double work = 0;
  std::vector<T> next, scratch;
  int constantsAbove = 0;
  double constantSumAbove = 0;
  for (const auto& [t, cv] : levels) {
    CheckCancel();
    const int needed = k - constantsAbove;  // values still to keep, from the dice or at t
    // Each kind at t: its chances above, at and below t; the sums of 0.. dice above t, each
    // dense from a (low - t) (the sum less a t); P(a above), and P(at least x at t | a above).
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
      for (int j = 1; j <= maxA; ++j) {
        work += static_cast<double>(a.sums.back().size()) *
                (uniform ? 4.0 : static_cast<double>(cond.size()) + 1.0);
        if (work > kMaxWork) return std::nullopt;
        AddDie(a.sums.back(), cond, uniform, next, scratch);
        a.sums.push_back(next);
        a.from.push_back(static_cast<std::size_t>(j * (low - t)));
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
    const double shift = constantSumAbove + static_cast<double>(needed) * t - base;
    std::vector<T> h;
    for (int a1 = 0; a1 <= max1; ++a1) {
      const T p1 = at[0].above[static_cast<std::size_t>(a1)];
      if (p1 == 0) continue;
      h.clear();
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
        const std::size_t from = at[1].from[static_cast<std::size_t>(a2)];
        if (h.size() < from + s2.size()) h.resize(from + s2.size(), T(0));
        work += static_cast<double>(s2.size());
        for (std::size_t x = 0; x < s2.size(); ++x) h[from + x] += g * s2[x];
      }
      if (h.empty()) continue;
      const std::vector<T>& s1 = at[0].sums[static_cast<std::size_t>(a1)];
      work += static_cast<double>(s1.size()) * static_cast<double>(h.size());
      if (work > kMaxWork) return std::nullopt;
      const double offset = shift + static_cast<double>(at[0].from[static_cast<std::size_t>(a1)]);
      T* to = result.data() + static_cast<std::ptrdiff_t>(offset);
      for (std::size_t i = 0; i < s1.size(); ++i) {
        if (s1[i] == 0) continue;
        for (std::size_t j = 0; j < h.size(); ++j) to[i + j] += s1[i] * h[j];
      }
    }
    constantsAbove += cv;
    constantSumAbove += cv * t;
    if (constantsAbove >= k) break;
  }
  return DenseKept<T>{base, std::move(result), work};
}

std::optional<Distribution> KeepHighestOfTwoKinds(const std::vector<DiceKind>& kinds,
                                                  const std::vector<double>& constants, int k) {
  const std::optional<DenseKept<double>> kept = KeepDenseOfTwoKinds<double>(kinds, constants, k);
  if (!kept) return std::nullopt;
  return KeptDistribution(*kept, KeptEnds(kinds, constants, k),
                          [&] { return KeepDenseOfTwoKinds<long double>(kinds, constants, k); });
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
  return KeepHighestOfKinds(kinds, constants, k);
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
