// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/definitions_file.h"

#include <filesystem>
#include <unordered_set>
#include <utility>

#include "engine/definitions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/limits.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

// Everything from the first ";" on is a comment; what stands before it keeps one blank behind
// it, as the legacy reader left it (trimming removes it again).
void CutComment(Text& line) {
  const std::size_t semicolon = Find(line, u';');
  if (semicolon == kNoPos) return;
  line.resize(semicolon);
  line.push_back(u' ');
}

// The Always Add items in lower case, for the duplicate test.
using ItemSet = std::unordered_set<Text>;

// One line of the file after comment removal and trimming.
void TakeLine(Text line, Settings& settings, ItemSet& listed) {
  CutComment(line);
  line = Trim(line);
  if (line.empty()) return;
  if (EqualsNoCase(TextView(line).substr(0, 6), u"define")) {
    try {
      ParseDefineLine(line);
    } catch (const RunTimeError&) {
      // A limit beyond the 32-bit range: the parser changed nothing and the rest of the file
      // still counts.
    }
    return;
  }
  if (listed.insert(Lower(line)).second) settings.AlwaysAddItems.push_back(std::move(line));
}

void TakeLines(SettingsText& text) {
  Settings& settings = CurrentSettings();
  ItemSet listed;
  for (const Text& item : settings.AlwaysAddItems) listed.insert(Lower(item));
  for (Text& line : text.lines) TakeLine(std::move(line), settings, listed);
}

}  // namespace

bool FileMissing(const std::string& path) {
  if (!path.empty() && path.front() == '.') return true;
  std::error_code ec;
  // Only a regular file can count as present, and only a regular file is ever deleted: an empty
  // device or pipe is left alone.
  if (!fs::is_regular_file(path, ec)) return true;
  const auto size = fs::file_size(path, ec);
  if (ec) return true;
  if (size == 0) {
    fs::remove(path, ec);
    return true;
  }
  return false;
}

bool ReadDefinitionsFile(const std::string& path, std::string& error, TextEncoding* encoding) {
  error.clear();
  if (encoding != nullptr) *encoding = TextEncoding::Utf8;
  std::error_code ec;
  if (!fs::is_directory(path, ec) && FileMissing(path)) return true;
  SettingsText text;
  if (ReadSettingsText(path, text, error) == ReadStatus::Failed) return false;
  if (encoding != nullptr) *encoding = text.encoding;
  TakeLines(text);
  return true;
}

bool ReadExistingDefinitionsFile(const std::string& path, std::string& error) {
  error.clear();
  SettingsText text;
  if (!ReadDecodedFile(path, text, error, {kMaxDefinitionsLines, kMaxDefinitionsLineLength}))
    return false;
  TakeLines(text);
  return true;
}

}  // namespace zorvane
