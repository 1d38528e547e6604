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

Host* gHost = nullptr;

}  // namespace

double ClockSecondsSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double fraction =
      duration<double>(now - floor<seconds>(now)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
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

Host& CurrentHost() {
  static QuietHost quiet;
  return gHost ? *gHost : quiet;
}

void SetHost(Host* host) { gHost = host; }

void ShowMessage(const Text& text) { CurrentHost().ShowMessage(text, kProgramTitle); }

}  // namespace zorvane
