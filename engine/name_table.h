// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A table of names in declaration order, with an index that finds a name, and the names that
// stand in a text, at the cost of the name or the text, not of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <queue>
#include <unordered_map>
#include <vector>

#include "evaluate/text.h"

namespace zorvane {

// The names, as written into the table (the script lowers them), each with its key: the name
// followed by the table's suffix, which is what a reference to it looks like in a text ("" for
// variables, "(" for lists). Names are only ever appended, so a slot keeps its name.
class NameTable {
 public:
  NameTable() = default;
  explicit NameTable(Text suffix) : suffix_(std::move(suffix)) {}
  NameTable& operator=(std::initializer_list<Text> names);

  void push_back(Text name);
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const Text& operator[](std::size_t slot) const { return names_[slot]; }
  std::vector<Text>::const_iterator begin() const { return names_.begin(); }
  std::vector<Text>::const_iterator end() const { return names_.end(); }

  // 0-based slot of the first name that is exactly `name`; kNoPos when there is none.
  std::size_t Find(TextView name) const;

  // The slots, ascending, of the names that hold a digit, a "-" or a private-use character
  // (U+E000 to U+F8FF): the only names that the text of a whole number, or a one-character
  // stand-in for one, can take part in.
  const std::vector<std::size_t>& DigitNames() const { return digitNames_; }

  // What a NameSearch needs: the distinct lengths of the non-empty keys, ascending, and the
  // slots whose key has a given hash (KeyHash of the key; a hash may be shared, so a slot handed
  // out is only a candidate).
  const std::vector<std::size_t>& KeyLengths() const { return keyLengths_; }
  template <class Visit>
  void ForEachSlotHashed(std::uint64_t hash, Visit visit) const {
    // Most stretches of a text are no key: the filter answers for them without a look into
    // the map, whose size outgrows the caches.
    if (filter_.empty()) return;
    const std::uint64_t bit = FilterBit(hash);
    if (!(filter_[bit >> 6] >> (bit & 63) & 1)) return;
    const auto [first, last] = slotsByHash_.equal_range(hash);
    for (auto it = first; it != last; ++it) visit(it->second);
  }

 private:
  Text suffix_;
  std::vector<Text> names_;
  std::uint64_t FilterBit(std::uint64_t hash) const {
    return (hash ^ (hash >> 31)) & (filter_.size() * 64 - 1);
  }
  void Filter(std::uint64_t hash) {
    const std::uint64_t bit = FilterBit(hash);
    filter_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }

  std::unordered_multimap<std::uint64_t, std::size_t> slotsByHash_;
  // One bit per hash value modulo the filter's size, set for every key's hash: at least
  // kFilterBitsPerKey bits per key, so that few stretches that are no key pass it.
  static constexpr std::size_t kFilterBitsPerKey = 16;
  std::vector<std::uint64_t> filter_;
  std::vector<std::uint64_t> keyHashes_;  // by slot, to fill a grown filter
  std::vector<std::size_t> keyLengths_;
  std::vector<std::size_t> digitNames_;
};

// Polynomial hashes modulo the Mersenne prime 2^61 - 1 of the lower-case form of texts.
namespace name_hash {
inline constexpr std::uint64_t kModulus = (std::uint64_t{1} << 61) - 1;
inline constexpr std::uint64_t kBase = 1'000'003;
__extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's 128-bit integer
inline std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  const std::uint64_t low = static_cast<std::uint64_t>(product & kModulus);
  const std::uint64_t high = static_cast<std::uint64_t>(product >> 61);
  const std::uint64_t sum = low + high;
  return sum >= kModulus ? sum - kModulus : sum;
}
inline std::uint64_t Step(std::uint64_t hash, char16_t c) {
  const std::uint64_t next = MulMod(hash, kBase) + c + 1;
  return next >= kModulus ? next - kModulus : next;
}
}  // namespace name_hash

// The hash of a key as written: the hash a text's stretch has when its lower-case form is the
// key. A key with a letter that lowering changes never equals such a stretch, as FindLower never
// finds it.
std::uint64_t KeyHash(TextView key);

// A stretch [start, start + length) of a text, 0-based.
struct Stretch {
  std::size_t start = 0;
  std::size_t length = 0;
};

// The search that lets a pass over a table in table order visit only the slots whose keys stand
// in the text, with the text as the slots before them left it. Start queues every slot whose
// key stands somewhere in the text; after a slot changed the text, Changed queues the later
// slots whose keys now stand at a place that takes in an inserted character or spans the place
// where a removed stretch was joined, the only places where a key can newly stand. Next hands out
// the queued slots in table order, each once. A handed-out slot is a candidate: its key stood in
// the text when it was queued (or shares a hash with one that did), and a slot before it may
// have changed that since, so the pass looks for the key itself.
//
// Every stretch that is probed costs one step per distinct key length; the functions return the
// steps they took, for the caller's work count.
class NameSearch {
 public:
  explicit NameSearch(const NameTable& names) : names_(names) {}

  std::size_t Start(TextView text);
  // `text` is the changed text, `inserted` the places of what slot `done` wrote into it, in
  // the changed text's positions.
  std::size_t Changed(TextView text, const std::vector<Stretch>& inserted, std::size_t done);
  // The next queued slot in table order; kNoPos when none is left.
  std::size_t Next();

 private:
  void HashText(TextView text);
  // Queues the slots after `after` whose keys of length `length` start at one of the positions
  // [from, to) of the hashed text.
  std::size_t Probe(std::size_t from, std::size_t to, std::size_t length, std::size_t after);

  const NameTable& names_;
  std::vector<std::uint64_t> prefix_;  // prefix_[i]: hash of the lower-case first i characters
  std::vector<std::uint64_t> powers_;  // powers_[i]: kBase^i
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> queued_;
  std::size_t handedOut_ = kNoPos;
};

}  // namespace zorvane
