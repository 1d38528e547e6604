#!/usr/bin/env bash
# End-to-end: the real zorvane in an Xvfb display with openbox as the window manager. Types a
# die value, presses Enter, reads the clipboard sentence, exits with Alt+X and finds the
# profile file written beside the program.
#
# Usage: zorvane_e2e.sh PATH/TO/zorvane
# Exit 77 (skipped) only when Xvfb, xdotool or xclip is not installed. With ZORVANE_SHOTS set
# to a directory, screenshots of the compact and the See All window are left there.
set -u

zorvane=$1
for tool in Xvfb xdotool xclip; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (make deps installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-e2e-XXXXXX")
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

# Poll `command` up to `tries` times, 0.1 s apart.
poll() {
  local tries=$1; shift
  for ((n = 0; n < tries; n++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A free display: the first number without a lock file that Xvfb accepts.
for number in $(seq 91 140); do
  [[ -e /tmp/.X$number-lock ]] && continue
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$number"
  if poll 50 xdotool getdisplaygeometry >/dev/null 2>&1; then break; fi
  kill "${pids[-1]}" 2>/dev/null
  unset 'pids[-1]'
  unset DISPLAY
done
[[ -n ${DISPLAY:-} ]] || fail "no Xvfb display could be started"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi

# A portable copy: a zorvane.ini beside the program keeps the settings files there, out of the
# user's own folder.
cp "$zorvane" "$work/zorvane"
: >"$work/zorvane.ini"
(cd "$work" && exec ./zorvane) >"$work/zorvane.log" 2>&1 &
app=$!
pids+=($app)

find_window() { window=$(xdotool search --name '^Zorvane$' 2>/dev/null | tail -n 1); [[ -n $window ]]; }
poll 100 find_window || fail "the Zorvane window did not appear"
# The first roll happens at start: the clipboard holds its sentence.
first_roll() { xclip -o -selection clipboard 2>/dev/null | grep -Eq '^ rolls [0-9]+ on 3d6$'; }
poll 100 first_roll || fail "no start-up roll on the clipboard: '$(xclip -o -selection clipboard 2>&1)'"

shots=${ZORVANE_SHOTS:-}
[[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/compact.png"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 '3d6+2'
xdotool key Return

rolled() {
  sentence=$(xclip -o -selection clipboard 2>/dev/null)
  [[ $sentence =~ ^\ rolls\ ([0-9]+)\ on\ 3d6\+2$ ]]
}
poll 100 rolled || fail "clipboard after Enter: '$sentence'"
total=${BASH_REMATCH[1]}
(( total >= 5 && total <= 20 )) || fail "3d6+2 gave $total"
echo "clipboard: '$sentence'"

if [[ -n $shots ]] && command -v import >/dev/null; then
  xdotool key alt+s
  sleep 1
  import -window root "$shots/see_all.png"
  xdotool key alt+s
  sleep 0.5
fi

xdotool key alt+x
ended() { ! kill -0 "$app" 2>/dev/null; }
poll 100 ended || fail "zorvane did not end after Alt+X"
wait "$app"
status=$?
(( status == 0 )) || fail "zorvane ended with status $status"
[[ -f $work/zorvane.ini ]] || fail "zorvane.ini was not written beside the program"
grep -q '^\[location\]' "$work/zorvane.ini" || fail "zorvane.ini has no [location] section"
echo "PASS"
