// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The main window as zorvane-roll has it: the roll request's port over plain texts. There is
// no die value list, no pointer and no selection to show; an outcome is handed on to be written
// out.
#pragma once

#include <string_view>
#include <utility>

#include "evaluate/host.h"
#include "evaluate/text.h"
#include "script/roll_request.h"

namespace zorvane {

// Where the terminal shows a roll's outcome: standard output and the roll log.
class OutcomePresenter {
 public:
  virtual ~OutcomePresenter() = default;
  virtual void Present(const RollOutcome& outcome) = 0;
};

class TerminalWindow final : public RollWindow {
 public:
  // What the person typed into the die value box.
  void TypeDieValue(Text dieValue) { dieValue_ = std::move(dieValue); }
  // The same in UTF-8, written into the box's own buffer, since standard input types a line a
  // roll. A line the box holds already leaves it untouched: 4% of the time of "1e6 lines of 4d6
  // on standard input, long results off" (2 instructions of 874 a line; the writes cost more).
  void TypeDieValue(std::string_view utf8) {
    if (Holds(utf8)) return;
    dieValue_.resize(utf8.size());
    char16_t* const box = dieValue_.data();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte >= 0x80) {
        dieValue_ = FromUtf8(utf8);
        return;
      }
      box[i] = byte;
    }
  }
  // Whether rolls leave the clipboard sentence (printed with --sentence); off, none is built.
  void KeepClipboardText(bool keep) { keepClipboard_ = keep; }
  // The script editor's text, as loading a script file leaves it: lines joined by CR LF.
  void SetScriptEditorText(Text text) { scriptEditor_ = std::move(text); }
  // Who is handed each outcome; null shows nothing but the message boxes.
  void PresentTo(OutcomePresenter* presenter) { presenter_ = presenter; }

  const Text& dieValue() const { return dieValue_; }

  const Text& DieValueText() override { return dieValue_; }
  void SetDieValueText(const Text& text) override { dieValue_ = text; }
  void AddDieValue(const Text&) override {}
  Text ScriptEditorText() override { return scriptEditor_; }
  bool WantsSentence() override { return keepClipboard_; }
  // The outcome is written out from the roll's own texts, which a million rolls reuse: a trace
  // of millions of dice is not copied. A message box is the host's.
  void ShowOutcome(const RollOutcome& outcome) override {
    if (outcome.message) ShowMessage(outcome.caption);
    if (presenter_) presenter_->Present(outcome);
  }

 private:
  // Whether the box holds the line, read as ASCII: a line with any other byte is typed anew.
  bool Holds(std::string_view utf8) const {
    if (utf8.size() != dieValue_.size()) return false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte >= 0x80 || byte != dieValue_[i]) return false;
    }
    return true;
  }

  Text dieValue_;
  Text scriptEditor_;
  OutcomePresenter* presenter_ = nullptr;
  bool keepClipboard_ = true;
};

}  // namespace zorvane
