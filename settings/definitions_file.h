// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Reading die types and Always Add items from a definitions file ("zorvane.def").
#pragma once

#include <string>

#include "evaluate/text.h"
#include "settings/profile.h"

namespace zorvane {

// Does the path count as missing? On when its first "." is its first character, when no such
// file exists, or when the file is empty (an empty file is deleted by the probe).
bool FileMissing(const std::string& path);

// Reads the definitions file as start-up does: "define" lines go to ParseDefineLine, every other
// non-blank line becomes an Always Add item unless an equal one (without regard to case) is
// there already. Text after ";" is a comment. The file is a settings text (settings/profile.h):
// UTF-8, or else Windows-1252. A file that FileMissing counts as missing is skipped, but a
// directory is not: it is a file that cannot be read. Returns false when the file exists but
// cannot be read, with the reason in `error`. `encoding`, when given, gets the encoding the
// file was read in (UTF-8 when there was none).
bool ReadDefinitionsFile(const std::string& path, std::string& error,
                         TextEncoding* encoding = nullptr);

// Reads the file as ReadDefinitionsFile does, but without the probe: nothing is deleted, an
// empty file defines nothing, and any file that can be read counts (a pipe too). Returns false
// when the path is missing, a directory or unreadable, or past kMaxDefinitionsLines lines or
// a line of kMaxDefinitionsLineLength (a source without end, such as /dev/zero), with
// "path: reason" in `error`.
bool ReadExistingDefinitionsFile(const std::string& path, std::string& error);

}  // namespace zorvane
