#include "evaluate/number.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "evaluate/failure.h"

namespace zorvane {
namespace {

bool Skipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

}  // namespace

double ReadNumberPrefix(TextView text, std::size_t& used) {
  std::string buf;
  std::size_t i = 0;
  used = 0;
  const std::size_t n = text.size();
  auto skip = [&] {
    while (i < n && Skipped(text[i])) ++i;
  };
  skip();
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    buf.push_back(static_cast<char>(text[i]));
    ++i;
  }
  bool digits = false, point = false;
  for (;;) {
    skip();
    if (i >= n) break;
    const char16_t c = text[i];
    if (IsDigit(c)) {
      buf.push_back(static_cast<char>(c));
      digits = true;
    } else if (c == u'.' && !point) {
      buf.push_back('.');
      point = true;
    } else {
      break;
    }
    ++i;
    used = i;
  }
  if (!digits) return 0.0;
  skip();
  if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    while (j < n && Skipped(text[j])) ++j;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) {
      exponent.push_back(static_cast<char>(text[j]));
      ++j;
    }
    bool expDigits = false;
    for (;;) {
      while (j < n && Skipped(text[j])) ++j;
      if (j >= n || !IsDigit(text[j])) break;
      exponent.push_back(static_cast<char>(text[j]));
      expDigits = true;
      ++j;
      used = j;
    }
    if (expDigits) buf += exponent;
  }
  errno = 0;
  const double value = std::strtod(buf.c_str(), nullptr);
  if (std::isinf(value)) RaiseOverflow();
  return value;
}

double ReadNumber(TextView text) {
  std::size_t used = 0;
  return ReadNumberPrefix(text, used);
}

namespace {

void AppendInteger(Text& out, long long v) {
  char16_t buf[24];
  int len = 0;
  const bool negative = v < 0;
  unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v)
                                  : static_cast<unsigned long long>(v);
  do {
    buf[len++] = static_cast<char16_t>(u'0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) out.push_back(u'-');
  while (len > 0) out.push_back(buf[--len]);
}

}  // namespace

void AppendNumberText(Text& out, double value) {
  if (value == 0.0) {
    out.push_back(u'0');
    return;
  }
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    AppendInteger(out, static_cast<long long>(value));
    return;
  }
  if (!std::isfinite(value)) {
    // Never written by the core: every computation checks its range first.
    out += std::isnan(value) ? T("NaN") : (value < 0 ? T("-1E+309") : T("1E+309"));
    return;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  // buf: [-]d.dddddddddddddde[+-]xx[x]
  const char* p = buf;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::string digits;
  while (*p && *p != 'e') {
    if (*p != '.') digits.push_back(*p);
    ++p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (negative) out.push_back(u'-');
  if (exponent >= 15 || exponent < -4) {
    out.push_back(static_cast<char16_t>(digits[0]));
    if (digits.size() > 1) {
      out.push_back(u'.');
      for (std::size_t k = 1; k < digits.size(); ++k) out.push_back(static_cast<char16_t>(digits[k]));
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
    out.push_back(u'.');
    for (int k = 0; k < -exponent - 1; ++k) out.push_back(u'0');
    for (char c : digits) out.push_back(static_cast<char16_t>(c));
  }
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
