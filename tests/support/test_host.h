// A host for tests: records every message box and feeds chosen uniform values.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/definitions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/generator.h"
#include "evaluate/host.h"

namespace zorvane::testing {

struct Message {
  Text text;
  Text title;
};

class TestHost : public Host {
 public:
  TestHost() { SetHost(this); }
  ~TestHost() override { SetHost(nullptr); }

  void ShowMessage(const Text& text, const Text& title) override {
    messages.push_back({text, title});
  }
  void Yield() override { ++yields; }
  double SecondsSinceMidnight() override { return clock; }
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
    for (int f : faces) uniforms.push_back((static_cast<float>(f) - 0.5f) / static_cast<float>(sides));
  }
  // Queues a value of a range die type from lo to hi.
  void RangeValues(int lo, int hi, std::initializer_list<int> values) {
    for (int v : values)
      uniforms.push_back((static_cast<float>(v - lo) + 0.5f) / static_cast<float>(hi - lo + 1));
  }

  std::deque<float> uniforms;
  std::vector<Message> messages;
  Generator generator{42};
  double clock = 45296.5;  // 12:34:56.5
  long yields = 0;
  long reseeds = 0;
  long exhausted = 0;  // values drawn after the queue ran dry
};

// Resets the process-wide engine state that tests touch: settings, die tables, margin.
inline void ResetEngineState() {
  CurrentSettings() = Settings{};
  CurrentDieTables() = DieTables{};
  ScriptMargin().clear();
}

// Runs ParseDefineLine on an ASCII line.
inline void Define(const std::string& line) {
  Text t = T(line);
  ParseDefineLine(t);
}

}  // namespace zorvane::testing
