// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "odds/odds.h"
#include "engine/state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>

#include "engine/settings.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "script/roll_request.h"
#include "script/script.h"
#include "script/state.h"

namespace zorvane::odds {
namespace {

// The main window as the odds see it: a die value box, a result label, nothing shown.
class QuietWindow final : public RollWindow {
 public:
  explicit QuietWindow(const Text& editorText) : editor_(editorText) {}
  const Text& DieValueText() override { return dieValue_; }
  void SetDieValueText(const Text& text) override { dieValue_ = text; }
  void AddDieValue(const Text&) override {}
  Text ScriptEditorText() override { return editor_; }
  bool WantsSentence() override { return false; }
  void ShowOutcome(const RollOutcome& outcome) override {
    result_.assign(outcome.caption);
    if (outcome.message) ShowMessage(result_);
  }

  Text Roll(const Text& dieValue) {
    dieValue_ = dieValue;
    RollDieValue(*this);
    return result_;
  }

 private:
  Text dieValue_, result_;
  const Text& editor_;
};

// A host with no one to talk to: message boxes are counted, never shown; the clock reads
// midnight. With a stop predicate, a roll under way breaks off at its next yield once the
// predicate holds, as after Esc: the break flag is the installed state's own.
class CountingHost final : public CloseBoxDialogs {
 public:
  explicit CountingHost(const std::function<bool()>* stop = nullptr) : stop_(stop) {}
  void ShowMessage(const Text& text, const Text&) override {
    if (messages++ == 0) firstMessage = text;
  }
  Text firstMessage;
  void Yield() override {
    if (stop_ && (*stop_)()) RunFlags().breakFlag = true;
  }
  double SecondsSinceMidnight() override { return 0; }
  int messages = 0;

 private:
  const std::function<bool()>* stop_;
};

// Feeds a recorded stream; counts what was drawn beyond it. Reseeding changes nothing.
class ReplayRandom final : public RandomSource {
 public:
  explicit ReplayRandom(const std::vector<std::int64_t>& steps) : steps_(steps) {}
  void Reseed(float) override {}
  void DrawUniform(float* out, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i) {
      if (next_ < steps_.size()) {
        out[i] = static_cast<float>(steps_[next_++]) * 0x1.0p-24f;
      } else {
        ++overrun;
        out[i] = 0;
      }
    }
  }
  bool AllDrawn() const { return next_ == steps_.size(); }
  std::uint64_t overrun = 0;

 private:
  const std::vector<std::int64_t>& steps_;
  std::size_t next_ = 0;
};

// Draws random steps, leaning on the lowest and highest faces (where explosions and wild dice
// act), and records them in `steps`, which it empties first (one buffer serves every check).
class RecordingStream final : public UniformStream {
 public:
  RecordingStream(Generator& generator, std::vector<std::int64_t>& record)
      : steps(record), generator_(&generator) {
    steps.clear();
  }
  // Every draw at step `k`.
  RecordingStream(std::int64_t k, std::vector<std::int64_t>& record) : steps(record), fixed_(k) {
    steps.clear();
  }
  std::int64_t Next() override {
    if (!generator_) {
      steps.push_back(fixed_);
      return fixed_;
    }
    const std::uint64_t r = generator_->Next();
    std::int64_t k;
    switch (r % 8) {
      case 0:
      case 1:
      case 2: k = kUniformSteps - 1; break;
      case 3: k = 0; break;
      default: k = static_cast<std::int64_t>((r >> 8) % static_cast<std::uint64_t>(kUniformSteps));
    }
    steps.push_back(k);
    return k;
  }
  std::vector<std::int64_t>& steps;

 private:
  Generator* generator_ = nullptr;
  std::int64_t fixed_ = 0;
};

// Puts a host and a random source in place and LongResults off for one scope (the trace is
// not needed and costs).
class RollerScope {
 public:
  RollerScope(Host& host, RandomSource& random)
      : previous_(&CurrentHost()), previousRandom_(&CurrentRandom()) {
    SetHost(&host);
    SetRandom(&random);
    longResults_ = CurrentSettings().LongResults;
    CurrentSettings().LongResults = 0;
  }
  ~RollerScope() {
    CurrentSettings().LongResults = longResults_;
    SetRandom(previousRandom_);
    SetHost(previous_);
  }
  RollerScope(const RollerScope&) = delete;
  RollerScope& operator=(const RollerScope&) = delete;

