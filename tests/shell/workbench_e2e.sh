#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# End-to-end: the script workbench in the real zorvane, in an Xvfb display with openbox. Types a
# script, sets a breakpoint with a click in the editor's gutter, runs (F5), steps twice (F10)
# and reads a variable from the watch pane through the clipboard; then runs on to the result.
#
# Usage: workbench_e2e.sh PATH/TO/zorvane
# Exit 77 (skipped) only when Xvfb, xdotool or xclip is not installed. With ZORVANE_SHOTS set
# to a directory, a screenshot of the paused run is left there as workbench.png.
set -u

work_name=zorvane-workbench
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
start_zorvane
# The main window as it is mapped (a window of the same title that Qt keeps unmapped has no
# geometry).
find_main() { window=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -n 1); [[ -n $window ]]; }
poll 100 find_main || fail "the Zorvane window did not appear"
clip_is '^ rolls [0-9]+ on 3d6$' || fail "no start-up roll: '$(clip)'"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key alt+s
# See All widens the window to show the script pane.
wide() { [[ $(xdotool getwindowgeometry "$window" 2>/dev/null) =~ Geometry:\ ([0-9]+)x ]] && (( BASH_REMATCH[1] > 300 )); }
poll 100 wide || fail "See All did not open the script pane: $(xdotool getwindowgeometry "$window")"
sleep 0.5
# The script editor's text, then a click in its gutter on the first line's row (the gutter is
# some 30 pixels wide from the editor's left edge, which the layout puts near x = 200).
xdotool mousemove --window "$window" 300 60 click 1
sleep 0.2
for line in 'var x' 'x = 4' 'x = x + 3' 'x = x * 2' 'result = x'; do
  xdotool type --delay 20 "$line"
  xdotool key Return
done
xdotool mousemove --window "$window" 214 24 click 1
sleep 0.3
xdotool key F5
find_bench() { bench=$(xdotool search --name '^Script Workbench$' 2>/dev/null | tail -n 1); [[ -n $bench ]]; }
if ! poll 100 find_bench; then
  [[ -n ${ZORVANE_SHOTS:-} ]] && import -window root "$ZORVANE_SHOTS/workbench_failed.png"
  fail "the run did not stop at the breakpoint: no workbench"
fi
sleep 0.5
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key F10
sleep 0.3
xdotool key F10
sleep 0.5
shots=${ZORVANE_SHOTS:-}
[[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/workbench.png"
# The watch pane, from the keyboard: every row selected and copied as "name = value".
xdotool windowactivate --sync "$bench" 2>/dev/null || xdotool windowfocus --sync "$bench"
sleep 0.3
xdotool mousemove --window "$bench" 100 120 click 1
xdotool key ctrl+a ctrl+c
clip_is '^x = 4$' || fail "watch pane after two steps: '$(clip)'"
echo "watch: '$(clip)'"
xdotool key F5
clip_is '^ rolls 14 on <current script>$' || fail "the run did not go on to its result: '$(clip)'"
echo "result: '$(clip)'"
