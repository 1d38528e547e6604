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
zorvane=$1
for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (make deps installs it)"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-open-XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [[ -f $work/zorvane.log ]] && sed 's/^/zorvane: /' "$work/zorvane.log"
  exit 1
}
poll() {
  local tries=$1; shift
  for ((n = 0; n < tries; n++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Xvfb picks a free display itself and names it (-displayfd): no other test's server can be
# taken for ours, however many start at once.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
named() { [[ -s $work/display ]]; }
if poll 100 named; then
  export DISPLAY=":$(head -n 1 "$work/display")"
  poll 50 xdotool getdisplaygeometry >/dev/null 2>&1 || unset DISPLAY
fi
[[ -n ${DISPLAY:-} ]] || fail "no Xvfb display could be started"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi

# The settings in a folder of their own, so the user's are not touched.
mkdir -p "$work/config" "$work/scripts" "$work/elsewhere"
printf 'result = 40 + 2\r\n' >"$work/scripts/answer.die"
(cd "$work/elsewhere" && exec env XDG_CONFIG_HOME="$work/config" LANG=de_DE.UTF-8 \
   "$zorvane" ../scripts/answer.die) >"$work/zorvane.log" 2>&1 &
pids+=($!)

find_window() { window=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | tail -n 1); [[ -n $window ]]; }
poll 100 find_window || fail "the Zorvane window did not appear"
# The first roll at start puts its sentence on the clipboard: the window is ready then.
clip() { xclip -o -selection clipboard 2>/dev/null; }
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
