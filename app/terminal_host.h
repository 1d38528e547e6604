// The host of the command line: message boxes become lines on standard error, the clock and the
// generator are the process's own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "evaluate/generator.h"
#include "evaluate/host.h"

namespace zorvane {

class TerminalHost final : public Host {
 public:
  // With a seed the generator starts from it and the clock reads a fixed 0, so that the reseed
  // of every Calc is the same on every run: the same seed and input give the same dice. Without
  // one the generator starts from std::random_device and the clock.
  explicit TerminalHost(std::optional<std::uint64_t> seed);

  // Called before a message is written, so that results buffered for standard output come out
  // ahead of the message that followed them.
  void SetBeforeMessage(std::function<void()> hook) { beforeMessage_ = std::move(hook); }

  // The text in UTF-8 with its carriage returns as line breaks, and one line end after it. The
  // title is not shown: a terminal has no caption.
  void ShowMessage(const Text& text, const Text& title) override;

  // Nothing to let through: no window. A break request from the terminal will be noticed here.
  void Yield() override {}

  double SecondsSinceMidnight() override;
  void Reseed(float timeOfDay) override { generator_.Mix(timeOfDay); }
  void DrawUniform(float* out, std::size_t n) override { generator_.Fill(out, n); }

 private:
  Generator generator_;
  bool fixedClock_;
  // The local time of day changes its offset from the system clock only at whole seconds, so
  // the broken-down local time is worked out once per second and not once per Calc.
  long long cachedSecond_ = -1;  // seconds since the epoch that cachedTimeOfDay_ belongs to
  double cachedTimeOfDay_ = 0;   // seconds since local midnight at the start of that second
  std::function<void()> beforeMessage_;
};

}  // namespace zorvane
