// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// modINI: the profile file ("zorvane.ini") access layer.
//
// The layout is the usual profile layout: "[section]" lines open sections, "key=value" lines
// hold settings. Section and key names match without regard to case; blanks around a name or a
// value are not part of it. The file is read and written as a settings text (below): UTF-8, or
// Windows-1252 when it is not valid UTF-8, and written back in the encoding it was read in.
//
// Writes keep everything else in the file where it stands: unknown sections, unknown keys,
// comments (lines that begin with ";", never keys) and blank lines. A replaced key keeps its
// line (and the file's spelling of the key); a new key goes after the last non-blank line of
// its section; a new section goes at the end of the file, with no blank line in front of it.
//
// Every change reaches the disk by writing a temporary file beside the file (beside a symbolic
// link's target), flushing it to the device and renaming it over the old file, so that a failed
// or interrupted write leaves the old file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evaluate/limits.h"
#include "evaluate/text.h"

namespace zorvane {

// ---- Settings texts: the line format shared by zorvane.ini, zorvane.def and zorvane.dat ----

// A file that is valid UTF-8 is UTF-8. Any other is Windows-1252, which gives every byte a
// character (the five bytes the code page leaves undefined stand for the C1 controls of the same
// value), so that lines written back in the encoding they were read in keep their bytes.
enum class TextEncoding { Utf8, Windows1252 };

struct SettingsText {
  // The lines without their ends; a line ends at CR LF, at LF or at a lone CR.
  std::vector<Text> lines;
  TextEncoding encoding = TextEncoding::Utf8;
  bool byteOrderMark = false;  // the UTF-8 file began with one; it is not part of the first line
};

// The lines of a file's bytes, without their ends: CR LF, LF and a lone CR each end a line, and
// the last line may lack its end (no empty line follows a final line end).
std::vector<std::string_view> SplitLineBytes(std::string_view bytes);

SettingsText DecodeSettingsText(std::string_view bytes);

// The lines, each ended with CR LF, in `text.encoding`; in UTF-8 (no byte order mark) when a
// line holds a character that Windows-1252 lacks, or when the Windows-1252 bytes would be valid
// UTF-8, so that DecodeSettingsText gives the same lines back.
std::string EncodeSettingsText(const SettingsText& text);

enum class ReadStatus {
  Read,
  Missing,  // no such file; also a device or a pipe, which is never opened
  Failed,   // the file exists but cannot be read; a directory counts as such a file
};

// Reads and decodes a settings file. On Failed, `error` is "path: reason" ("…/zorvane.def:
// Permission denied", "…/zorvane.ini: Is a directory") and `text` is empty.
ReadStatus ReadSettingsText(const std::string& path, SettingsText& text, std::string& error);

// All bytes of any file that can be opened, a pipe too. Returns false with the errno value in
// `error` when it is missing, a directory or unreadable.
bool ReadFileBytes(const std::string& path, std::string& bytes, int& error);

// How much of a file of lines a read takes at most, so that a source without end (/dev/zero,
// an endless pipe) or a runaway one ends the read with a reason instead of taking all memory.
struct LineLimits {
  std::size_t lines = SIZE_MAX;       // lines of the file, a last one without its end included
  std::size_t lineLength = SIZE_MAX;  // UTF-16 units of one decoded line, its end not counted
};

// ReadFileBytes for a file of lines (as SplitLineBytes splits them), read a chunk at a time and
// given up at the first line past `limits`. Returns false with the reason in `reason`: the
// system's ("Permission denied") or the limit's ("more than 32767 lines", "line 2 is longer
// than 32766 characters"). A line is measured here in bytes, of which a UTF-16 unit takes at
// most three; LineLengthWithin measures the decoded lines.
bool ReadLineFile(const std::string& path, const LineLimits& limits, std::string& bytes,
                  std::string& reason);
// Whether every line is within limits.lineLength; if not, the limit's reason as above.
bool LineLengthWithin(const std::vector<Text>& lines, const LineLimits& limits,
                      std::string& reason);

// Reads and decodes any file that can be opened, a pipe too, without the checks above, within
// `limits`. Returns false with "path: reason" in `error` when it is missing, a directory,
// unreadable or past a limit.
bool ReadDecodedFile(const std::string& path, SettingsText& text, std::string& error,
                     const LineLimits& limits = {});

// IniReadString returns at most kMaxProfileValue units; longer values are cut. A cut that would
// split a surrogate pair drops the pair's first half too.

// A profile file held in memory, line by line, so that writing it back reproduces every line
// that was not changed.
class ProfileDocument {
 public:
  // Reads the bytes of a profile file.
  static ProfileDocument Parse(std::string_view bytes);
  ProfileDocument() = default;
  explicit ProfileDocument(SettingsText text) : text_(std::move(text)) {}

