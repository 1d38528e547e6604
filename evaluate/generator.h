// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The uniform number generator behind every host: xoshiro256** (Blackman and Vigna), seeded
// through splitmix64.
//
// Reseeding mixes the time of day into the running state instead of restarting the sequence, so
// two reseeds within one tick of the clock still give different dice.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zorvane {

class Generator {
 public:
  explicit Generator(std::uint64_t seed = 0x5EED) { Seed(seed); }

  void Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (auto& word : state_) word = SplitMix(x);
    Guard();
  }

  // Folds a value (the time of day) into the running state: one word takes its hash, and the
  // step after it spreads that through the others.
  void Mix(float timeOfDay) { MixWord(TimeWord(std::bit_cast<std::uint32_t>(timeOfDay))); }

  // Mix in two steps, for a caller that keeps the word of a time it saw last: the word that
  // the bits of a time of day give, and the fold of that word.
  static std::uint64_t TimeWord(std::uint32_t timeBits) {
    std::uint64_t x = timeBits;
    return SplitMix(x);
  }
  void MixWord(std::uint64_t word) {
    state_[0] ^= word;
    Guard();
    Next();
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // The top 24 bits of the next word: the uniform value NextUniform makes of it, times 2^24.
  std::uint32_t NextBits24() { return static_cast<std::uint32_t>(Next() >> 40); }

  // A single-precision value with 0 <= u < 1: the top 24 bits, exactly representable.
  float NextUniform() { return static_cast<float>(NextBits24()) * 0x1.0p-24f; }

  void Fill(float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = NextUniform();
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void Guard() {
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
  }

  std::uint64_t state_[4];
};

}  // namespace zorvane