 private:
  Host* previous_;
  RandomSource* previousRandom_;
  int longResults_;
};

// Is a roll's result a number (all of it)?
bool GivesNumber(const Text& result) {
  std::size_t used = 0;
  try {
    ReadNumberPrefix(result, used);
  } catch (...) {
    return false;
  }
  return !result.empty() && used == result.size();
}

// How the model is checked against the real roller, which costs a few microseconds a roll.
// The odds are exact by the reading itself (see model.h); the check is a further one, against
// a slip in the reading's code, and is kept small beside the computation.
//
// A reading with a branch that only some rolls take (a comparison, a cap or limit, an
// explosion, a failure at 0, a constant kept on some rolls) is checked on kChecks random
// streams that lean on the lowest and highest faces (3 in 8 draws the highest, 1 in 8 the
// lowest: each end is met on some 40 and 12 of the rolls).
//
// A plain reading (dice, numbers, + - *, keeping among dice alone) has no such branch: a
// misread count, keep count, operator or grouping changes nearly every roll, and a misread
// draw order shows on the first roll as uniforms drawn differently. What remains is a face
// read wrongly, which random streams find only as often as that face comes up (one roll in
// twelve for a face of a d6, one in two hundred for an item of a 100-item list). So a plain
// reading is checked on sweeps, streams that draw every die at the same step, one step in
// each of as many equal slots of the uniform range as its dice have faces at most (kSweeps
// at most): every face of every die up to kSweeps faces is rolled by all dice at once, a die
// of fewer faces on one sweep or more for each face, as each of its faces spans at least one
// slot. Then come kPlainChecks random streams for mixed faces.
constexpr int kChecks = 100;
constexpr int kSweeps = 20;
constexpr int kPlainChecks = 20;
constexpr std::size_t kCheckBudget = 100000;  // uniforms drawn by the check at most

// Rolls the model and the real roller on the same streams: same value, same uniforms drawn.
// A roll the model takes for a failure must give no number; `failure` and `message` get what
// the first such roll showed.
bool Agrees(const Text& dieValue, const Model& model, Text& why, Text& failure, Text& message) {
  Generator generator(0xC0FFEE);
  const Text empty;
  QuietWindow window(empty);
  std::size_t spent = 0;
  const bool plain = model.root->Plain();
  const int sweeps =
      plain ? static_cast<int>(std::min<std::int64_t>(kSweeps, model.root->MostFaces())) : 0;
  const int checks = sweeps + (plain ? kPlainChecks : kChecks);
  std::vector<std::int64_t> steps;
  for (int i = 0; i < checks && spent < kCheckBudget; ++i) {
    RecordingStream stream = i < sweeps ? RecordingStream(FirstStepOfSlot(i, sweeps), steps)
                                        : RecordingStream(generator, steps);
    std::optional<double> predicted;
    {
      CountingHost quiet;  // the model's evaluations show no message
      RollerScope scope(quiet, CurrentRandom());
      predicted = SampleModel(model, stream);
    }
    spent += stream.steps.size() + 1;
    CountingHost host;
    ReplayRandom random(stream.steps);
    Text result;
    {
      RollerScope scope(host, random);
      result = window.Roll(dieValue);
    }
    const bool drawn = random.overrun == 0 && random.AllDrawn();
    const bool same = predicted ? drawn && host.messages == 0 && result == NumberText(*predicted)
                                : drawn && !GivesNumber(result);
    if (same && !predicted && failure.empty()) {
      failure = result;
      message = host.firstMessage;
    }
    if (!same) {
      why = u"a roll the exact engine reads differently (" + result + u" where it expected " +
            (predicted ? NumberText(*predicted) : u"a failure") + u")";
      return false;
    }
  }
  return true;
}

std::string Utf8Number(double v, int precision) { return GeneralText(v, precision); }

std::string ValueText(double v) { return ToUtf8(TraceNumberText(v)); }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A probability that may lie below a double's range: the double where it is one, else the
// natural logarithm of the probability (`value` 0).
struct Probability {
  double value = 0;
  double log = -std::numeric_limits<double>::infinity();
  Probability& operator+=(const Probability& other) {
    value += other.value;
    log = AddLogs(log, other.log);
    return *this;
  }
  // Its text with `precision` significant digits, times `scale` (100 for per cent).
  std::string Text(double scale, int precision) const {
    if (value > 0 || log == -std::numeric_limits<double>::infinity())
      return Utf8Number(value * scale, precision);
    const double decimal = (log + std::log(scale)) / std::log(10.0);
    double exponent = std::floor(decimal);
    std::string mantissa = Utf8Number(std::pow(10.0, decimal - exponent), precision);
    if (mantissa.rfind("10", 0) == 0) {  // rounded up to the next power of ten
      mantissa = "1";
      exponent += 1;
    }
    return mantissa + "e" + (exponent < 0 ? "-" : "+") +
           std::to_string(static_cast<long long>(std::fabs(exponent)));
  }
};

// One row of the odds: a value with its probability and what lies at or above and at or below
// it, the tiny outcomes among the others in the order of their values.
struct Row {
  double value;
  Probability p, atLeast, atMost;
};

// Summed from both ends, so that small tails keep their digits.
std::vector<Row> Rows(const Distribution& d) {
  std::vector<Row> rows;
  rows.reserve(d.size() + d.tiny.size());
  std::size_t i = 0, j = 0;
  while (i < d.size() || j < d.tiny.size()) {
    if (j == d.tiny.size() || (i < d.size() && d.values[i] < d.tiny[j].first)) {
      rows.push_back({d.values[i], {d.probs[i]}, {}, {}});
      ++i;
    } else {
      rows.push_back({d.tiny[j].first, {0, d.tiny[j].second}, {}, {}});
      ++j;
    }
  }
  Probability sum;
  for (Row& row : rows) row.atMost = sum += row.p;
  sum = {};
  for (std::size_t k = rows.size(); k-- > 0;) rows[k].atLeast = sum += rows[k].p;
  return rows;
}

// Rolls as RollMany does until `rolls` are counted or `stop` holds; a roll that `stop`
// broke off is not counted. Each roll counted is added to `rolled` too, when given. Returns
// true when all were rolled.
// Counts the uniforms drawn through it.
class CountingRandom final : public RandomSource {
 public:
  explicit CountingRandom(RandomSource& inner) : inner_(inner) {}
  void Reseed(float seed) override { inner_.Reseed(seed); }
  void DrawUniform(float* out, std::size_t n) override {
    drawn += n;
    inner_.DrawUniform(out, n);
  }
  std::uint64_t drawn = 0;

