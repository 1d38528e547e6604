// A host for tests: records every message box and feeds chosen uniform values.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/definitions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/generator.h"
#include "evaluate/host.h"
#include "script/state.h"

namespace zorvane::testing {

struct Message {
  Text text;
  Text title;
};

// An output window as a test sees it; it stays readable after the script closed it.
struct TestWindow {
  Text caption;
  Text text;
  bool closed = false;
  std::size_t handed = 0;  // characters handed over by SetText and AppendText
};

class TestWindowHandle final : public OutputWindow {
 public:
  explicit TestWindowHandle(std::shared_ptr<TestWindow> w) : window_(std::move(w)) {}
  Text GetText() const override { return window_->text; }
  void SetText(const Text& text) override {
    window_->text = text;
    window_->handed += text.size();
  }
  void AppendText(const Text& piece) override {
    window_->text += piece;
    window_->handed += piece.size();
  }
  void Close() override { window_->closed = true; }

 private:
  std::shared_ptr<TestWindow> window_;
};

class TestHost : public Host {
 public:
  TestHost() { SetHost(this); }
  ~TestHost() override { SetHost(nullptr); }

  void ShowMessage(const Text& text, const Text& title) override {
    messages.push_back({text, title});
  }
  // The break key is pressed at the yield numbered breakAtYield (when it is above 0).
  void Yield() override {
    if (++yields == breakAtYield) RunFlags().breakFlag = true;
  }
  void ResetBusyPointer() override { ++busyResets; }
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

  // The script dialogs answer from these queues in order; an empty queue answers as the
  // dialog's close box does (the Host defaults). Every showing is recorded.
  struct NumberDialog {
    Text prompt;
    Text prefill;
  };
  struct PickDialog {
    Text prompt;
    std::vector<Text> items;
    int defaultNumber;
  };
  double AskNumber(const Text& prompt, const Text& prefill) override {
    numberDialogs.push_back({prompt, prefill});
    if (numbers.empty()) return Host::AskNumber(prompt, prefill);
    const double n = numbers.front();
    numbers.pop_front();
    return n;
  }
  int PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) override {
    pickDialogs.push_back({prompt, items, defaultNumber});
    if (picks.empty()) return Host::PickItem(prompt, items, defaultNumber);
    const int n = picks.front();
    picks.pop_front();
    return n;
  }
  // The pause dialog closes at once: by Cancel (raising the break flag) when cancelPause is set.
  void ShowPause() override {
    ++pauses;
    pausedWhenShown = RunFlags().paused;
    if (cancelPause) RunFlags().breakFlag = true;
    RunFlags().paused = false;
  }
  struct Displayed {
    Text result;
    Text log;
  };
  void Display(const Text& result, const Text& log) override { displays.push_back({result, log}); }

  std::unique_ptr<OutputWindow> OpenOutputWindow(const Text& caption) override {
    windows.push_back(std::make_shared<TestWindow>(TestWindow{caption, {}, false}));
    return std::make_unique<TestWindowHandle>(windows.back());
  }

  std::deque<double> numbers;
  std::deque<int> picks;
  std::vector<NumberDialog> numberDialogs;
  std::vector<PickDialog> pickDialogs;
  int pauses = 0;
  bool pausedWhenShown = false;
  bool cancelPause = false;
  std::vector<Displayed> displays;
  std::vector<std::shared_ptr<TestWindow>> windows;  // in opening order

  std::deque<float> uniforms;
  std::vector<Message> messages;
  Generator generator{42};
  double clock = 45296.5;  // 12:34:56.5
  long yields = 0;
  long breakAtYield = 0;
  long busyResets = 0;
  long reseeds = 0;
  long exhausted = 0;  // values drawn after the queue ran dry
};

// Runs ParseDefineLine on an ASCII line.
inline void Define(const std::string& line) {
  Text t = T(line);
  ParseDefineLine(t);
}

}  // namespace zorvane::testing
