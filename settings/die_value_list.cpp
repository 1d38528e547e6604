// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/die_value_list.h"

#include <algorithm>

namespace zorvane {
namespace {

bool IsAlwaysAddItem(const Settings& settings, const Text& value) {
  for (const Text& item : settings.AlwaysAddItems)
    if (EqualsNoCase(item, value)) return true;
  return false;
}

}  // namespace

void DieValueList::FillAtStartup(Settings& settings) {
  const int m = static_cast<int>(settings.AlwaysAddItems.size());
  if (settings.KeepNum < m) settings.KeepNum = m;
  entries_ = settings.AlwaysAddItems;
}

bool DieValueList::AddDieValue(const Text& value, const Settings& settings) {
  const int keepNum = settings.KeepNum;
  if (keepNum <= 0) return false;
  if (On(settings.KeepAlways) && IsAlwaysAddItem(settings, value)) return false;

  const bool newFirst = On(settings.NewFirst);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Text& entry) { return EqualsNoCase(entry, value); });
  if (found == entries_.end()) {
    const std::size_t capacity = static_cast<std::size_t>(keepNum);
    if (entries_.size() < capacity) {
      if (newFirst) entries_.insert(entries_.begin(), value);
      else entries_.push_back(value);
    } else {
      // Full: only positions 1 to KeepNum shift; entries beyond them (left by a lowered
      // KeepNum) stay where they are.
      const auto first = entries_.begin();
      const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(capacity);
      if (newFirst) {
        std::rotate(first, last - 1, last);
        *first = value;
      } else {
        std::rotate(first, first + 1, last);
        *(last - 1) = value;
      }
    }
    if (On(settings.KeepAlways)) WriteBackAlwaysAddItems(settings);
  } else {
    // A known value moves to the most recent end, spelt as passed in.
    if (newFirst) {
      std::rotate(entries_.begin(), found, found + 1);
      entries_.front() = value;
    } else {
      std::rotate(found, found + 1, entries_.end());
      entries_.back() = value;
    }
  }
  return true;
}

bool DieValueList::PinAlwaysAddItems(Settings& settings) {
  if (!On(settings.KeepAlways)) return false;
  const std::size_t m = settings.AlwaysAddItems.size();
  if (static_cast<std::size_t>(std::max(settings.KeepNum, 0)) < m)
    settings.KeepNum = static_cast<int>(m);
  if (entries_.size() < m) entries_.resize(m);
  WriteBackAlwaysAddItems(settings);
  return true;
}

// Item i goes to position i (NewFirst off) or to position n - m + i (NewFirst on).
void DieValueList::WriteBackAlwaysAddItems(const Settings& settings) {
  const std::vector<Text>& items = settings.AlwaysAddItems;
  const std::size_t m = std::min(items.size(), entries_.size());
  const std::size_t offset = On(settings.NewFirst) ? entries_.size() - m : 0;
  for (std::size_t i = 0; i < m; ++i) entries_[offset + i] = items[i];
}

}  // namespace zorvane
