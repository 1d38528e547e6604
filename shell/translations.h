// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The desktop program in the user's language: its own texts from the translations built into
// it, Qt's (the Yes/No of a message box, the file dialog) from Qt's translations on the system.
// The script language, its messages and the texts the core builds stay as they are.
#pragma once

#include <QLocale>

namespace zorvane {

// Installs the translations for `locale` in the application, replacing any installed before.
// True when the program has its own translation for the locale (English needs none, and gives
// false); without one, the texts stay English.
bool InstallTranslations(const QLocale& locale);

}  // namespace zorvane
