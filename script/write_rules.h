// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Where a script may write: the files that OPEN FILE opens.
//
// A script shared by a stranger must not reach the player's other files. It writes without a
// question only beneath its own folder (and beneath folders the player granted): a name
// resolved there one component at a time, with no ".." and through no symbolic link, to a
// regular file or a new one. Character devices (/dev/null) may be written wherever they are.
// The settings files are never written. Any other file is put to the person through the host
// (Host::AllowScriptWrite), who may let it through for the rest of the run.
#pragma once

#include <filesystem>
#include <vector>

#include "evaluate/text.h"

namespace zorvane {

struct ScriptWriteRules {
  // The folder of the script's file, absolute; empty for a script that is in no file (typed
  // into the editor, read from standard input): then the current folder at each OPEN FILE.
  // Relative file names are resolved here.
  std::filesystem::path scriptFolder;
  // How the question names the script: its file name ("pirates.die"); "" for none.
  Text scriptName;
  // Folders that hold zorvane.ini, zorvane.def and zorvane.dat: those three are never a
  // script's to write, under whatever name or link they are reached.
  std::vector<std::filesystem::path> settingsFolders;
  // Further folders the player lets every script write beneath (zorvane-roll's --allow-write),
  // absolute. Each folder's own path may hold links: the player named it.
  std::vector<std::filesystem::path> grantedFolders;
};

// Opens the file that OPEN FILE names, for writing, without truncating it: a descriptor, or -1
// when the file cannot be opened or the script may not write it (the person was asked where
// the rules say so; `allowedThisRun` holds the files the person let through in this run, and
// gains one when the person allows it). `opened` is the file's absolute path.
int OpenScriptFile(const Text& fileName, std::vector<std::filesystem::path>& allowedThisRun,
                   std::filesystem::path& opened);

}  // namespace zorvane
