// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/name_table.h"

#include <algorithm>

namespace zorvane {
namespace {

// Indexes names by the hash of their keys and finds the keys standing in a text by comparing
// rolling hashes of its stretches. push_back keeps the map, the filter and the key lengths in
// step, and NameSearch reads them through the table it refers to. Start comes first; then Next
// hands out slots, with Changed called after each change to the text, since Probe works on the
// prefix hashes of the text last given to HashText.
bool DigitName(TextView name) {
  return std::any_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'-' || (c >= 0xE000 && c <= 0xF8FF);
  });
}

}  // namespace

std::uint64_t KeyHash(TextView key) {
  std::uint64_t hash = 0;
  for (const char16_t c : key) hash = name_hash::Step(hash, c);
  return hash;
}

// The suffix stays, so the new names get the same kind of key.
NameTable& NameTable::operator=(std::initializer_list<Text> names) {
  names_.clear();
  slotsByHash_.clear();
  filter_.clear();
  keyHashes_.clear();
  keyLengths_.clear();
  digitNames_.clear();
  for (const Text& name : names) push_back(name);
  return *this;
}

void NameTable::push_back(Text name) {
  const std::size_t slot = names_.size();
  Text key = name + suffix_;
  if (DigitName(name)) digitNames_.push_back(slot);
  const std::uint64_t hash = KeyHash(key);
  slotsByHash_.emplace(hash, slot);
  keyHashes_.push_back(hash);
  // The size doubles from 64 words, staying a power of two as FilterBit's mask requires. 64 words
  // are 4096 bits, enough for 256 keys; the 257th doubles them. Bit positions depend on the size,
  // so every hash is set again, the new one included.
  if (filter_.size() * 64 < keyHashes_.size() * kFilterBitsPerKey) {
    filter_.assign(std::max<std::size_t>(64, filter_.size() * 2), 0);
    for (const std::uint64_t each : keyHashes_) Filter(each);
  } else {
    Filter(hash);
  }
  // An empty key stands everywhere and replaces nothing: it is found by Find only.
  if (!key.empty()) {
    // Keeps the lengths ascending and distinct; HashText takes the last as the longest.
    const auto at = std::lower_bound(keyLengths_.begin(), keyLengths_.end(), key.size());
    if (at == keyLengths_.end() || *at != key.size()) keyLengths_.insert(at, key.size());
  }
  names_.push_back(std::move(name));
}

std::size_t NameTable::Find(TextView name) const {
  const Text key = Text(name) + suffix_;
  std::size_t first = kNoPos;
  ForEachSlotHashed(KeyHash(key), [&](std::size_t slot) {
    // The map gives equal hashes in no set order, so the lowest slot is kept; comparing the names
    // rules out shared hashes.
    if (slot < first && names_[slot] == name) first = slot;
  });
  return first;
}

void NameSearch::HashText(TextView text) {
  prefix_.resize(text.size() + 1);
  prefix_[0] = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    prefix_[i + 1] = name_hash::Step(prefix_[i], LowerChar(text[i]));
  const std::vector<std::size_t>& lengths = names_.KeyLengths();
  // Powers beyond the text's size are not needed, as Probe returns early for longer keys.
  const std::size_t longest = lengths.empty() ? 0 : std::min(lengths.back(), text.size());
  if (powers_.empty()) powers_.push_back(1);
  while (powers_.size() <= longest)
    powers_.push_back(name_hash::MulMod(powers_.back(), name_hash::kBase));
}

std::size_t NameSearch::Probe(std::size_t from, std::size_t to, std::size_t length,
                              std::size_t after) {
  const std::size_t size = prefix_.size() - 1;
  if (length > size) return 0;
  // Last start that fits: a text of 5 and a key of 3 leave the starts 0, 1 and 2.
  to = std::min(to, size - length + 1);
  std::size_t steps = 0;
  for (std::size_t s = from; s < to; ++s, ++steps) {
    const std::uint64_t shifted = name_hash::MulMod(prefix_[s], powers_[length]);
    // Taking the shifted prefix away leaves the stretch's own hash; the modulus is added first so
    // that the unsigned difference cannot wrap.
    std::uint64_t hash = prefix_[s + length] + name_hash::kModulus - shifted;
    if (hash >= name_hash::kModulus) hash -= name_hash::kModulus;
    names_.ForEachSlotHashed(hash, [&](std::size_t slot) {
      if (after == kNoPos || slot > after) queued_.push(slot);
    });
  }
  return steps;
}

std::size_t NameSearch::Start(TextView text) {
  queued_ = {};
  handedOut_ = kNoPos;
  HashText(text);
  std::size_t steps = 0;
  for (const std::size_t length : names_.KeyLengths())
    steps += Probe(0, text.size(), length, kNoPos);
  return steps;
}

std::size_t NameSearch::Changed(TextView text, const std::vector<Stretch>& inserted,
                                std::size_t done) {
  HashText(text);
  std::size_t steps = text.size();
  for (const Stretch& stretch : inserted) {
    // A key of length L that takes in a character of [start, start + length), or, when nothing
    // was inserted, the characters on both sides of the join, starts in
    // [start - L + 1, start + length).
    const std::size_t end = stretch.start + stretch.length;
    for (const std::size_t length : names_.KeyLengths()) {
      // With L = 3, a removal at 5 probes the starts 3 and 4, and two characters inserted there
      // probe 3 to 6. Near the text's beginning the start is held at 0, as the subtraction would
      // wrap.
      const std::size_t from = stretch.start >= length - 1 ? stretch.start - (length - 1) : 0;
      steps += Probe(from, end, length, done);
    }
  }
  return steps;
}

std::size_t NameSearch::Next() {
  while (!queued_.empty()) {
    const std::size_t slot = queued_.top();
    queued_.pop();
    // A key standing at several places is queued once for each; the repeats come out in a row and
    // are dropped here.
    if (handedOut_ != kNoPos && slot <= handedOut_) continue;
    handedOut_ = slot;
    return slot;
  }
  return kNoPos;
}

}  // namespace zorvane
