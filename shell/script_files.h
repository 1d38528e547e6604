// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Script files on disk: plain text lines, each ended by CR LF, UTF-8. They are read with
// ReadScriptFile (script/script.h).
#pragma once

#include <QString>

#include "script/script.h"

namespace zorvane {

// Writes each line followed by CR LF. The file is written aside and replaces the old one only
// when every byte is on disk, so a failed write leaves the old file as it was. On failure
// returns false with the reason in `error`.
bool WriteScriptFile(const QString& path, const ScriptLines& lines, QString& error);

// The name a script is saved under: the chosen name, with ".die" added when the file name (its
// folder aside) lacks it in any case, so that rolling the name runs the script.
QString ScriptSaveName(const QString& chosen);

// The name as the script pane keeps it: trimmed of spaces, and without its directory when that
// is the current working directory. Case is kept.
QString ScriptNameForDisplay(const QString& path);

// Is there no script to load under this name? A name beginning with "." counts as missing;
// an existing empty file counts as missing and is deleted.
bool ScriptFileMissing(const QString& path);

}  // namespace zorvane
