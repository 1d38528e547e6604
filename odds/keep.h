// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Keeping the highest (or lowest) k values of a pool by dynamic programming over the faces.
#pragma once

#include <optional>
#include <vector>

#include "odds/distribution.h"

namespace zorvane::odds {

// The sum of the k highest of: n independent dice with face distribution `face`, and the
// fixed values `constants`. Whole-numbered values only; nullopt when the work would be too
// large. Cost: faces x n x n x (range of the kept sum).
std::optional<Distribution> KeepHighest(const Distribution& face, int n,
                                        const std::vector<double>& constants, int k);
// The sum of the k lowest.
std::optional<Distribution> KeepLowest(const Distribution& face, int n,
                                       const std::vector<double>& constants, int k);

}  // namespace zorvane::odds
