// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "evaluate/failure.h"

#include <cmath>

#include "evaluate/limits.h"

namespace zorvane {

// Throws the core's failures as one exception type and rounds doubles to 16-bit or 32-bit
// integers, where a value that does not fit raises the same overflow failure.
const char* RunTimeError::what() const noexcept {
  switch (kind) {
    case Kind::Syntax: return "Syntax error";
    case Kind::Overflow: return "Overflow";
    case Kind::DivisionByZero: return "Division by zero";
    case Kind::InvalidCall: return "Invalid procedure call or argument";
    case Kind::OutOfMemory: return "Out of memory";
    case Kind::NestingTooDeep: return "Out of stack space";
  }
  // Reached only by a value that is no enumerator, since each Kind returns above.
  return "Run-time error";
}

void RaiseSyntax() { throw RunTimeError{RunTimeError::Kind::Syntax, {}}; }

void RaiseOverflow() { throw RunTimeError{RunTimeError::Kind::Overflow, kOverflowDescription}; }

void RaiseDivisionByZero() {
  throw RunTimeError{RunTimeError::Kind::DivisionByZero, kDivisionByZeroDescription};
}

void RaiseInvalidCall(Text description) {
  throw RunTimeError{RunTimeError::Kind::InvalidCall, std::move(description)};
}

void RaiseOutOfMemory() {
  throw RunTimeError{RunTimeError::Kind::OutOfMemory, kOutOfMemoryDescription};
}

void RaiseNestingTooDeep() {
  throw RunTimeError{RunTimeError::Kind::NestingTooDeep, kOutOfStackDescription};
}

namespace {
double RoundHalfEven(double value) {
  // NaN has to stop here: it would pass both range comparisons in the callers, and casting it to
  // int is undefined.
  if (!std::isfinite(value)) RaiseOverflow();
  return std::nearbyint(value);  // the default rounding mode rounds halves to even
}
}  // namespace

int ToInt16(double value) {
  const double r = RoundHalfEven(value);
  // Tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and overflows,
  // -32768.5 goes to the even -32768 and fits.
  if (r < kInt16Min || r > kInt16Max) RaiseOverflow();
  return static_cast<int>(r);
}

int ToInt32(double value) {
  const double r = RoundHalfEven(value);
  // A double holds both bounds exactly, so the comparison is exact too.
  if (r < kInt32Min || r > kInt32Max) RaiseOverflow();
  return static_cast<int>(r);
}

}  // namespace zorvane
