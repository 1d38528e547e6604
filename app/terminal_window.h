// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The main window as zorvane-roll has it: the roll request's port over plain texts. There is
// no die value list, no pointer and no selection to show; the texts stay in members, so that a
// million rolls reuse their buffers and the output is written straight from them.
#pragma once

#include <string_view>
#include <utility>

#include "evaluate/text.h"
#include "script/roll_request.h"

namespace zorvane {

class TerminalWindow final : public RollWindow {
 public:
  // What the person typed into the die value box.
  void TypeDieValue(Text dieValue) { dieValue_ = std::move(dieValue); }
  // The same in UTF-8, written into the box's own buffer, since standard input types a line a roll.
  void TypeDieValue(std::string_view utf8) {
    dieValue_.resize(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte >= 0x80) {
        dieValue_ = FromUtf8(utf8);
        return;
      }
      dieValue_[i] = byte;
    }
  }
  // Whether typing these UTF-8 bytes would leave the box as it is (false for any byte beyond
  // ASCII, which is not looked at further).
  bool Holds(std::string_view utf8) const {
    if (utf8.size() != dieValue_.size()) return false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte >= 0x80 || byte != dieValue_[i]) return false;
    }
    return true;
  }
  // Whether rolls leave the clipboard sentence (printed with --sentence); off, none is built.
  void KeepClipboardText(bool keep) { keepClipboard_ = keep; }
  // The script editor's text, as loading a script file leaves it: lines joined by CR LF.
  void SetScriptEditorText(Text text) { scriptEditor_ = std::move(text); }

  const Text& dieValue() const { return dieValue_; }
  const Text& result() const { return result_; }
  const Text& results() const { return results_; }  // CR LF line ends
  const Text& clipboard() const { return clipboard_; }

  const Text& DieValueText() override { return dieValue_; }
  void SetDieValueText(const Text& text) override { dieValue_ = text; }
  void SelectAllDieValue() override {}
  void SetResultCaption(const Text& caption) override { result_ = caption; }
  Text* ResultCaptionBuffer() override { return &result_; }
  const Text& ResultCaption() override { return result_; }
  void SetResultsText(const Text& text) override { results_ = text; }
  void TakeResultsText(Text& text) override {
    if (!text.empty() || !results_.empty()) results_.swap(text);  // off, both stay empty
  }
  void SetClipboardText(const Text& text) override { clipboard_ = text; }
  bool WantsClipboardText() override { return keepClipboard_; }
  void AddDieValue(const Text&) override {}
  Text ScriptEditorText() override { return scriptEditor_; }

 private:
  Text dieValue_;
  Text result_;
  Text results_;
  Text clipboard_;
  Text scriptEditor_;
  bool keepClipboard_ = true;
};

}  // namespace zorvane
