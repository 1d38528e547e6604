#include "evaluate/failure.h"

#include <cmath>

namespace zorvane {

void RaiseOverflow() { throw RunTimeError{RunTimeError::Kind::Overflow, T("Overflow")}; }

void RaiseDivisionByZero() {
  throw RunTimeError{RunTimeError::Kind::DivisionByZero, T("Division by zero")};
}

void RaiseInvalidCall(Text description) {
  throw RunTimeError{RunTimeError::Kind::InvalidCall, std::move(description)};
}

namespace {
double RoundHalfEven(double value) {
  if (!std::isfinite(value)) RaiseOverflow();
  return std::nearbyint(value);  // the default rounding mode rounds halves to even
}
}  // namespace

int ToInt16(double value) {
  const double r = RoundHalfEven(value);
  if (r < -32768.0 || r > 32767.0) RaiseOverflow();
  return static_cast<int>(r);
}

int ToInt32(double value) {
  const double r = RoundHalfEven(value);
  if (r < -2147483648.0 || r > 2147483647.0) RaiseOverflow();
  return static_cast<int>(r);
}

}  // namespace zorvane