 private:
  RandomSource& inner_;
};

bool RollBlock(const Text& dieValue, const Text& editorText, std::uint64_t rolls,
               RandomSource& random, Tally& tally, const std::function<bool()>* stop,
               std::atomic<std::uint64_t>* rolled,
               const std::function<void(std::uint64_t)>* drew = nullptr) {
  CountingHost host(stop);
  CountingRandom counted(random);
  RollerScope scope(host, counted);
  QuietWindow window(editorText);
  for (std::uint64_t i = 0; i < rolls; ++i) {
    if (stop && (*stop)()) return false;
    const int messagesBefore = host.messages;
    counted.drawn = 0;
    const Text result = window.Roll(dieValue);
    if (drew) (*drew)(counted.drawn);
    if (stop && (*stop)()) return false;
    ++tally.rolls;
    if (rolled) rolled->fetch_add(1, std::memory_order_relaxed);
    if (!GivesNumber(result)) {
      ++tally.failed;  // a failure marker or a text result
      if (tally.firstFailure.empty()) tally.firstFailure = result;
      if (tally.firstMessage.empty() && host.messages > messagesBefore)
        tally.firstMessage = host.firstMessage;
    } else {
      std::size_t used = 0;
      ++tally.counts[ReadNumberPrefix(result, used)];
    }
  }
  return true;
}

// The largest 95% half-width of a probability estimated from `tally` (normal approximation).
double HalfWidth(const Tally& tally) {
  const double n = static_cast<double>(std::max<std::uint64_t>(tally.rolls, 1));
  double widest = 0;
  for (const auto& [v, count] : tally.counts) {
    const double p = static_cast<double>(count) / n;
    widest = std::max(widest, 1.96 * std::sqrt(p * (1 - p) / n));
  }
  return widest;
}

// The seed of block `block` of an estimate seeded with `seed`: both through the splitmix64
// finaliser, so that neighbouring seeds and neighbouring blocks give unrelated streams.
std::uint64_t BlockSeed(std::uint64_t seed, std::uint64_t block) {
  auto mix = [](std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  return mix(mix(seed) ^ block);
}

// Does rolling `dieValue` run the editor's script (as the roll request decides it)?
bool RunsEditorScript(const Text& dieValue) {
  const Text trimmed = Trim(dieValue);
  return FindLower(trimmed, u".die") != kNoPos || trimmed == kCurrentScriptName;
}

// Does the editor's script hold a file statement that opens a file? Tokenized in a scratch
// copy of `state`, as the roll would tokenize it.
bool OpensFile(const Text& editorText, const State& state) {
  State scratch(state);
  StateScope installed(scratch);
  CountingHost host;
  RollerScope scope(host, CurrentRandom());
  ScriptLines lines = SplitScriptText(editorText);
  Text error;
  TokenizeScript(lines, error);
  return std::any_of(lines.begin(), lines.end(),
                     [](const Text& line) { return !line.empty() && line[0] == kOpenFile; });
}

Odds OddsOf(const Tally& tally, const Text& dieValue, const Text& why) {
  Odds odds;
  odds.dieValue = dieValue;
  odds.method = Method::Estimated;
  odds.rolls = tally.rolls;
  odds.failedRolls = tally.failed;
  odds.why = why;
  odds.halfWidth = HalfWidth(tally);
  const double n = static_cast<double>(std::max<std::uint64_t>(tally.rolls, 1));
  for (const auto& [v, count] : tally.counts) {
    odds.outcomes.values.push_back(v);
    odds.outcomes.probs.push_back(static_cast<double>(count) / n);
  }
  odds.failureMessage = tally.firstMessage;
  if (tally.failed > 0)
    odds.failedAs = tally.firstFailure.empty() ? Text(u"an empty result") : tally.firstFailure;
  if (tally.counts.empty()) {
    // An empty result caption is still what the rolls showed; it is named, not left empty.
    odds.failure =
        tally.firstFailure.empty() && tally.failed > 0 ? u"an empty result" : tally.firstFailure;
  } else {
    odds.minimum = tally.counts.begin()->first;
    odds.maximum = tally.counts.rbegin()->first;
  }
  return odds;
}

}  // namespace

std::optional<ExactPlan> ExactPlan::Make(const Text& dieValue, Text& why) {
  std::optional<Model> model = ReadDieValue(dieValue, why);
  if (!model) return std::nullopt;
  ExactPlan plan;
  if (!Agrees(dieValue, *model, why, plan.failure_, plan.failureMessage_)) return std::nullopt;
  plan.dieValue_ = dieValue;
  plan.model_ = std::make_shared<Model>(std::move(*model));
  return plan;
}

std::optional<Odds> ExactPlan::Compute(const std::atomic<bool>* cancel, Text* why) const {
  ScopedCancel scope(cancel);
  // Parts the evaluator reads are computed by it, on this thread: a state of its own, whose
  // host shows nothing.
  State scratch;
  StateScope installed(scratch);
  CountingHost quiet;
  SetHost(&quiet);
  Odds odds;
  odds.dieValue = dieValue_;
  try {
    std::optional<Distribution> d = model_->root->Exact(odds.beyond);
    if (!d || d->empty()) {
      if (why) *why = u"an exact computation too large";
      return std::nullopt;
    }
    // A check roll that failed beside the model's failure is a share of failing rolls, which
    // the computation must have too.
    if (d->failed == 0 && !failure_.empty()) {
      if (why) *why = u"rolls that fail, which the exact computation does not count";
      return std::nullopt;
    }
    if (d->failed > 0) {
      if (failure_.empty()) {
        if (why) *why = u"rolls that fail, none of which the check against the roller met";
        return std::nullopt;
      }
      odds.failed = d->failed;
      odds.failedAs = failure_;
      odds.failureMessage = failureMessage_;
    }
    odds.outcomes = std::move(*d);
    odds.outcomes.failed = 0;
  } catch (const Cancelled&) {
    return std::nullopt;
  }
  // The tails of a large distribution underflow or fall below the rounding of the transforms;
  // the die value's ends are still what its rolls can give.
  odds.minimum = odds.outcomes.values.front();
  odds.maximum = odds.outcomes.values.back();
  if (!odds.outcomes.tiny.empty()) {
    odds.minimum = std::min(odds.minimum, odds.outcomes.tiny.front().first);
    odds.maximum = std::max(odds.maximum, odds.outcomes.tiny.back().first);
  }
  // Where the model cannot tell an end (explosions), the listed outcomes lack those whose
  // probability a double does not hold: the summary then says "lowest listed", not "minimum".
  if (const std::optional<double> least = model_->root->Least()) {
    odds.minimum = std::min(odds.minimum, *least);
    odds.minimumKnown = true;
  }
  if (const std::optional<double> greatest = model_->root->Greatest()) {
    odds.maximum = std::max(odds.maximum, *greatest);
    odds.maximumKnown = true;
  }
  return odds;
}

void Tally::Merge(const Tally& other) {
  for (const auto& [v, n] : other.counts) counts[v] += n;
  rolls += other.rolls;
  failed += other.failed;
  if (firstFailure.empty()) firstFailure = other.firstFailure;
  if (firstMessage.empty()) firstMessage = other.firstMessage;
}

double Odds::FailedShare() const {
  if (method == Method::Exact) return failed;
  if (rolls == 0) return 0;
  return static_cast<double>(failedRolls) / static_cast<double>(rolls);
}

bool Failed(const Odds& odds) { return !odds.refused.empty() || !odds.failure.empty(); }

void RollMany(const Text& dieValue, const Text& editorText, std::uint64_t rolls,
              RandomSource& random, Tally& tally) {
  RollBlock(dieValue, editorText, rolls, random, tally, nullptr, nullptr);
}

unsigned DefaultWorkers() { return std::max(1u, std::thread::hardware_concurrency()); }

// What the workers share. Blocks are handed out in order; a finished block waits until every
// block before it is counted, and the stop rule is checked after each block counted, so the
// blocks an estimate is made of depend on the seed and the limits alone.
struct Estimator::Shared {
  Shared(std::uint64_t s, EstimateLimits l, const State& caller)
      : seed(s), limits(l), snapshot(Snapshot(caller)) {}

