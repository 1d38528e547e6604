// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "evaluate/host.h"

#include <ctime>

#include "evaluate/state.h"

namespace zorvane {
double QuietHost::SecondsSinceMidnight() { return ClockSecondsSinceMidnight(); }

double ClockSecondsSinceMidnight() {
  // The local time of day changes its offset from the system clock only at whole seconds, so
  // the broken-down local time is worked out once per second and not at every reseed.
  // The coarse clock (a few milliseconds) is read: it costs a fraction of the fine one, and
  // every Calc reads it.
  ClockCache& cache = CurrentEvaluateState().clock;
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const long long epochSecond = now.tv_sec;
  if (epochSecond != cache.second) {
    const std::time_t t = now.tv_sec;
    std::tm local{};
    localtime_r(&t, &local);
    cache.second = epochSecond;
    cache.timeOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  }
  return cache.timeOfDay + static_cast<double>(now.tv_nsec) * 1e-9;
}

namespace {
class MemoryWindow final : public OutputWindow {
 public:
  Text GetText() const override { return text_; }
  void SetText(const Text& text) override { text_ = text; }
  void AppendText(const Text& piece) override { text_ += piece; }
  void Close() override {}

 private:
  Text text_;
};
}  // namespace

double CloseBoxDialogs::AskNumber(const Text&, const Text&) { return 0; }

int CloseBoxDialogs::PickItem(const Text&, const std::vector<Text>&, int defaultNumber) {
  return defaultNumber;
}

void CloseBoxDialogs::ShowPause() { RunFlags().paused = false; }

void CloseBoxDialogs::Display(const Text&, const Text&) {}

std::unique_ptr<OutputWindow> CloseBoxDialogs::OpenOutputWindow(const Text&) {
  return std::make_unique<MemoryWindow>();
}

bool CloseBoxDialogs::AllowScriptWrite(const Text&, const Text&) { return false; }

Text ScriptWriteQuestion(const Text& script, const Text& path) {
  return (script.empty() ? Text(u"The script") : script) + u" wants to write " + path +
         u", outside its own folder.";
}

void ShowMessage(const Text& text) { CurrentHost().ShowMessage(text, kProgramTitle); }

}  // namespace zorvane
