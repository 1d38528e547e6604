// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The main window's geometry in twips (1/1440 inch): the design places of its controls, the
// compact and See All sizes, the resize limits and the two panes around the splitter.
//
// Window widths and heights here are outer sizes (frame included); control places are in
// client coordinates. Nothing here knows pixels: frmMain converts through the screen's logical
// resolution.
#pragma once

#include <array>

namespace zorvane {

enum LayoutControl : int {
  kLblResultCaption,
  kLblResult,
  kLblDieValueCaption,
  kComboDieValue,
  kBtnRoll,
  kBtnExit,
  kChkResults,
  kBtnPrefs,
  kImage1,
  kLabel1,
  kTxtEachResult,
  kLblScript,
  kBtnNewScript,
  kTxtScript,
  kBtnLoadScript,
  kBtnSaveScript,
  kLneSplit,  // a vertical line: its width is left to the painter
  kLayoutControlCount
};

struct TwipsRect {
  float left, top, width, height;
};

struct OuterSize {
  int width, height;  // twips
};

namespace layout {
inline constexpr int kDesignClientWidth = 6360;
inline constexpr int kDesignClientHeight = 5385;
inline constexpr OuterSize kSeeAllSize{5760, 4755};
inline constexpr OuterSize kCompactSize{2880, 3555};
inline constexpr int kMinWidthSeeAll = 4320;
inline constexpr int kMinWidthCompact = 2880;
inline constexpr int kMinHeight = 1100;
inline constexpr int kMaxHeightCompact = 3555;
inline constexpr int kSeeAllLayoutHeight = 4755;  // the lower controls never sit higher
inline constexpr int kScriptPaneRightMargin = 150;
inline constexpr int kLeastRightOfSplitter = 1440;
inline constexpr int kDefaultSplitter = 2750;
inline constexpr int kSplitterBand = 130;  // the sizing pointer's band right of Splitter
}  // namespace layout

struct MainLayout {
  std::array<TwipsRect, kLayoutControlCount> rects;  // twips, client coordinates
  bool scriptPaneVisible = false;                    // txtEachResult, the script pane and lneSplit
  int splitter = layout::kDefaultSplitter;           // twips, client x
};

MainLayout DesignLayout(int splitter = layout::kDefaultSplitter);

// The first half of a resize: brings the outer size into its limits, shows or hides the See All
// controls and places the lower controls. Returns the outer size the window must take.
OuterSize ResizeLayout(MainLayout& layout, bool seeAll, double outerWidth, double outerHeight);

// The second half, once the window has the size ResizeLayout returned: pulls the splitter in
// when the client area is too narrow for it and arranges the panes (See All), or fits the left
// pane to the window's width (compact).
void FinishResize(MainLayout& layout, bool seeAll, int outerWidth, double clientWidth,
                  double clientHeight);

// Places both panes around layout.splitter. Only meaningful with See All on.
void ArrangePanes(MainLayout& layout, double clientWidth, double clientHeight);

// Is client x (twips) over the splitter's pointer band?
inline bool OverSplitter(int splitter, double x) {
  return x >= splitter && x <= splitter + layout::kSplitterBand;
}

}  // namespace zorvane

namespace zorvane {

// Where a drag of the splitter that ends at client x (twips) puts it: the mark follows the
// pointer; the left pane stays wide enough for Prefs and the notice, which keep their design
// widths, and the script pane keeps what the resize rule leaves it. When the window is too
// narrow for both, the left pane wins.
int DraggedSplitter(double x, double clientWidth);

}  // namespace zorvane
