// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Where the dice come from, apart from the host that talks to the person.
//
// The core draws every uniform value through the random source installed in the state
// (CurrentRandom in evaluate/state.h). A program whose dice come from a plain Generator
// installs a GeneratorSource; tests install sources that give chosen faces.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "evaluate/generator.h"

namespace zorvane {

class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Reseeds from the time of day. Sources mix the value into the running state; they never
  // restart a sequence.
  virtual void Reseed(float timeOfDay) = 0;

  // Fills `out` with `n` uniform single-precision values, each with 0 <= u < 1, in drawing
  // order. Every die consumes exactly one value.
  virtual void DrawUniform(float* out, std::size_t n) = 0;

  // A source whose DrawUniform is exactly its generator's Fill may hand the generator out, so
  // that big rolls draw from it in their own loop: the same values in the same order. Sources
  // that choose or count their values keep the default.
  virtual Generator* DiceGenerator() { return nullptr; }
};

// What a GeneratorSource does with a reseed.
enum class Reseeding {
  MixTimeOfDay,  // as the roller's own dice: the time of day is mixed in
  Ignore,        // the sequence depends on the seed alone (the odds estimates)
};

// Whether a GeneratorSource hands its generator to big rolls (DiceGenerator).
enum class DirectDraws {
  Allowed,
  Refused,  // every die goes through DrawUniform, batch by batch
};

// A random source that draws straight from a generator of its own.
class GeneratorSource final : public RandomSource {
 public:
  explicit GeneratorSource(std::uint64_t seed, Reseeding reseeding = Reseeding::MixTimeOfDay,
                           DirectDraws direct = DirectDraws::Allowed)
      : generator_(seed), reseeding_(reseeding), direct_(direct) {}

  // Reseeds come far more often than the clock's value changes, so the word of the last time
  // seen is kept.
  void Reseed(float timeOfDay) override {
    if (reseeding_ != Reseeding::MixTimeOfDay) return;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(timeOfDay);
    if (bits != timeBits_) {
      timeBits_ = bits;
      timeWord_ = Generator::TimeWord(bits);
    }
    generator_.MixWord(timeWord_);
  }
  void DrawUniform(float* out, std::size_t n) override { generator_.Fill(out, n); }
  Generator* DiceGenerator() override {
    return direct_ == DirectDraws::Allowed ? &generator_ : nullptr;
  }

  Generator& generator() { return generator_; }

 private:
  Generator generator_;
  std::uint32_t timeBits_ = 0;
  std::uint64_t timeWord_ = Generator::TimeWord(0);
  Reseeding reseeding_;
  DirectDraws direct_;
};

// A seed from the monotonic clock: its tick count now.
std::uint64_t ClockSeed();

}  // namespace zorvane
