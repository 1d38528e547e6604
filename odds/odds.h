// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Odds: the distribution of a die value, exact where the die value is read with certainty,
// estimated by rolling the real roller otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "evaluate/random.h"
#include "evaluate/text.h"
#include "odds/distribution.h"
#include "odds/model.h"

namespace zorvane::odds {

enum class Method { Exact, Estimated };

struct Odds {
  Text dieValue;
  Method method = Method::Exact;
  Distribution outcomes;            // probabilities of all rolls; failed rolls are not outcomes
  double minimum = 0, maximum = 0;  // the least and greatest value the die value gives where
                                    // `minimumKnown`/`maximumKnown`, else the lowest and highest
                                    // listed (estimated: that its rolls gave); 0 without outcomes
  bool minimumKnown = false, maximumKnown = false;  // the ends are the die value's own
  double beyond = 0;              // exact: mass beyond the re-roll bounds, not in `outcomes`
  double failed = 0;              // exact: the share of rolls that give no number
  Text failedAs;                  // what rolls that give no number show (the first seen), where
                                  // others give a number
  std::uint64_t rolls = 0;        // estimated: rolls made
  std::uint64_t failedRolls = 0;  // estimated: rolls that gave a failure marker
  double halfWidth = 0;           // estimated: the largest 95% half-width of a probability
  Text why;                       // estimated: what the exact engine does not cover
  Text failure;                   // estimated, no roll a number: what the first roll showed
  Text failureMessage;            // estimated: the first message a failing roll showed, if any
  Text refused;                   // not rolled at all, or no roll finished: why
  // The share of rolls that give no number (estimated: of the rolls made).
  double FailedShare() const;
};

// The plan for exact odds: the die value read and checked against the real roller. Made on
// the thread that owns the roller's state; Compute then needs none of it and may run on any
// thread.
class ExactPlan {
 public:
  // nullopt, with the reason in `why`, when the die value is not covered or the check found
  // the model and the roller to disagree.
  static std::optional<ExactPlan> Make(const Text& dieValue, Text& why);
  // nullopt when the computation is too large, `cancel` was set, or some rolls fail but the
  // check saw none of them fail (so what they show is not known); `why` then says which.
  std::optional<Odds> Compute(const std::atomic<bool>* cancel = nullptr, Text* why = nullptr) const;

 private:
  Text dieValue_;
  Text failure_, failureMessage_;  // what the check's first failing roll showed
  std::shared_ptr<Model> model_;
};

// What rolls of the real roller gave: each number with its count, and the rolls that gave none.
struct Tally {
  std::map<double, std::uint64_t> counts;
  std::uint64_t rolls = 0;
  std::uint64_t failed = 0;
  Text firstFailure;  // the result of the first roll that gave no number
  Text firstMessage;  // the first message box a failing roll showed
  void Merge(const Tally& other);
};

// Rolls `dieValue` `rolls` times as the Roll button does (with `editorText` as the script
// editor's text), drawing from `random`, and counts each result into `tally`. Runs on the
// thread that owns the roller's state; the host, the random source and LongResults are
// restored afterwards.
void RollMany(const Text& dieValue, const Text& editorText, std::uint64_t rolls,
              RandomSource& random, Tally& tally);

struct EstimateLimits {
  std::uint64_t rolls = 100000;           // at least this many
  double halfWidth = 0.005;               // then until every 95% half-width is within this
  std::chrono::milliseconds time{10000};  // or until this much time has passed
  // Rolls are made in blocks of this many, each from its own seed and its own copy of the
  // caller's roller state, and counted in block order: the same seed gives the same estimate
  // on any number of workers (unless the time limit ends it).
  std::uint64_t block = 1000;
  unsigned workers = 0;  // threads rolling; 0: one per core
  // The uniforms that all workers' rolls under way may draw together: a roll's memory grows
  // with its dice (some 25 bytes a die for a dice function's pool), so rolls that draw many of
  // them run on fewer workers, at least one: 2^22 uniforms keep the estimate near 100 MB.
  std::uint64_t drawBudget = std::uint64_t{1} << 22;
};

// The threads an estimate rolls on by default: one per core, at least one.
unsigned DefaultWorkers();

// An estimate rolling in worker threads from the moment it is made. Each worker owns a roller
// state copied from the one installed on the making thread (settings, die tables, ...) and a
// host of its own that shows nothing; the making thread's state is not touched afterwards.
//
// A die value that runs the editor's script is not rolled when the script opens a file: the
// file statements write real files, and an estimate would write them on every roll. The
// result then says so in `refused`.
class Estimator {
 public:
  Estimator(Text dieValue, Text editorText, Text why, std::uint64_t seed, EstimateLimits limits);
  ~Estimator();  // cancels and waits for the workers
  Estimator(const Estimator&) = delete;
  Estimator& operator=(const Estimator&) = delete;

