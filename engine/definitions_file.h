// Reading die types and Always Add items from a definitions file ("zorvane.def").
#pragma once

#include <string>

#include "evaluate/text.h"

namespace zorvane {

// Does the path count as missing? On when its first "." is its first character, when no such
// file exists, or when the file is empty (an empty file is deleted by the probe).
bool FileMissing(const std::string& path);

// Reads the definitions file as start-up does: "define" lines go to ParseDefineLine, every other
// non-blank line becomes an Always Add item unless an equal one (without regard to case) is
// there already. Text after ";" is a comment. A missing file is skipped. Returns false when the
// file exists but cannot be read, with the reason in `error`.
bool ReadDefinitionsFile(const std::string& path, std::string& error);

// Reads the file as ReadDefinitionsFile does, but without the probe: nothing is deleted, an
// empty file defines nothing, and any file that can be read counts (a pipe too). Returns false
// when the path is missing, a directory or unreadable, with "path: reason" in `error`.
bool ReadExistingDefinitionsFile(const std::string& path, std::string& error);

}  // namespace zorvane
