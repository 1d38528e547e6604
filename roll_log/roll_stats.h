// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Hot or cold: the results a die value gave in the log held against its exact odds.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "odds/distribution.h"
#include "roll_log/roll_log.h"

namespace zorvane::rolllog {

struct HotOrCold {
  enum class Method {
    None,    // no verdict: no rolls, or no exact odds (`why` says which)
    Exact,   // the tail of the exact distribution of the sum of the rolls
    Normal,  // the sum's distribution was too large: the normal approximation of its tail
  };
  std::string dieValue;                  // UTF-8
  std::size_t rolls = 0;                 // the records whose result is a number
  std::size_t notNumbers = 0;            // the records of the die value whose result is none
  std::map<double, std::size_t> counts;  // each result rolled, with how often
  double meanRolled = 0;
  odds::Distribution one;  // the exact odds of one roll; empty without odds
  double meanExpected = 0;
  Method method = Method::None;
  // The probability of a sum as far from the expected one as the rolled sum, on its side: as
  // low or lower when the mean rolled is below the expected one, as high or higher otherwise.
  double tail = 0;
  bool low = false;     // the mean rolled is below the expected one
  std::string verdict;  // plain words, UTF-8
  std::string why;      // Method::None: why there is no probability
};

// The records of `dieValue` (compared exactly with each record's die value) held against the
// exact odds of one roll of it as the roller now stands (the current state's die types and
// settings). Runs on the thread that owns the roller's state.
HotOrCold JudgeRolls(const std::string& dieValue, const std::vector<RollRecord>& records);

// Numbers as the verdict writes them: a mean with one decimal, a probability as a percentage.
std::string FormatMean(double mean);
std::string FormatPercent(double probability);

}  // namespace zorvane::rolllog
