// Odds: the distribution of a die value, exact where the die value is read with certainty,
// estimated by rolling the real roller otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "evaluate/random.h"
#include "evaluate/text.h"
#include "odds/distribution.h"
#include "odds/model.h"

namespace zorvane::odds {

enum class Method { Exact, Estimated };

struct Odds {
  Text dieValue;
  Method method = Method::Exact;
  Distribution outcomes;       // probabilities of all rolls; failed rolls are not outcomes
  double minimum = 0, maximum = 0;  // the least and greatest value the die value gives
                                    // (estimated: that its rolls gave); 0 without outcomes
  double beyond = 0;           // exact: mass beyond the re-roll bounds, not in `outcomes`
  std::uint64_t rolls = 0;     // estimated: rolls made
  std::uint64_t failedRolls = 0;  // estimated: rolls that gave a failure marker
  double halfWidth = 0;        // estimated: the largest 95% half-width of a probability
  Text why;                    // estimated: what the exact engine does not cover
  Text failure;                // estimated, no roll a number: what the first roll showed
};

// The plan for exact odds: the die value read and checked against the real roller. Made on
// the thread that owns the roller's state; Compute then needs none of it and may run on any
// thread.
class ExactPlan {
 public:
  // nullopt, with the reason in `why`, when the die value is not covered or the check found
  // the model and the roller to disagree.
  static std::optional<ExactPlan> Make(const Text& dieValue, Text& why);
  // nullopt when the computation is too large or `cancel` was set.
  std::optional<Odds> Compute(const std::atomic<bool>* cancel = nullptr) const;

 private:
  Text dieValue_;
  std::shared_ptr<Model> model_;
};

// Rolls the real roller, one state at a time: the seam for spreading estimates over threads,
// each with a roller state of its own, once the roller's state is one object.
struct Tally {
  std::map<double, std::uint64_t> counts;
  std::uint64_t rolls = 0;
  std::uint64_t failed = 0;
  Text firstFailure;  // the result of the first roll that gave no number
  void Merge(const Tally& other);
};

// Rolls `dieValue` `rolls` times as the Roll button does (with `editorText` as the script
// editor's text), drawing from `random`, and counts each result into `tally`. Runs on the
// thread that owns the roller's state; the host, the random source and LongResults are
// restored afterwards.
void RollMany(const Text& dieValue, const Text& editorText, std::uint64_t rolls,
              RandomSource& random, Tally& tally);

struct EstimateLimits {
  std::uint64_t rolls = 100000;     // at least this many
  double halfWidth = 0.005;         // then until every 95% half-width is within this
  std::chrono::milliseconds time{10000};  // or until this much time has passed
  std::uint64_t batch = 5000;
};

// Estimates step by step, so a window can roll between its events.
class Estimator {
 public:
  Estimator(Text dieValue, Text editorText, Text why, std::uint64_t seed, EstimateLimits limits);
  // Rolls one batch; returns true when the estimate is done.
  bool Step();
  Odds Result() const;

 private:
  Text dieValue_, editorText_, why_;
  GeneratorSource random_;
  EstimateLimits limits_;
  Tally tally_;
  std::chrono::steady_clock::time_point start_;
};

// Exact when the plan holds, estimated otherwise.
Odds ComputeOdds(const Text& dieValue, const Text& editorText, std::uint64_t seed,
                 EstimateLimits limits = {});

// The outputs of zorvane-roll --odds (UTF-8): a table, CSV, or one JSON object.
std::string FormatTable(const Odds& odds);
std::string FormatCsv(const Odds& odds);
std::string FormatJson(const Odds& odds);
// One of the three by name: "table", "csv" or "json"; a die value none of whose rolls gave a
// number gives what its rolls showed (a failure marker), in every format.
std::string FormatOdds(const Odds& odds, const std::string& format);
// "exact", or "estimated from N rolls (95% interval within ±X percentage points)".
std::string MethodText(const Odds& odds);

}  // namespace zorvane::odds