  // What a roll reads of the caller's state; what belongs to the caller's window and to a
  // roll it may be making stays behind.
  static State Snapshot(const State& caller) {
    State state(caller);
    state.host = nullptr;
    state.random = nullptr;
    state.runFlags = {};
    state.rolling = false;
    state.rollTexts = {};
    state.dicePlan = {};
    state.dieValueList.Clear();
    state.writeStep = {};
    return state;
  }

  const std::uint64_t seed;
  const EstimateLimits limits;
  // The most uniforms one roll has drawn so far; 0 until the first roll is done, which the
  // workers but the first wait for, so that a huge roll is never started on every core.
  std::atomic<std::uint64_t> largestRoll{0};
  std::atomic<bool> firstRollDone{false};
  // Workers that may roll: as many as the draw budget allows for rolls of the largest size.
  unsigned Allowed(unsigned count) const {
    const std::uint64_t largest = std::max<std::uint64_t>(largestRoll.load(), 1);
    const std::uint64_t fit = std::max<std::uint64_t>(limits.drawBudget / largest, 1);
    return static_cast<unsigned>(std::min<std::uint64_t>(count, fit));
  }
  const std::function<void(std::uint64_t)> drew = [this](std::uint64_t n) {
    std::uint64_t seen = largestRoll.load();
    while (n > seen && !largestRoll.compare_exchange_weak(seen, n)) {
    }
    // Read before written: after the first roll, workers' rolls share the line only to read.
    if (!firstRollDone.load(std::memory_order_relaxed)) firstRollDone.store(true);
  };
  unsigned workerCount = 0;
  std::atomic<unsigned> active{0}, peakActive{0};  // workers rolling a block
  const State snapshot;
  const std::chrono::steady_clock::time_point deadline =
      std::chrono::steady_clock::now() + limits.time;
  std::atomic<bool> stop{false};  // cancelled, complete or out of time
  std::atomic<std::uint64_t> nextBlock{0};
  std::atomic<std::uint64_t> rolled{0};  // rolls made, counted in the estimate or not yet
  // Stops the rolling: set, or the time limit has passed.
  const std::function<bool()> stopped = [this] {
    if (stop.load(std::memory_order_relaxed)) return true;
    if (std::chrono::steady_clock::now() < deadline) return false;
    stop = true;
    return true;
  };

