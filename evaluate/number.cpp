// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "evaluate/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "evaluate/failure.h"

namespace zorvane {
namespace {

bool Skipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Significant digits of the canonical number text.
constexpr int kSignificantDigits = 15;

}  // namespace

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double ReadNumberPrefix(TextView text, std::size_t& used) {
  // Most texts read here are a plain run of digits (counts, sides, faces, totals): the digits,
  // then the end of the text or a character that cannot go on with the number.
  {
    std::size_t k = 0;
    std::uint64_t whole = 0;
    while (k < text.size() && k < 16 && IsDigit(text[k])) whole = whole * 10 + (text[k++] - u'0');
    if (k > 0 && k < 16) {
      const char16_t next = k < text.size() ? text[k] : u'+';
      if (!Skipped(next) && next != u'.' && LowerChar(next) != u'e' && LowerChar(next) != u'd') {
        used = k;
        return static_cast<double>(whole);
      }
    }
  }
  // The prefix is gathered as its significant digits, the place of its point and its exponent.
  // Most numbers (dice counts, faces, totals) have at most 15 significant digits and a small
  // exponent: their value is one exact product or quotient, correctly rounded. Others go to
  // from_chars (never the locale's decimal point) with the digits gathered again.
  std::size_t i = 0;
  used = 0;
  const std::size_t n = text.size();
  auto skip = [&] {
    while (i < n && Skipped(text[i])) ++i;
  };
  skip();
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  const std::size_t digitsStart = i;
  std::uint64_t mantissa = 0;
  int significant = 0;       // digits in the mantissa, leading zeros not counted
  long long pointShift = 0;  // the value is mantissa * 10^(pointShift + exponent)
  bool anyDigit = false, point = false;
  for (;;) {
    skip();
    if (i >= n) break;
    const char16_t c = text[i];
    if (IsDigit(c)) {
      anyDigit = true;
      if (significant > 0 || c != u'0') {
        if (significant < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - u'0');
        ++significant;
      }
      if (point) --pointShift;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
    used = i;
  }
  if (!anyDigit) return 0.0;
  const std::size_t digitsEnd = i;
  long long exponent = 0;
  skip();
  if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    while (j < n && Skipped(text[j])) ++j;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) {
      expNegative = text[j] == u'-';
      ++j;
    }
    for (;;) {
      while (j < n && Skipped(text[j])) ++j;
      if (j >= n || !IsDigit(text[j])) break;
      if (exponent < 100000000) exponent = exponent * 10 + (text[j] - u'0');
      ++j;
      used = j;
    }
    if (expNegative) exponent = -exponent;
  }
  if (significant == 0) return negative ? -0.0 : 0.0;
  const long long scale = pointShift + exponent;
  double value;
  if (significant <= 15 && scale >= -22 && scale <= 22) {
    value = static_cast<double>(mantissa);
    value = scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale];
  } else {
    std::string digits;
    for (std::size_t k = digitsStart; k < digitsEnd; ++k)
      if (IsDigit(text[k])) digits.push_back(static_cast<char>(text[k]));
    digits.push_back('e');
    digits += std::to_string(scale);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
      // Beyond the range of a double, or so small that it reads as 0.
      const long long magnitude = static_cast<long long>(digits.find('e')) + scale;
      if (magnitude > 0) RaiseOverflow();
      value = 0.0;
    }
  }
  if (std::isinf(value)) RaiseOverflow();
  return negative ? -value : value;
}

double ReadNumber(TextView text) {
  std::size_t used = 0;
  return ReadNumberPrefix(text, used);
}

