#include "app/terminal_host.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

namespace zorvane {
namespace {

std::uint64_t EntropySeed() {
  std::random_device device;
  const std::uint64_t high = device();
  const std::uint64_t low = device();
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return ((high << 32) | low) ^ ticks;
}

}  // namespace

TerminalHost::TerminalHost(std::optional<std::uint64_t> seed)
    : generator_(seed ? *seed : EntropySeed()), fixedClock_(seed.has_value()) {}

void TerminalHost::ShowMessage(const Text& text, const Text& /*title*/) {
  if (beforeMessage_) beforeMessage_();
  std::string out = ToUtf8(text);
  // CR LF and a lone CR both end a line.
  std::string lines;
  lines.reserve(out.size() + 1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r') {
      lines.push_back('\n');
      if (i + 1 < out.size() && out[i + 1] == '\n') ++i;
    } else {
      lines.push_back(out[i]);
    }
  }
  lines.push_back('\n');
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}

double TerminalHost::SecondsSinceMidnight() {
  if (fixedClock_) return 0.0;
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto second = floor<seconds>(now);
  const long long epochSecond = second.time_since_epoch().count();
  if (epochSecond != cachedSecond_) {
    const std::time_t t = system_clock::to_time_t(second);
    std::tm local{};
    localtime_r(&t, &local);
    cachedSecond_ = epochSecond;
    cachedTimeOfDay_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  }
  return cachedTimeOfDay_ + duration<double>(now - second).count();
}

}  // namespace zorvane
