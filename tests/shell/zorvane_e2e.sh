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

# The program directory is where the settings files go when it is writable.
cp "$zorvane" "$work/zorvane"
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

# The dialogs, in a second start of the program with its own directory: a script run at start
# asks through the number dialog, offers a pick list, prints to an output window and pauses;
# then a die type defined in Preferences is rolled from the die value box.
dialogs_e2e() {
  local dir=$work/dialogs
  mkdir -p "$dir"
  cp "$zorvane" "$dir/zorvane"
  # The first Always Add item is loaded and rolled at start.
  printf 'ask.die\r\n' >"$dir/zorvane.def"
  printf '%s\n' 'logoff' 'var n' 'get n, How many?' 'list w' 'listbegin w' 'item pear' \
    'item apple' 'listend' 'var c' 'picklist w, c, 1' 'open window out' \
    'printnl out, "got " n' 'printnl out, "item " c' 'pause' 'result = n * 10 + c' >"$dir/ask.die"
  (cd "$dir" && exec ./zorvane) >"$work/zorvane.log" 2>&1 &
  app=$!
  pids+=($app)

  named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1; }
  shown() { [[ -n $(named "$1") ]]; }
  gone() { [[ -z $(named "$1") ]]; }
  wait_named() { poll 100 shown "$1" || fail "no window '$1'"; }
  wait_gone() { poll 50 gone "$1" || fail "the window '$1' stayed open"; }
  activate() {
    local w
    w=$(named "$1")
    xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
  }

  wait_named '^Get\.\.\.$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/get.png"
  activate '^Get\.\.\.$'
  xdotool type --delay 30 '7abc'
  xdotool key Return

  wait_named '^Pick List\.\.\.$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/pick.png"
  activate '^Pick List\.\.\.$'
  # Sorted: apple (item 2) is the first row; pear, the default, is selected.
  xdotool key Up Return

  wait_named '^Paused\.\.\.$'
  wait_named '^Output Window  1: out$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/pause.png"
  activate '^Output Window  1: out$'
  xdotool key ctrl+a ctrl+c
  printed() { [[ $(xclip -o -selection clipboard 2>/dev/null) == $'got 7\nitem 2' ]]; }
  poll 50 printed || fail "output window text: '$(xclip -o -selection clipboard 2>&1)'"
  activate '^Paused\.\.\.$'
  xdotool key Return
  ran() { xclip -o -selection clipboard 2>/dev/null | grep -qx ' rolls 72 on ask.die'; }
  poll 100 ran || fail "script result: '$(xclip -o -selection clipboard 2>&1)'"

  # Preferences: Add a die type Q from 5 to 5, Okay, then roll 3dQ.
  find_window || fail "the Zorvane window is gone"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key alt+p
  wait_named '^Preferences$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/prefs.png"
  xdotool key alt+a
  wait_named '^Define Die Types$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/define.png"
  xdotool type --delay 30 'Q'
  xdotool key Tab Tab
  xdotool type --delay 30 '5'
  xdotool key Tab
  xdotool type --delay 30 '5'
  xdotool key Return
  wait_gone '^Define Die Types$'
  activate '^Preferences$'
  xdotool key alt+o
  wait_gone '^Preferences$'
  grep -q '^define dQ = 5 to 5' "$dir/zorvane.def" || fail "zorvane.def: $(cat "$dir/zorvane.def")"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 '3dQ'
  xdotool key Return
  rolled_q() { xclip -o -selection clipboard 2>/dev/null | grep -qx ' rolls 15 on 3dQ'; }
  poll 100 rolled_q || fail "3dQ: '$(xclip -o -selection clipboard 2>&1)'"

  xdotool key F1
  wait_named '^About Zorvane$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/about.png"
  activate '^About Zorvane$'
  xdotool key Escape
  wait_gone '^About Zorvane$'

  find_window
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key alt+x
  poll 100 ended || fail "zorvane did not end after Alt+X (dialogs)"
  echo "dialogs: GET, PICKLIST, output window, PAUSE, Preferences, About"
}
dialogs_e2e

echo "PASS"
