// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The evaluator's part of a roller's state, and the one installed state pointer.
//
// A roller (the desktop program, zorvane-roll, a test, a worker thread) owns one State
// (script/state.h), which layers the engine's and the script runner's parts over this one. The
// core reaches the state installed on its thread through the accessors of each layer; nothing
// else in the core is mutable between calls.
#pragma once

#include <cassert>

#include "evaluate/host.h"
#include "evaluate/random.h"

namespace zorvane {

// The local time of day is worked out once per second of the system clock.
struct ClockCache {
  long long second = -1;  // seconds since the epoch that timeOfDay belongs to
  double timeOfDay = 0;   // seconds since local midnight at the start of it
};

struct EvaluateState {
  Host* host = nullptr;            // the installed host; null while the quiet host serves
  RandomSource* random = nullptr;  // the installed source; null while the quiet one serves
  QuietHost quietHost;
  GeneratorSource quietRandom{ClockSeed()};
  ScriptFlags runFlags;
  ClockCache clock;
};

namespace detail {
// The state installed on this thread; null before a StateScope installs one.
extern constinit thread_local EvaluateState* gState;
}  // namespace detail

// A debug build stops here when no state is installed on this thread (a thread or a program
// that made no OwnedState or StateScope); a release build reads the pointer only.
inline EvaluateState& CurrentEvaluateState() {
  assert(detail::gState && "no State installed on this thread");
  return *detail::gState;
}

// The accessors below run on every die batch, scanned character and script line, so they are
// inline reads of the installed pointer.

// The installed state's flags.
inline ScriptFlags& RunFlags() { return CurrentEvaluateState().runFlags; }

// The installed state's host; never null. Before SetHost is called, the state's quiet host
// serves.
inline Host& CurrentHost() {
  EvaluateState& state = CurrentEvaluateState();
  return state.host ? *state.host : state.quietHost;
}

// Installs a host in the installed state; nullptr puts the quiet host back.
inline void SetHost(Host* host) { CurrentEvaluateState().host = host; }

// The installed state's random source; never null. Before SetRandom is called, the state's own
// clock-seeded generator serves.
inline RandomSource& CurrentRandom() {
  EvaluateState& state = CurrentEvaluateState();
  return state.random ? *state.random : state.quietRandom;
}

// Installs a random source in the installed state; nullptr puts the state's own back.
inline void SetRandom(RandomSource* random) { CurrentEvaluateState().random = random; }

// Installs a host and a random source in the installed state for its lifetime, then puts the
// quiet ones back: what a program's main holds, so that no way out of it leaves them behind.
class SeamScope {
 public:
  SeamScope(Host& host, RandomSource& random) {
    SetHost(&host);
    SetRandom(&random);
  }
  ~SeamScope() {
    SetHost(nullptr);
    SetRandom(nullptr);
  }
  SeamScope(const SeamScope&) = delete;
  SeamScope& operator=(const SeamScope&) = delete;
};

}  // namespace zorvane