  mutable std::mutex mutex;  // guards the rest
  Tally counted;             // the blocks before nextToCount, or all rolled once stopped early
  std::uint64_t nextToCount = 0;
  std::map<std::uint64_t, Tally> waiting;  // finished blocks behind an unfinished one
  bool complete = false;                   // the stop rule held: counted is the estimate
  unsigned running = 0;
  bool done = false;

  // Counts a block. A block cut short (by Cancel or the time limit) and everything waiting
  // is counted as it comes once the estimate cannot be complete any more.
  void Finish(std::uint64_t block, Tally tally, bool whole) {
    std::lock_guard lock(mutex);
    if (complete) return;
    if (!whole) {
      counted.Merge(tally);
      return;
    }
    waiting.emplace(block, std::move(tally));
    for (auto next = waiting.begin(); next != waiting.end() && next->first == nextToCount;
         next = waiting.erase(next)) {
      counted.Merge(next->second);
      ++nextToCount;
      if (counted.rolls >= limits.rolls && HalfWidth(counted) <= limits.halfWidth) {
        complete = true;
        stop = true;
        waiting.clear();
        return;
      }
    }
  }
  void Leave() {
    std::lock_guard lock(mutex);
    if (--running > 0) return;
    if (!complete)
      for (const auto& [block, tally] : waiting) counted.Merge(tally);
    waiting.clear();
    done = true;
  }
};

Estimator::Estimator(Text dieValue, Text editorText, Text why, std::uint64_t seed,
                     EstimateLimits limits)
    : dieValue_(std::move(dieValue)),
      editorText_(std::move(editorText)),
      why_(std::move(why)),
      shared_(std::make_unique<Shared>(seed, limits, CurrentState())) {
  if (RunsEditorScript(dieValue_) && OpensFile(editorText_, shared_->snapshot)) {
    refused_ = u"the script opens a file, which an estimate would write on every roll";
    shared_->done = true;
    return;
  }
  if (limits.block == 0) shared_->stop = true;
  const unsigned count = limits.workers > 0 ? limits.workers : DefaultWorkers();
  shared_->running = count;
  shared_->workerCount = count;
  workers_.reserve(count);
  for (unsigned i = 0; i < count; ++i) workers_.emplace_back(&Estimator::Work, this, i);
}

Estimator::~Estimator() { Cancel(); }

void Estimator::Work(unsigned index) {
  Shared& shared = *shared_;
  if (index > 0)
    while (!shared.firstRollDone.load() && !shared.stopped())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  while (!shared.stopped()) {
    // A worker beyond what the budget allows for the largest roll seen leaves; those before
    // it roll on, so the blocks are still handed out in order.
    if (index >= shared.Allowed(shared.workerCount)) break;
    const std::uint64_t block = shared.nextBlock.fetch_add(1);
    State state(shared.snapshot);
    StateScope installed(state);
    // The block's dice depend on its seed alone: reseeds are ignored.
    GeneratorSource random(BlockSeed(shared.seed, block), Reseeding::Ignore);
    Tally tally;
    const unsigned now = ++shared.active;
    for (unsigned peak = shared.peakActive.load();
         now > peak && !shared.peakActive.compare_exchange_weak(peak, now);) {
    }
    const bool whole = RollBlock(dieValue_, editorText_, shared.limits.block, random, tally,
                                 &shared.stopped, &shared.rolled, &shared.drew);
    --shared.active;
    shared.Finish(block, std::move(tally), whole);
  }
  shared.Leave();
}

void Estimator::Cancel() {
  shared_->stop = true;
  Wait();
}

void Estimator::Wait() {
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
}

unsigned Estimator::PeakWorkers() const { return shared_->peakActive.load(); }

std::uint64_t Estimator::Rolled() const { return shared_->rolled.load(std::memory_order_relaxed); }

bool Estimator::Done() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done;
}

