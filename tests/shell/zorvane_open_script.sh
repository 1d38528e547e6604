#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# zorvane_open_script.sh ZORVANE: the real program in an Xvfb display, started as a file
# manager starts it for a .die file (`zorvane FILE`, a path relative to the working folder)
# under LANG=de_DE.UTF-8: the script is in the editor and its name in the die value box, so
# Enter rolls it; the window speaks German (F1 opens "Über Zorvane").
#
# Exit 77 (skipped) when Xvfb, xdotool or xclip is not installed. With ZORVANE_SHOTS set to a
# directory, a screenshot of the German window is left there.
set -u
work_name=zorvane-open
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
# This test reads the German window: the user's language, not the session's English.
unset LC_ALL LC_MESSAGES LANGUAGE

# The settings in a folder of their own, so the user's are not touched.
mkdir -p "$work/config" "$work/scripts" "$work/elsewhere"
printf 'result = 40 + 2\r\n' >"$work/scripts/answer.die"
(cd "$work/elsewhere" && exec env XDG_CONFIG_HOME="$work/config" LANG=de_DE.UTF-8 \
   "$zorvane" ../scripts/answer.die) >"$work/zorvane.log" 2>&1 &
pids+=($!)

find_shown() { window=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | tail -n 1); [[ -n $window ]]; }
poll 100 find_shown || fail "the Zorvane window did not appear"
# The first roll at start puts its sentence on the clipboard: the window is ready then.
started() { [[ $(clip) =~ ^\ rolls\ [0-9]+\ on\ 3d6$ ]]; }
poll 100 started || fail "no first roll at start: '$(clip)'"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3

xdotool mousemove --window "$window" 60 76 click 1
sleep 0.2
xdotool key Return
rolled() { [[ $(clip) == ' rolls 42 on answer.die' ]]; }
poll 100 rolled || fail "Enter after opening the script gave '$(clip)', not ' rolls 42 on answer.die'"
[[ -n ${ZORVANE_SHOTS:-} ]] && command -v import >/dev/null && import -window root "$ZORVANE_SHOTS/german_open_script.png"

xdotool key F1
# xdotool's patterns are not UTF-8: the title is found by its ASCII part and then compared.
about() { xdotool search --onlyvisible --name 'ber Zorvane$' getwindowname %@ 2>/dev/null | grep -qx 'Über Zorvane'; }
poll 100 about || fail "F1 under LANG=de_DE.UTF-8 opened no window 'Über Zorvane'"
[[ -n ${ZORVANE_SHOTS:-} ]] && command -v import >/dev/null && import -window root "$ZORVANE_SHOTS/german_about.png"
echo "ok: zorvane FILE opened the script, and the window is German"
