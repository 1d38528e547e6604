// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/main_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorvane {
namespace {

// Works out where the main window's controls go, in twips, without touching a widget. A layout
// starts as a copy of kDesign; a resize then takes two steps, ResizeLayout for the outer size and
// the vertical places, and FinishResize for the splitter and the widths once the client size is
// known. The table is indexed by LayoutControl, so its rows must keep the order of that enum.
constexpr std::array<TwipsRect, kLayoutControlCount> kDesign{{
    {120, 0, 2535, 255},      // lblResultCaption
    {120, 240, 2535, 375},    // lblResult
    {120, 720, 2535, 255},    // lblDieValueCaption
    {120, 960, 2535, 360},    // comboDieValue
    {120, 1440, 1215, 495},   // btnRoll
    {1455, 1440, 1200, 495},  // btnExit
    {120, 2040, 1215, 375},   // chkResults
    {1560, 2040, 1095, 375},  // btnPrefs
    {120, 2520, 480, 480},    // Image1
    {720, 2520, 1935, 615},   // Label1
    {120, 3240, 2535, 1095},  // txtEachResult
    {2880, 0, 2295, 255},     // lblScript
    {5160, 0, 495, 255},      // btnNewScript
    {2880, 240, 2775, 1695},  // txtScript
    {2880, 2040, 1335, 495},  // btnLoadScript
    {4320, 2040, 1335, 495},  // btnSaveScript
    {2760, 120, 0, 4200},     // lneSplit
}};

// The left pane's controls take width w, Roll and Exit half of it each.
void FitLeftPane(MainLayout& layout, float w) {
  // These five start at the same left edge, 120, so one width lines up their right edges as well.
  for (LayoutControl c :
       {kLblResultCaption, kLblResult, kLblDieValueCaption, kComboDieValue, kTxtEachResult}) {
    layout.rects[c].width = w;
  }
  TwipsRect& roll = layout.rects[kBtnRoll];
  TwipsRect& exit = layout.rects[kBtnExit];
  roll.width = w / 2;
  // Exit starts where Roll ends: with w = 2400, Roll covers 120 to 1320 and Exit 1320 to 2520.
  exit.left = roll.left + w / 2;
  exit.width = w / 2;
}

int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// The widths are still those of the design, whatever splitter is passed; FinishResize or
// ArrangePanes has to fit them.
MainLayout DesignLayout(int splitter) {
  MainLayout layout;
  layout.rects = kDesign;
  layout.splitter = splitter;
  return layout;
}

OuterSize ResizeLayout(MainLayout& layout, bool seeAll, double outerWidth, double outerHeight) {
  using namespace layout;
  int w = RoundToInt(outerWidth);
  int h = RoundToInt(outerHeight);
  w = std::max(w, seeAll ? kMinWidthSeeAll : kMinWidthCompact);
  layout.scriptPaneVisible = seeAll;
  h = std::max(h, kMinHeight);
  auto& r = layout.rects;
  if (seeAll) {
    // A window lower than 4755 is laid out as if it had that height, so its edge cuts the lower
    // controls off and they do not climb over the upper ones.
    const float l = static_cast<float>(std::max(h, kSeeAllLayoutHeight));
    r[kBtnPrefs].top = r[kChkResults].top = l - 1515;
    r[kTxtEachResult].top = 2040;
    // Needs the tops set just above. With l = 4755 the check box is at 3240 and the height is 3240
    // - 2040 - 105 = 1095, as in the design.
    r[kTxtEachResult].height = r[kBtnPrefs].top - 2040 - 105;
    r[kImage1].top = r[kLabel1].top = r[kBtnSaveScript].top = r[kBtnLoadScript].top = l - 1035;
    r[kTxtScript].height = r[kBtnSaveScript].top - r[kTxtScript].top - 105;
  } else {
    h = std::min(h, kMaxHeightCompact);
    r[kBtnPrefs].top = r[kChkResults].top = 2040;
    r[kImage1].top = r[kLabel1].top = 2520;
    // h is the outer height, so this place lies below the client area and the box is out of sight.
    r[kTxtEachResult].top = static_cast<float>(h + 105);
  }
  return {w, h};
}

void FinishResize(MainLayout& layout, bool seeAll, int outerWidth, double clientWidth,
                  double clientHeight) {
  if (seeAll) {
    // At client width 4000, 4000 - 1440 = 2560 is less than 2750 + 130, so the splitter moves from
    // 2750 to 2560. Widening the window again leaves it there.
    if (clientWidth - layout::kLeastRightOfSplitter < layout.splitter + layout::kSplitterBand) {
      layout.splitter = RoundToInt(clientWidth - layout::kLeastRightOfSplitter);
    }
    ArrangePanes(layout, clientWidth, clientHeight);
  } else {
    FitLeftPane(layout, static_cast<float>(outerWidth - 350));
  }
}

void ArrangePanes(MainLayout& layout, double clientWidth, double clientHeight) {
  auto& r = layout.rects;
  // A splitter at 2750 gives a width of 2575; from 120 the controls end at 2695, 55 short of it.
  FitLeftPane(layout, static_cast<float>(layout.splitter - 175));
  const int x = layout.splitter + 175;
  // Clamped before the cast, as a larger width would not fit 16 bits. Client width 6000 and
  // splitter 2750 give x = 2925 and rw = 2925.
  const auto rw = static_cast<std::int16_t>(
      std::clamp(RoundToInt(clientWidth - layout::kScriptPaneRightMargin - x), -32768, 32767));
  const auto fx = static_cast<float>(x);
  r[kTxtScript].left = fx;
  r[kTxtScript].width = rw;
  r[kLblScript].left = fx;
  r[kLblScript].width = static_cast<float>(rw) - r[kBtnNewScript].width;
  r[kBtnNewScript].left = fx + r[kLblScript].width;
  // Whole twips: a width of 2925 gives two buttons of 1462, one twip short of the text box's edge.
  const int half = rw / 2;
  r[kBtnLoadScript].left = fx;
  r[kBtnLoadScript].width = static_cast<float>(half);
  r[kBtnSaveScript].left = fx + static_cast<float>(half);
  r[kBtnSaveScript].width = static_cast<float>(half);
  r[kLneSplit] = {static_cast<float>(layout.splitter + 65), 0, 0, static_cast<float>(clientHeight)};
}

}  // namespace zorvane

namespace zorvane {

int DraggedSplitter(double x, double clientWidth) {
  // The left pane ends at Splitter - 55; Prefs and the notice keep their design widths and
  // must stay clear of the mark and the script pane.
  int coveredRight = 0;
  // Prefs and Label1 reach furthest, to 2655, so least comes to 2710.
  for (LayoutControl c : {kBtnPrefs, kLabel1, kChkResults, kImage1}) {
    coveredRight = std::max(coveredRight, static_cast<int>(kDesign[c].left + kDesign[c].width));
  }
  const int least = coveredRight + 55;
  const int most =
      static_cast<int>(clientWidth) - layout::kLeastRightOfSplitter - layout::kSplitterBand;
  // The mark is drawn at splitter + 65; taking 65 off puts it under the pointer.
  const int wanted = static_cast<int>(std::nearbyint(x)) - 65;
  // std::clamp would not do, as it needs least <= most, which a narrow window breaks.
  return std::max(least, std::min(wanted, most));
}

}  // namespace zorvane