namespace {

void AppendInteger(Text& out, long long v) {
  const bool negative = v < 0;
  unsigned long long u =
      negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char16_t buf[24];
  std::size_t at = sizeof buf / sizeof buf[0];
  do {
    buf[--at] = static_cast<char16_t>(u'0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) buf[--at] = u'-';
  out.append(buf + at, sizeof buf / sizeof buf[0] - at);
}

// The platform's "%.{precision}G" conversion in the form the C locale gives it, whatever the
// process locale: `precision` significant digits, trailing zeros dropped, exponent form (E, the
// exponent's sign, at least two digits) when the exponent is below -4 or at least `precision`.
// Without `leadingZero` no 0 stands before the point of magnitudes below 1. `value` is finite
// and not 0.
void AppendGeneral(Text& out, double value, int precision, bool leadingZero) {
  char buf[40];
  // [-]d.ddd...e[+-]xx[x]: one digit before the point, precision - 1 after it.
  const auto written =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
  const char* p = buf;
  const char* const last = written.ptr;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::string digits;
  for (; p < last && *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  int exponent = 0;
  if (p < last) {
    const char* e = p + 1;
    if (*e == '+') ++e;
    std::from_chars(e, last, exponent);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (negative) out.push_back(u'-');
  if (exponent >= precision || exponent < -4) {
    out.push_back(static_cast<char16_t>(digits[0]));
    if (digits.size() > 1) {
      out.push_back(u'.');
      for (std::size_t k = 1; k < digits.size(); ++k)
        out.push_back(static_cast<char16_t>(digits[k]));
    }
    out.push_back(u'E');
    out.push_back(exponent < 0 ? u'-' : u'+');
    const int a = std::abs(exponent);
    if (a < 10) out.push_back(u'0');
    AppendInteger(out, a);
    return;
  }
  if (exponent >= 0) {
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t k = 0; k < intDigits; ++k)
      out.push_back(k < digits.size() ? static_cast<char16_t>(digits[k]) : u'0');
    if (digits.size() > intDigits) {
      out.push_back(u'.');
      for (std::size_t k = intDigits; k < digits.size(); ++k)
        out.push_back(static_cast<char16_t>(digits[k]));
    }
  } else {
    if (leadingZero) out.push_back(u'0');
    out.push_back(u'.');
    for (int k = 0; k < -exponent - 1; ++k) out.push_back(u'0');
    for (char c : digits) out.push_back(static_cast<char16_t>(c));
  }
}

}  // namespace

void detail::AppendAnyNumberText(Text& out, double value) {
  if (value == 0.0) {
    out.push_back(u'0');
    return;
  }
  if (std::fabs(value) < 1e15) {
    const auto whole = static_cast<long long>(value);
    if (static_cast<double>(whole) == value) {
      AppendInteger(out, whole);
      return;
    }
  }
  if (!std::isfinite(value)) {
    // Never written by the core: every computation checks its range first.
    out += std::isnan(value) ? u"NaN" : (value < 0 ? u"-1E+309" : u"1E+309");
    return;
  }
  AppendGeneral(out, value, kSignificantDigits, false);
}

void AppendCarriedNumber(Text& out, double value) {
  if (!(std::fabs(value) >= 1e15) || !std::isfinite(value) || value != std::trunc(value)) {
    AppendNumberText(out, value);
    return;
  }
  char buf[40];
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  for (; p < written.ptr && *p != 'e'; ++p) out.push_back(static_cast<char16_t>(*p));
  // "e+15" becomes "E+15", as the canonical text writes exponents.
  out.push_back(u'E');
  ++p;
  out.push_back(static_cast<char16_t>(*p++));
  if (written.ptr - p < 2) out.push_back(u'0');
  for (; p < written.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
}

Text GeneralNumberText(double value, int precision) {
  if (value == 0.0) return std::signbit(value) ? u"-0" : u"0";
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  Text out;
  AppendGeneral(out, value, precision, true);
  return out;
}

std::size_t NumberTextLength(double value) {
  if (value == 0.0) return 1;
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    auto u = static_cast<unsigned long long>(std::fabs(value));
    std::size_t length = value < 0 ? 1 : 0;
    do {
      ++length;
      u /= 10;
    } while (u != 0);
    return length;
  }
  return NumberText(value).size();
}

Text NumberText(double value) {
  Text out;
  AppendNumberText(out, value);
  return out;
}

Text NumberWithBlank(double value) {
  Text out;
  if (!(value < 0)) out.push_back(u' ');
  AppendNumberText(out, value);
  return out;
}

Text TraceNumberText(double value) {
  Text out = NumberText(value);
  if (StartsWith(out, u".")) out.insert(0, 1, u'0');
  else if (StartsWith(out, u"-.")) out.insert(1, 1, u'0');
  return out;
}

}  // namespace zorvane
