// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Bytes held through operator new, for tests that bound what an operation keeps in memory. A
// test binary that includes this links held_bytes.cpp, which replaces the global operator new.
#pragma once

#include <cstddef>
#include <functional>

namespace zorvane::testing {

// The most bytes held at once while `work` ran, above what was held when it began.
std::size_t PeakBytesHeld(const std::function<void()>& work);

// All the bytes allocated while `work` ran, whether or not they were given back: what copying
// cost.
std::size_t BytesAllocated(const std::function<void()>& work);

}  // namespace zorvane::testing
