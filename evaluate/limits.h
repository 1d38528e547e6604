// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Every limit of the core in one place, each with the reason it has the value it has.
//
// Most limits come from the 16-bit integers that the rules count, index and convert in: a
// text, a script, a table or a list longer than they address would give wrong positions, so it
// fails before that. The others keep a hostile or runaway input from taking all memory or stack.
// Change one only together with the rules that state it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvane {

// The 16-bit and 32-bit integer ranges of the rules' conversions (ToInt16, ToInt32) and of the
// settings files' counts.
inline constexpr int kInt16Min = -32768;
inline constexpr int kInt16Max = 32767;
inline constexpr std::int64_t kInt32Min = -2147483648LL;
inline constexpr std::int64_t kInt32Max = 2147483647LL;

// The longest text that the 16-bit positions of the evaluator and the tables can address.
inline constexpr std::size_t kMaxTextLength = kInt16Max - 1;

// Occurrence counts are 16-bit: counting the 32,768th occurrence overflows.
inline constexpr int kMaxOccurrenceCount = kInt16Max;

// Line numbers are 16-bit: a script holds at most this many lines, the closing blank included.
inline constexpr std::size_t kMaxScriptLines = kInt16Max;

// Tables are indexed by 16-bit numbers: a run holds at most this many variables and lists.
inline constexpr std::size_t kMaxTableEntries = kInt16Max;

// List die types are indexed by 16-bit numbers: a list die with more items is too big.
inline constexpr std::size_t kMaxListDieItems = kInt16Max;

// The longest value, in UTF-16 units, that a profile read returns (the platform's profile
// buffer of 255 bytes, its terminator excluded); longer values are cut.
inline constexpr std::size_t kMaxProfileValue = 254;

// A call in another call's arguments is handled by a recursive handler, so a hostile text
// could nest calls deeply enough to exhaust the stack; at most this many handlers run at once.
inline constexpr int kMaxNesting = 200;

// The longest results text (dice trace or script log) a roll or a run may build, in UTF-16
// units (200 MB). Past it the roll or the run fails with the out-of-memory message, before the
// system runs out of memory and ends the program instead.
inline constexpr std::size_t kMaxTraceLength = 100'000'000;

// A script's log is for reading: past kMaxLogLength UTF-16 units (20 MB) a run keeps its newest
// kKeptLogLength units and says on the log's first line how many it dropped, so a simulation
// of any length goes on, with its memory bounded, whether the log is on or off (the dice
// functions write a line each either way). Each cut drops at least a quarter of the bound, so
// cutting costs a few copies of what the run writes.
inline constexpr std::size_t kMaxLogLength = 10'000'000;
inline constexpr std::size_t kKeptLogLength = kMaxLogLength / 4 * 3;

// The largest buffer (in UTF-16 units) a roll's texts keep for the next roll; a long trace
// gives back what it grew beyond this once the window has its copy.
inline constexpr std::size_t kKeptTextCapacity = std::size_t{1} << 16;

// Uniform values drawn from the host per call, and per yield to the window's events: a stack
// buffer of 4 KB.
inline constexpr std::size_t kDiceBatch = 1024;

// Symbolic links followed to a settings file's target before the path itself is used (the
// usual system limit), so that a loop of links ends.
inline constexpr int kMaxLinkDepth = 40;

// The size of the read buffer of the settings files, in bytes.
inline constexpr std::size_t kFileReadChunk = 65536;

}  // namespace zorvane
