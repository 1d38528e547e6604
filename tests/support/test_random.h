// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A random source for tests: feeds chosen uniform values, then a seeded generator's. It installs
// itself in the current state for its lifetime.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>

#include "evaluate/generator.h"
#include "evaluate/random.h"
#include "evaluate/state.h"

namespace zorvane::testing {

class TestRandom : public RandomSource {
 public:
  TestRandom() { SetRandom(this); }
  ~TestRandom() override { SetRandom(nullptr); }
  TestRandom(const TestRandom&) = delete;
  TestRandom& operator=(const TestRandom&) = delete;

  void Reseed(float) override { ++reseeds; }
  void DrawUniform(float* out, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i) {
      if (!uniforms.empty()) {
        out[i] = uniforms.front();
        uniforms.pop_front();
      } else {
        ++exhausted;
        out[i] = generator.NextUniform();
      }
    }
  }

  // Queues the uniform values that give these faces of a die with `sides` faces (standard dice),
  // or with `sides` values (range and list die types: face k is the k-th value, 1-based).
  void Faces(int sides, std::initializer_list<int> faces) {
    for (int f : faces)
      uniforms.push_back((static_cast<float>(f) - 0.5f) / static_cast<float>(sides));
  }
  // Queues a value of a range die type from lo to hi.
  void RangeValues(int lo, int hi, std::initializer_list<int> values) {
    for (int v : values)
      uniforms.push_back((static_cast<float>(v - lo) + 0.5f) / static_cast<float>(hi - lo + 1));
  }

  std::deque<float> uniforms;
  Generator generator{42};
  long reseeds = 0;
  long exhausted = 0;  // values drawn after the queue ran dry
};

}  // namespace zorvane::testing
