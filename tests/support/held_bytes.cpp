// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "support/held_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Counts the bytes passing through the replaced operator new and delete, which update these shared
// totals; the two measuring functions compare the totals before and after running a callback.
std::size_t gHeld = 0;
std::size_t gPeak = 0;
std::size_t gAllocated = 0;

}  // namespace

// Every block records its size in front of itself, so that what it held is known at delete.
void* operator new(std::size_t size) {
  // The header takes a full max_align_t, not just a size_t, so the address handed out keeps
  // malloc's alignment.
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) throw std::bad_alloc();
  *block = size;
  gHeld += size;
  gAllocated += size;
  gPeak = std::max(gPeak, gHeld);
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
  // gAllocated stays as it is here, so it counts freed blocks too.
  gHeld -= *block;
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace zorvane::testing {

std::size_t PeakBytesHeld(const std::function<void()>& work) {
  const std::size_t base = gHeld;
  // Drops any earlier, higher peak. With 100 bytes held at the start, a rise to 150 and a fall to
  // 120, the result is 50.
  gPeak = gHeld;
  work();
  return gPeak - base;
}

std::size_t BytesAllocated(const std::function<void()>& work) {
  const std::size_t base = gAllocated;
  work();
  return gAllocated - base;
}

}  // namespace zorvane::testing
