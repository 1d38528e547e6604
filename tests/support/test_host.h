// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A host for tests: records every message box, dialog and busy change, and feeds chosen uniform
// values (it is its own random source).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/definitions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/host.h"
#include "script/state.h"
#include "support/test_random.h"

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

class TestHost : public CloseBoxDialogs, public TestRandom {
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
  void SetBusyPointer(bool busy) override { busyChanges.push_back(busy); }
  void RunUnderWay(bool underWay) override { runChanges.push_back(underWay); }
  double SecondsSinceMidnight() override { return clock; }

  // The script dialogs answer from these queues in order; an empty queue answers as the
  // dialog's close box does. Every showing is recorded.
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
    if (numbers.empty()) return CloseBoxDialogs::AskNumber(prompt, prefill);
    const double n = numbers.front();
    numbers.pop_front();
    return n;
  }
  int PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) override {
    pickDialogs.push_back({prompt, items, defaultNumber});
    if (picks.empty()) return CloseBoxDialogs::PickItem(prompt, items, defaultNumber);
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

  // A write outside the script's folder is answered from writeAnswers in order (Deny when it
  // is empty); each question is recorded.
  struct WriteQuestion {
    Text script;
    Text path;
  };
  bool AllowScriptWrite(const Text& script, const Text& path) override {
    writeQuestions.push_back({script, path});
    if (writeAnswers.empty()) return false;
    const bool allow = writeAnswers.front();
    writeAnswers.pop_front();
    return allow;
  }

  std::deque<double> numbers;
  std::deque<int> picks;
  std::deque<bool> writeAnswers;
  std::vector<WriteQuestion> writeQuestions;
  std::vector<NumberDialog> numberDialogs;
  std::vector<PickDialog> pickDialogs;
  int pauses = 0;
  bool pausedWhenShown = false;
  bool cancelPause = false;
  std::vector<Displayed> displays;
  std::vector<std::shared_ptr<TestWindow>> windows;  // in opening order

  std::vector<Message> messages;
  double clock = 45296.5;  // 12:34:56.5
  long yields = 0;
  long breakAtYield = 0;
  long busyResets = 0;
  std::vector<bool> busyChanges;  // SetBusyPointer's arguments in order
  std::vector<bool> runChanges;   // RunUnderWay's arguments in order
};

// Runs ParseDefineLine on an ASCII line.
inline void Define(const std::string& line) {
  Text t = FromAscii(line);
  ParseDefineLine(t);
}

}  // namespace zorvane::testing
