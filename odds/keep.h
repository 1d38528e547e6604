// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Keeping the highest (or lowest) k values of a pool, by splitting its rolls at the k-th highest
// value.
#pragma once

#include <optional>
#include <vector>

#include "odds/distribution.h"

namespace zorvane::odds {

// `count` independent dice with face distribution `face`.
struct DiceKind {
  Distribution face;
  int count = 0;
};

// The sum of the k highest of the dice of every kind and the fixed values `constants`.
// Whole-numbered values only; nullopt when the work would be too large (about a second). Cost
// for one kind: for each face, the sums of up to k - 1 dice above it (about faces^2 k^2 / 2);
// for several, that times the states of k x k counts.
std::optional<Distribution> KeepHighest(const std::vector<DiceKind>& kinds,
                                        const std::vector<double>& constants, int k);
std::optional<Distribution> KeepLowest(const std::vector<DiceKind>& kinds,
                                       const std::vector<double>& constants, int k);

// The sum of the k highest of: n independent dice with face distribution `face`, and the
// fixed values `constants`. Whole-numbered values only; nullopt when the work would be too
// large. Cost: for each face, the sums of up to k - 1 dice above it (about faces^2 k^2 / 2).
std::optional<Distribution> KeepHighest(const Distribution& face, int n,
                                        const std::vector<double>& constants, int k);
// The sum of the k lowest.
std::optional<Distribution> KeepLowest(const Distribution& face, int n,
                                       const std::vector<double>& constants, int k);

}  // namespace zorvane::odds