Odds Estimator::Result() const {
  Odds odds;
  {
    std::lock_guard lock(shared_->mutex);
    odds = OddsOf(shared_->counted, dieValue_, why_);
  }
  odds.refused = refused_;
  // An estimate that ends (by its time limit or a cancel) before any roll has finished, as a
  // script that never ends does, is no estimate.
  if (refused_.empty() && odds.rolls == 0 && Done())
    odds.refused = u"no roll finished within the estimate's time limit";
  if (!odds.refused.empty()) odds.failure.clear();
  return odds;
}

Odds ComputeOdds(const Text& dieValue, const Text& editorText, std::uint64_t seed,
                 EstimateLimits limits) {
  return ComputeOdds(
      dieValue, editorText, [seed] { return seed; }, limits);
}

Odds ComputeOdds(const Text& dieValue, const Text& editorText,
                 const std::function<std::uint64_t()>& seed, EstimateLimits limits) {
  Text why;
  if (std::optional<ExactPlan> plan = ExactPlan::Make(dieValue, why)) {
    if (std::optional<Odds> exact = plan->Compute(nullptr, &why)) return *exact;
  }
  Estimator estimator(dieValue, editorText, why, seed(), limits);
  estimator.Wait();
  return estimator.Result();
}

std::string BoundsText(const Odds& odds) {
  const bool exact = odds.method == Method::Exact;
  return (odds.minimumKnown ? "minimum "
          : exact           ? "lowest listed "
                            : "lowest rolled ") +
         ValueText(odds.minimum) + ", " +
         (odds.maximumKnown ? "maximum "
          : exact           ? "highest listed "
                            : "highest rolled ") +
         ValueText(odds.maximum);
}

std::string MethodText(const Odds& odds) {
  if (odds.method == Method::Exact) return "exact";
  if (odds.outcomes.size() == 1 && odds.failedRolls == 0)
    return "estimated from " + std::to_string(odds.rolls) + " rolls, every one " +
           ValueText(odds.outcomes.values[0]);
  return "estimated from " + std::to_string(odds.rolls) + " rolls (95% interval within \xC2\xB1" +
         Utf8Number(odds.halfWidth * 100, 2) + " percentage points)";
}

