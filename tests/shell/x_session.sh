# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests: an Xvfb display on a free number with openbox as the window
# manager, a work folder that goes with the test, and the helpers every test uses. The test
# sets `work_name` (its work folder's prefix) before sourcing; afterwards DISPLAY is set,
# `work` is the folder, `pids` the processes to end at exit, and a portable copy of zorvane
# (`$work/zorvane` with an empty zorvane.ini beside it, so the settings stay in the folder)
# is ready for start_zorvane.
#
# Exits 77 (skipped) only when Xvfb, xdotool or xclip is not installed.

zorvane=$1
for tool in Xvfb xdotool xclip; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (make deps installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/${work_name:-zorvane-e2e}-XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The roll log goes to the state folder: one of the test's own.
export XDG_STATE_HOME=$work/state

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
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANGUAGE LC_MESSAGES
# The windows are found by their English titles, whatever language the desktop speaks.
export LC_ALL=C.UTF-8

if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi

cp "$zorvane" "$work/zorvane"
: >"$work/zorvane.ini"

# Starts the portable copy in the background: `app` is its process.
start_zorvane() {
  (cd "$work" && exec ./zorvane) >"$work/zorvane.log" 2>&1 &
  app=$!
  pids+=($app)
}

# Visible only: Qt's 1x1 leader window bears the title too.
find_window() { window=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | tail -n 1); [[ -n $window ]]; }
clip() { xclip -o -selection clipboard 2>/dev/null; }
# Waits until the clipboard matches the extended regular expression $1.
clip_matches() { [[ $(clip) =~ $pattern ]]; }
clip_is() { pattern=$1; poll "${2:-100}" clip_matches; }
