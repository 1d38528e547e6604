// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The least that rolling N six-sided dice can cost in one process: xoshiro256** values, each
// made a single-precision uniform from its top 24 bits as the dice engine does, mapped to a face
// and summed as an integer. No trace, no text, no host.
//
//   bare_loop N     prints the sum of N faces
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Xoshiro256StarStar {
  std::uint64_t s[4];

  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  explicit Xoshiro256StarStar(std::uint64_t seed) {
    for (auto& word : s) {  // splitmix64
      std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t n = 0;
  if (argc != 2 || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), n).ec != std::errc{}) {
    std::fputs("usage: bare_loop N\n", stderr);
    return 2;
  }
  // Seeded from the clock, so that the sum cannot be worked out while compiling.
  Xoshiro256StarStar generator(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::int64_t sum = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const float u = static_cast<float>(generator.Next() >> 40) * 0x1.0p-24f;
    sum += static_cast<std::int64_t>(u * 6.0f) + 1;
  }
  std::printf("%lld\n", static_cast<long long>(sum));
  return 0;
}
