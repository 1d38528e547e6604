// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The program's settings, as the profile and definitions files keep them.
//
// Flags are -1 for on and 0 for off; any value other than 0 counts as on. Measures are twips.
#pragma once

#include <array>
#include <vector>

#include "evaluate/text.h"

namespace zorvane {

struct FontRecord {
  Text name;
  float size;  // points
  int bold;    // flag
  int italic;  // flag
};

struct WindowPlacement {
  int left = 0, top = 0, width = 0, height = 0;  // twips
};

struct Settings {
  Text DieType = u"6";
  int AddDice = -1;
  int NewFirst = 0;
  int KeepNum = 10;
  int KeepAlways = 0;
  int LongResults = -1;
  int MarginIncrement = 4;
  int RollLog = -1;  // every roll of the desktop program is kept in the roll log
  int OnTop = 0;
  int SeeAll = 0;
  int WindowState = 0;  // 0 normal, 1 minimised, 2 maximised
  WindowPlacement Placement;
  int Splitter = 2750;  // twips
  // 1 "Results" (the long results box), 2 "Script" (the editor), 3 "Output" (output windows).
  std::array<FontRecord, 3> Fonts{{
      {u"MS Sans Serif", 8.25f, 0, 0},
      {u"MS Sans Serif", 8.25f, -1, 0},
      {u"MS Sans Serif", 12.0f, 0, 0},
  }};
  std::vector<Text> AlwaysAddItems;
};

inline bool On(int flag) { return flag != 0; }

}  // namespace zorvane
