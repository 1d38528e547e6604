// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Where the settings files live, and reading and writing them as start-up, Preferences and
// exit do.
//
// The three files sit side by side in one settings directory: "zorvane.ini" (the profile,
// see settings/profile.h), "zorvane.def" (die type definitions and Always Add items, see
// settings/definitions_file.h) and "zorvane.dat" (the legacy data file, only ever read). All
// are settings texts (settings/profile.h): UTF-8, or else Windows-1252, written back in the
// encoding they were read in. A file that a load could not read is not written by the saves
// that follow it.
//
// The settings in memory are CurrentSettings() and CurrentDieTables(). The main window's
// placement and state travel through Settings::Placement (twips) and Settings::WindowState:
// the window copies its geometry there before SaveSettings and applies them after
// LoadSettings.
#pragma once

#include <string>
#include <utility>

#include "settings/profile.h"

namespace zorvane {

// What the last load found, for the saves of the same run: a file that could not be read is
// never written over (what it holds is not in memory), and the definitions file, which each
// save writes anew, keeps the encoding it was read in.
struct FilesAsRead {
  bool profileFailed = false;
  bool definitionsFailed = false;
  TextEncoding definitionsEncoding = TextEncoding::Utf8;
  // Script items (Always Add items naming a .die file) that the profile did not list as known
  // when the start read them: they came into zorvane.def or zorvane.dat from outside the
  // program since it last saved, and are not run at start without asking.
  std::vector<Text> unconfirmedScripts;
  int knownScriptsListed = 0;  // entries of the profile's [StartScripts] as read
};

inline constexpr char kProfileFileName[] = "zorvane.ini";
inline constexpr char kDefinitionsFileName[] = "zorvane.def";
inline constexpr char kDataFileName[] = "zorvane.dat";

// The directory of the running executable (absolute, no trailing separator); empty when the
// platform cannot tell.
std::string ProgramDirectory();

// The per-user configuration directory: $XDG_CONFIG_HOME/zorvane when that variable holds an
// absolute path, else $HOME/.config/zorvane. Not created here; SaveSettings creates it.
std::string UserConfigDirectory();

// The per-user state directory, for what is kept between runs but is no setting (the prompt's
// history): $XDG_STATE_HOME/zorvane, else $HOME/.local/state/zorvane. Not created here.
std::string UserStateDirectory();

// Where the three files are read and written.
struct SettingsFolder {
  SettingsFolder(std::string writable, std::string readOnly = {})
      : directory(std::move(writable)), fallback(std::move(readOnly)) {}

  std::string directory;  // read, and the only one ever written
  // Empty, or a directory that is only read: a file that `directory` does not hold yet is read
  // from here (an installed program's own directory, which the user cannot write).
  std::string fallback;
};

// The settings folder for a program in `programDirectory`. The program directory counts only
// when it already holds a zorvane.ini or zorvane.def (a portable copy, or files the user put
// there), so that an installed program never writes beside its binary: then it is that
// directory itself when writable, else UserConfigDirectory() with the program directory as the
// fallback. Otherwise it is UserConfigDirectory() alone. Nothing is created or written.
SettingsFolder SettingsDirectory(const std::string& programDirectory);
// SettingsDirectory(ProgramDirectory()).
SettingsFolder SettingsDirectory();

// The absolute path of `fileName` in `directory`. Absolute, because a path that begins with
// "." counts as missing to FileMissing.
std::string SettingsFilePath(const std::string& directory, const char* fileName);

// Reads the legacy data file of `folder` into the settings and the die tables: "die=" sets
// DieType (lower case), "define" lines are definitions, other lines are Always Add items (no
// duplicate test). An empty file is deleted (FileMissing); a missing one is skipped. Returns
// the description of a file that exists but cannot be read, else the empty text.
std::string ReadDataFile(const SettingsFolder& folder);

struct LoadResult {
  // On when the profile holds a [location] key and the window was not minimised: the window is
  // to be moved and sized to Settings::Placement. Off on a first start, so that the window
  // opens at its design size where the toolkit puts it.
  bool placementRead = false;
  // Each file that exists but could not be read, one per line ("…/zorvane.def: Permission
  // denied", "…/zorvane.ini: Is a directory"); empty when all went well. The settings then
  // hold what could be read.
  std::string error;
};

// Reads the definitions file, then the profile file, into the settings. `windowMinimised`:
// the window is minimised at this moment, so the placement is not read. Missing keys leave the
// settings as they are, except Splitter (2750) and WindowState (0). Integers outside the 16-bit
// range, negative KeepNum or MarginIncrement, and a WindowState other than 0, 1 or 2 count as
// absent; a flag other than 0 reads as -1. An empty definitions file is deleted.
LoadResult LoadSettings(const SettingsFolder& folder, bool windowMinimised);

// Writes the profile file (sections location, Flags, Fonts, splitter, Settings, in that order
// for a new file; [location] is left alone while `windowMinimised`) and then rewrites the
// definitions file, each through a temporary file renamed over the old one (over a symbolic
// link's target), in the folder's directory; a first profile there starts from the fallback's.
// A file that the last load could not read is skipped without a word. Creates the directory
// when needed. Returns the description of the first failure, or the empty text; a failure
// leaves the old file whole and the settings in memory untouched, and the caller shows it once.
// When the profile cannot be written the definitions file is still tried.
std::string SaveSettings(const SettingsFolder& folder, bool windowMinimised);

// ReadDataFile and LoadSettings (with the window not minimised) for programs that only use
// the settings, such as zorvane-roll: nothing is created, written or deleted, empty files
// included.
LoadResult LoadSettingsReadOnly(const SettingsFolder& folder);

// Was the Always Add item `item` a script item that no save of the program wrote, and that the
// person has not confirmed since? Then the desktop asks before it runs it at start.
bool StartScriptUnconfirmed(const Text& item);
// The person let `item` run: from now on, and after the next save at every start, it is known.
void ConfirmStartScript(const Text& item);

// Start-up's first steps for the settings: the defaults of Settings, no Always Add items,
// empty die tables, and no file known to be unreadable.
void ResetSettings();

}  // namespace zorvane
