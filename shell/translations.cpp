// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zorvane {

// Swaps the application's two translators, Qt's and the program's own, for those matching
// `locale`; only the program's own decides the result.
bool InstallTranslations(const QLocale& locale) {
  // Static because the application keeps only pointers to installed translators.
  static QTranslator qt;
  static QTranslator own;
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&own);
  if (qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qt);
  // For de_DE this tries zorvane_de_DE before zorvane_de; on failure Qt's translator, if loaded,
  // stays installed.
  if (!own.load(locale, QStringLiteral("zorvane"), QStringLiteral("_"), QStringLiteral(":/i18n")))
    return false;
  QCoreApplication::installTranslator(&own);
  return true;
}

}  // namespace zorvane
