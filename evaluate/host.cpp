#include "evaluate/host.h"

#include <chrono>
#include <ctime>

#include "evaluate/generator.h"

namespace zorvane {
namespace {

// Serves until a program or test installs its own host: no windows, a time-seeded generator.
class QuietHost final : public Host {
 public:
  QuietHost()
      : generator_(static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count())) {}
  void ShowMessage(const Text&, const Text&) override {}
  void Yield() override {}
  double SecondsSinceMidnight() override { return ClockSecondsSinceMidnight(); }
  void Reseed(float timeOfDay) override { generator_.Mix(timeOfDay); }
  void DrawUniform(float* out, std::size_t n) override { generator_.Fill(out, n); }

 private:
  Generator generator_;
};

QuietHost gQuietHost;

}  // namespace

Host* detail::gHost = &gQuietHost;

double ClockSecondsSinceMidnight() {
  // The local time of day changes its offset from the system clock only at whole seconds, so
  // the broken-down local time is worked out once per second and not at every reseed.
  // The coarse clock (a few milliseconds) is read: it costs a fraction of the fine one, and
  // every Calc reads it.
  static long long cachedSecond = -1;  // seconds since the epoch that cachedTimeOfDay belongs to
  static double cachedTimeOfDay = 0;   // seconds since local midnight at the start of it
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const long long epochSecond = now.tv_sec;
  if (epochSecond != cachedSecond) {
    const std::time_t t = now.tv_sec;
    std::tm local{};
    localtime_r(&t, &local);
    cachedSecond = epochSecond;
    cachedTimeOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  }
  return cachedTimeOfDay + static_cast<double>(now.tv_nsec) * 1e-9;
}

namespace {
class MemoryWindow final : public OutputWindow {
 public:
  Text GetText() const override { return text_; }
  void SetText(const Text& text) override { text_ = text; }
  void Close() override {}

 private:
  Text text_;
};
}  // namespace

double Host::AskNumber(const Text&, const Text&) { return 0; }

int Host::PickItem(const Text&, const std::vector<Text>&, int defaultNumber) {
  return defaultNumber;
}

void Host::ShowPause() { RunFlags().paused = false; }

std::unique_ptr<OutputWindow> Host::OpenOutputWindow(const Text&) {
  return std::make_unique<MemoryWindow>();
}

ScriptFlags& RunFlags() {
  static ScriptFlags flags;
  return flags;
}

void SetHost(Host* host) { detail::gHost = host ? host : &gQuietHost; }

void ShowMessage(const Text& text) { CurrentHost().ShowMessage(text, kProgramTitle); }

}  // namespace zorvane