std::string FormatTable(const Odds& odds) {
  const Distribution& d = odds.outcomes;
  std::string out = ToUtf8(odds.dieValue) + "\n";
  // Four columns, each right-aligned in 14 characters (a longer field takes the room it needs).
  auto column = [&out](const std::string& field, char end) {
    if (field.size() < 14) out.append(14 - field.size(), ' ');
    out += field;
    out += end;
  };
  column("value", ' ');
  column("probability %", ' ');
  column("at least %", ' ');
  column("at most %", '\n');
  const std::vector<Row> rows = Rows(d);
  out.reserve(out.size() + rows.size() * 60 + 512);  // the rows and the lines below them
  for (const Row& row : rows) {
    column(ValueText(row.value), ' ');
    column(row.p.Text(100, 9), ' ');
    column(row.atLeast.Text(100, 9), ' ');
    column(row.atMost.Text(100, 9), '\n');
  }
  if (!d.empty()) {
    out += "mean " + Utf8Number(d.Mean(), 9) + ", standard deviation " +
           Utf8Number(StandardDeviation(d), 9) + ", " + BoundsText(odds) + "\n";
  }
  out += MethodText(odds) + "\n";
  if (odds.method == Method::Exact && odds.beyond > 0)
    out += "mass beyond the re-roll bound, not shown: " + Utf8Number(odds.beyond, 3) + "\n";
  if (const std::string failed = FailedText(odds); !failed.empty()) out += failed + "\n";
  if (odds.method == Method::Estimated && !odds.why.empty())
    out += "not exact: " + ToUtf8(odds.why) + "\n";
  return out;
}

std::string FailedText(const Odds& odds) {
  if (odds.method == Method::Exact && odds.failed > 0)
    return "rolls that give no number (" + ToUtf8(odds.failedAs) +
           "): " + Utf8Number(odds.failed * 100, 9) + "%, not in the probabilities above";
  if (odds.method == Method::Estimated && odds.failedRolls > 0)
    return std::to_string(odds.failedRolls) + " rolls gave no number (" +
           Utf8Number(odds.FailedShare() * 100, 9) + "%, not in the probabilities above)";
  return {};
}

