// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Texts across the seam: the core's UTF-16 Text and Qt's QString hold the same code units.
#pragma once

#include <QString>

#include "evaluate/text.h"

namespace zorvane {

inline QString ToQString(TextView text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline Text ToText(const QString& text) { return text.toStdU16String(); }

// The core ends lines with CR LF; Qt's text boxes and message boxes want LF.
inline QString ToDisplayText(TextView text) {
  QString s = ToQString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace zorvane
