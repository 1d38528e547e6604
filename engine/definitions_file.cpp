#include "engine/definitions_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "engine/definitions.h"
#include "engine/settings.h"
#include "evaluate/failure.h"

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
  if (listed.insert(Lower(line)).second) settings.AlwaysAddItems.push_back(line);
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

bool ReadDefinitionsFile(const std::string& path, std::string& error) {
  error.clear();
  if (FileMissing(path)) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  // The file is UTF-8; a byte order mark in front of the first line is not part of it.
  std::string_view rest(bytes);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);

  // A line ends at CR LF, at LF or at a lone CR.
  Settings& settings = CurrentSettings();
  ItemSet listed;
  for (const Text& item : settings.AlwaysAddItems) listed.insert(Lower(item));
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    TakeLine(FromUtf8(rest.substr(0, end)), settings, listed);
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (rest[end] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
    rest.remove_prefix(next);
  }
  return true;
}

}  // namespace zorvane
