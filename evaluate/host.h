// The one seam between the core and the platform it runs on.
//
// The desktop program, zorvane-roll and the tests each plug in their own host. The core shows
// message boxes, lets pending events through, reads the clock and draws uniform numbers only
// through the current host.
#pragma once

#include <cstddef>

#include "evaluate/text.h"

namespace zorvane {

inline const Text kProgramTitle = u"Zorvane";

class Host {
 public:
  virtual ~Host() = default;

  // A modal message box with an OK button; returns when it is closed.
  virtual void ShowMessage(const Text& text, const Text& title) = 0;

  // Lets pending window events run. Called very often (per die batch, per scanned character,
  // per script line), so it must return at once when nothing is due.
  virtual void Yield() = 0;

  // The time of day: seconds since local midnight, with fraction.
  virtual double SecondsSinceMidnight() = 0;

  // Reseeds the generator from the time of day. Hosts mix the value into the generator's running
  // state; they never restart a sequence.
  virtual void Reseed(float timeOfDay) = 0;

  // Fills `out` with `n` uniform single-precision values, each with 0 <= u < 1, in drawing
  // order. Every die consumes exactly one value.
  virtual void DrawUniform(float* out, std::size_t n) = 0;

  // The main window's busy pointer goes back to the default pointer (after a dice failure).
  virtual void ResetBusyPointer() {}
};

// The current host; never null. Before SetHost is called, a quiet host with a time-seeded
// generator serves.
Host& CurrentHost();
void SetHost(Host* host);

// The local time of day from the system clock, for hosts that use the real clock.
double ClockSecondsSinceMidnight();

// Shows a message box titled with the program's name.
void ShowMessage(const Text& text);

}  // namespace zorvane