  // The value of the first matching key of the first matching section, trimmed of blanks; no
  // value when the section or the key is absent. Not cut to kMaxProfileValue.
  std::optional<Text> Get(TextView section, TextView key) const;

  // Replaces the key's value or adds the key (and the section) as described above.
  void Set(TextView section, TextView key, TextView value);

  // The file's bytes in the encoding it was read in (see EncodeSettingsText), every line ended
  // with CR LF.
  std::string Serialize() const;

  bool Empty() const { return text_.lines.empty(); }

 private:
  SettingsText text_;
};

// Writes `bytes` to `path` through a temporary file in the same directory: write, flush to
// the device, rename over `path`. When `path` is a symbolic link (or a chain of them) the link's
// final target is written that way, and it need not exist yet; the links stay links. On failure
// the file is untouched, the temporary file is removed, and `error` holds a description
// ("zorvane.ini: No space left on device"). A target that exists and is no regular file (a
// device, a FIFO) is never replaced: the write fails ("...: not a regular file; it is left as
// it is").
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Removes the temporary files that writes of `path` cut short (a kill during a save) left
// beside its target: regular files named as WriteFileAtomically names them (the file's name,
// ".", six letters or digits) and written over a minute ago, so that a write under way in
// another instance is not disturbed.
void RemoveStaleTemporaryFiles(const std::string& path);

// Test seam: replaces the step that writes the bytes into the temporary file. The step gets
// the temporary file's path and the bytes and returns false with `error` set to fail the
// write (the temporary file may hold part of the bytes by then). An empty function restores
// the real step.
using AtomicWriteStep =
    std::function<bool(const std::string& tempPath, std::string_view bytes, std::string& error)>;
void SetAtomicWriteStepForTesting(AtomicWriteStep step);

// What the Ini operations hold between calls, kept in the state.
struct IniState {
  Text section;
  std::string file;
  bool registered = false;
  // An update in progress.
  bool updating = false;
  std::string updateFile;
  ProfileDocument document;
  bool changed = false;
  std::string loadError;  // the held file exists but could not be read: it is not written
  std::string lastWriteError;
};

// The four operations act on the section and the file of the last IniRegister. Called while
// nothing is registered, each shows IniLogicError and returns 0 or the empty text without
// touching any file.
//
// Between IniBeginUpdate and IniEndUpdate, reads and writes of that file work on one copy in
// memory, and IniEndUpdate writes it out once; outside such an update every IniWrite* rewrites
// the file at once (atomically). A write outside an update that fails is remembered for
// IniTakeWriteError.

// Stores both with leading and trailing blanks removed and sets the registered flag.
void IniRegister(const Text& section, const std::string& file);

// The key's value read as a signed decimal integer (an optional sign and the digits that
// follow; no digits read as 0; beyond 32 bits clamps to the 32-bit range), or `defaultValue`
// when the key is absent or its value is empty.
int IniReadInt(const Text& key, int defaultValue);

// The key's value (empty when present and empty), or `defaultValue` when the key is absent;
// cut to kMaxProfileValue units.
Text IniReadString(const Text& key, const Text& defaultValue);

// Writes the value as plain decimal text ("-1", "0", "2750").
void IniWriteInt(const Text& key, int value);

// Writes the text as it stands, leading blank included.
void IniWriteString(const Text& key, const Text& value);

// The "IniFile Logic Error" message box, through the current host.
void IniLogicError();

// Loads `file` (missing or unreadable: an empty document) and holds it in memory for the
// following reads and writes of that file. When `file` does not exist and `startFrom` is not
// empty, the document starts as the file `startFrom` instead (which is never written).
void IniBeginUpdate(const std::string& file, const std::string& startFrom = {});
// Writes the held document out atomically when it was changed and drops it. Returns false
// with `error` set when the write failed, or when the file existed but could not be read at
// IniBeginUpdate (it is then not written, so that none of its lines is lost); the file then is
// as it was before the update.
bool IniEndUpdate(std::string& error);

// The description of the last failed write outside an update, cleared by the call; empty
// when every write succeeded.
std::string IniTakeWriteError();

}  // namespace zorvane