  // Stops the workers soon (within the roll each is making: a script or a dice loop stops at
  // its next yield) and waits for them; the result keeps what was counted.
  void Cancel();
  // Returns once the estimate is done (the stop rule held, the time limit passed or Cancel).
  void Wait();
  bool Done() const;
  // Rolls made so far, also those of blocks not yet in the result: the estimate's progress.
  std::uint64_t Rolled() const;
  // The most workers that rolled at the same time.
  unsigned PeakWorkers() const;
  // The estimate from the blocks counted so far; the final one once Done.
  Odds Result() const;

 private:
  struct Shared;
  void Work(unsigned index);

  Text dieValue_, editorText_, why_, refused_;
  std::unique_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

// Exact when the plan holds, estimated otherwise.
Odds ComputeOdds(const Text& dieValue, const Text& editorText, std::uint64_t seed,
                 EstimateLimits limits = {});
// The same, with the estimate's seed asked of `seed` only where an estimate is made: an exact
// answer takes none.
Odds ComputeOdds(const Text& dieValue, const Text& editorText,
                 const std::function<std::uint64_t()>& seed, EstimateLimits limits = {});

// The outputs of zorvane-roll --odds (UTF-8): a table, CSV, or one JSON object.
//
// CSV: the columns value, probability, at_least, at_most, then die_value, method (exact or
// estimated) and interval (an estimate's largest 95% half-width, as a probability; empty when
// exact), with the header only where `header` is true, so that several die values make one
// table. The share of rolls that fail is a row whose value is what they show (a failure
// marker), the mass beyond a re-roll bound a row whose value is "beyond_reroll_bound"; neither
// has at_least or at_most.
//
// JSON: one object. One that failed as a whole has "failure" (the marker, or "not estimated")
// and "message" instead of the odds.
std::string FormatTable(const Odds& odds);
std::string FormatCsv(const Odds& odds, bool header = true);
std::string FormatJson(const Odds& odds);
// One of the three by name: "table", "csv" or "json". A die value none of whose rolls gave a
// number gives what its rolls showed (a failure marker) in the table, a row of it in CSV and a
// failure object in JSON.
std::string FormatOdds(const Odds& odds, const std::string& format, bool header = true);
// True where the odds are no answer: no roll gave a number, or none was made.
bool Failed(const Odds& odds);
// The summary's ends: "minimum 2, maximum 12", or "lowest listed 1589" / "highest rolled 17"
// where the die value's own end is not known.
std::string BoundsText(const Odds& odds);
// "exact", or "estimated from N rolls (95% interval within ±X percentage points)".
std::string MethodText(const Odds& odds);
// `v` with `precision` significant digits (1 to 17), as std::to_chars writes it in the general
// format: "16.6666667", "1.40129846e-45", "100".
std::string GeneralText(double v, int precision);
// The share of rolls that give no number, as the table says it: "rolls that give no number
// (<marker>): X%, not in the probabilities above" (exact) or "N rolls gave no number (X%, not in
// the probabilities above)" (estimated); empty where every roll gives a number.
std::string FailedText(const Odds& odds);

}  // namespace zorvane::odds