namespace {

// A CSV field: quoted where it holds a comma, a quote or a line break.
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string FormatCsv(const Odds& odds, bool header) {
  const Distribution& d = odds.outcomes;
  const bool exact = odds.method == Method::Exact;
  std::string out = header ? "value,probability,at_least,at_most,die_value,method,interval\n" : "";
  const std::string tail = "," + CsvField(ToUtf8(odds.dieValue)) + "," +
                           (exact ? "exact," : "estimated," + Utf8Number(odds.halfWidth, 3)) + "\n";
  if (!odds.refused.empty())
    return out + CsvField("not estimated: " + ToUtf8(odds.refused)) + ",1,,," +
           CsvField(ToUtf8(odds.dieValue)) + ",estimated,\n";
  for (const Row& row : Rows(d))
    out += ValueText(row.value) + "," + row.p.Text(1, 12) + "," + row.atLeast.Text(1, 12) + "," +
           row.atMost.Text(1, 12) + tail;
  if (odds.FailedShare() > 0)
    out += CsvField(ToUtf8(odds.failedAs)) + "," + Utf8Number(odds.FailedShare(), 12) + ",," + tail;
  if (exact && odds.beyond > 0)
    out += "beyond_reroll_bound," + Utf8Number(odds.beyond, 3) + ",," + tail;
  return out;
}

std::string FormatOdds(const Odds& odds, const std::string& format, bool header) {
  if (format == "csv") return FormatCsv(odds, header);
  if (format == "json") return FormatJson(odds);
  if (!odds.refused.empty()) return "not estimated: " + ToUtf8(odds.refused) + "\n";
  if (!odds.failure.empty()) return ToUtf8(odds.failure) + "\n";  // as the roll shows it
  return FormatTable(odds);
}

std::string FormatJson(const Odds& odds) {
  const Distribution& d = odds.outcomes;
  const bool exact = odds.method == Method::Exact;
  std::string out = "{\"die_value\":" + JsonString(ToUtf8(odds.dieValue));
  if (Failed(odds)) {
    const bool refused = !odds.refused.empty();
    const std::string message = refused ? ToUtf8(odds.refused)
                                : !odds.failureMessage.empty()
                                    ? ToUtf8(odds.failureMessage)
                                    : "every roll gives " + ToUtf8(odds.failure);
    return out + ",\"failure\":" + JsonString(refused ? "not estimated" : ToUtf8(odds.failure)) +
           ",\"message\":" + JsonString(message) + "}\n";
  }
  out += std::string(",\"method\":\"") + (exact ? "exact" : "estimated") + "\"";
  if (!exact) {
    out += ",\"rolls\":" + std::to_string(odds.rolls) +
           ",\"interval\":" + Utf8Number(odds.halfWidth, 3);
  }
  if (odds.FailedShare() > 0) {
    out += ",\"failed\":" + Utf8Number(odds.FailedShare(), 12) +
           ",\"failure\":" + JsonString(ToUtf8(odds.failedAs));
    if (!odds.failureMessage.empty())
      out += ",\"message\":" + JsonString(ToUtf8(odds.failureMessage));
  }
  if (exact && odds.beyond > 0) out += ",\"beyond\":" + Utf8Number(odds.beyond, 3);
  if (!d.empty()) {
    out += ",\"mean\":" + Utf8Number(d.Mean(), 15) +
           ",\"sd\":" + Utf8Number(StandardDeviation(d), 15) +
           ",\"min\":" + (odds.minimumKnown ? Utf8Number(odds.minimum, 15) : "null") +
           ",\"max\":" + (odds.maximumKnown ? Utf8Number(odds.maximum, 15) : "null");
    // An end not known: the lowest or highest value listed (estimated: rolled) beside it.
    const std::string seen = exact ? "listed" : "rolled";
    if (!odds.minimumKnown) out += ",\"lowest_" + seen + "\":" + Utf8Number(odds.minimum, 15);
    if (!odds.maximumKnown) out += ",\"highest_" + seen + "\":" + Utf8Number(odds.maximum, 15);
  }
  out += ",\"outcomes\":[";
  bool firstRow = true;
  for (const Row& row : Rows(d)) {
    if (!firstRow) out += ",";
    firstRow = false;
    out +=
        "{\"value\":" + Utf8Number(row.value, 15) + ",\"probability\":" + row.p.Text(1, 12) + "}";
  }
  return out + "]}\n";
}

namespace {

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactTens = [] {
  std::array<double, 23> tens{};
  double p = 1;
  for (double& x : tens) {
    x = p;
    p *= 10;
  }
  return tens;
}();

// The general form of `digits` (exactly `precision` of them, the first not 0) times
// 10^(exponent - precision + 1), as printf's %g writes it: fixed where -4 <= exponent <
// precision, else with an exponent of at least two digits; trailing zeros and a bare point
// left out.
std::string GeneralOfDigits(std::uint64_t digits, int exponent, int precision) {
  char text[24];
  int used = precision;
  for (int i = precision; i-- > 0; digits /= 10) text[i] = static_cast<char>('0' + digits % 10);
  while (used > 1 && text[used - 1] == '0') --used;  // the trailing zeros of the fraction
  // The text is put together in `out` (at most 12 digits, a point, 22 zeros and an exponent)
  // and made a string once.
  char out[48];
  char* end = out;
  auto put = [&end](const char* from, int n) {
    std::memcpy(end, from, static_cast<std::size_t>(n));
    end += n;
  };
  auto zeros = [&end](int n) {
    std::memset(end, '0', static_cast<std::size_t>(n));
    end += n;
  };
  if (exponent >= -4 && exponent < precision) {
    if (exponent >= 0) {
      put(text, std::min(used, exponent + 1));
      zeros(std::max(0, exponent + 1 - used));
      if (used > exponent + 1) {
        *end++ = '.';
        put(text + exponent + 1, used - exponent - 1);
      }
    } else {
      put("0.", 2);
      zeros(-exponent - 1);
      put(text, used);
    }
    return std::string(out, end);
  }
  *end++ = text[0];
  if (used > 1) {
    *end++ = '.';
    put(text + 1, used - 1);
  }
  put(exponent < 0 ? "e-" : "e+", 2);
  const int magnitude = std::abs(exponent);
  if (magnitude >= 100) *end++ = static_cast<char>('0' + magnitude / 100);
  *end++ = static_cast<char>('0' + magnitude / 10 % 10);
  *end++ = static_cast<char>('0' + magnitude % 10);
  return std::string(out, end);
}

}  // namespace

std::string GeneralText(double v, int precision) {
  // Where v times a power of ten that a double holds exactly is not near a half between two
  // whole numbers, that one product (rounding error below 2^-53 of it, some 1e-7 at 9 digits)
  // rounds as v itself does; otherwise, and for values far from 1, the exact conversion.
  if (v > 0 && std::isfinite(v) && precision >= 1 && precision <= 12) {
    int exponent = static_cast<int>(std::floor(std::log10(v)));
    const int shift = precision - 1 - exponent;
    if (std::abs(shift) < static_cast<int>(kExactTens.size())) {
      const double scaled = shift >= 0 ? v * kExactTens[static_cast<std::size_t>(shift)]
                                       : v / kExactTens[static_cast<std::size_t>(-shift)];
      const double whole = std::floor(scaled);
      const double fraction = scaled - whole;
      const double low = kExactTens[static_cast<std::size_t>(precision - 1)];
      const double high = kExactTens[static_cast<std::size_t>(precision)];
      const double margin = std::max(1e-6, 8 * high * std::numeric_limits<double>::epsilon());
      if (std::fabs(fraction - 0.5) > margin && whole >= low && whole < high) {
        auto digits = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
        if (static_cast<double>(digits) == high) {  // rounded up to the next power of ten
          digits = static_cast<std::uint64_t>(low);
          ++exponent;
        }
        return GeneralOfDigits(digits, exponent, precision);
      }
    }
  }
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace zorvane::odds
