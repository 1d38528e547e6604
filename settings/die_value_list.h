// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The die value list: the most-recently-used die values behind the main window's die value
// box, with room for KeepNum entries, oldest-first (NewFirst off) or newest-first (NewFirst
// on). With KeepAlways on, the Always Add items hold fixed places: the first m positions with
// NewFirst off, the last m with NewFirst on.
//
// Texts are compared without regard to case; the text stored is the one passed in. The list is
// not stored between runs.
//
// The box mirrors the model: after an operation that returns true, the window clears the
// box's list and adds Entries() in order; AddDieValue then sets the box's text to the value,
// PinAlwaysAddItems keeps the box's text as it was.
#pragma once

#include <vector>

#include "engine/settings.h"
#include "evaluate/text.h"

namespace zorvane {

class DieValueList {
 public:
  // Position 1 of the drop-down list is Entries()[0].
  const std::vector<Text>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

  // Start-up filling: KeepNum is raised to the number of Always Add items when smaller, and
  // the list becomes a copy of the Always Add items. The box is filled from Entries().
  void FillAtStartup(Settings& settings);

  // Records `value` as the most recent entry. Returns false when nothing happened (KeepNum 0
  // or less, or KeepAlways on and the value is an Always Add item); the box is left alone then.
  // A lowered KeepNum does not trim the list: entries beyond KeepNum stay.
  bool AddDieValue(const Text& value, const Settings& settings);

  // After the Preferences dialog: with KeepAlways on, raises KeepNum to the number of Always
  // Add items when smaller, grows the list with empty entries to that number, and writes the
  // items into their places. Returns false (nothing done) with KeepAlways off.
  bool PinAlwaysAddItems(Settings& settings);

 private:
  void WriteBackAlwaysAddItems(const Settings& settings);

  std::vector<Text> entries_;
};

}  // namespace zorvane
