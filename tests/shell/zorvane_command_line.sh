#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# zorvane_command_line.sh ZORVANE VERSION: --help and --version are answered on standard output
# with no display at all (so no window can open); anything else that is not Qt's own is bad
# usage, exit 2, and opens no window either.
set -uo pipefail
zorvane=$1 version=$2
fail=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# run EXPECTED_STATUS ARGS...: sets $out and $err. A run that opened the window would not end
# by itself: the time limit ends it with status 124.
run() {
  local expected=$1; shift
  out=$(timeout 20 "${launch[@]}" "$zorvane" "$@" 2>"$errors"); local status=$?
  err=$(<"$errors")
  if (( status != expected )); then
    echo "FAIL: zorvane $* ended with $status, not $expected; stderr: $err"; fail=1; return 1
  fi
}

launch=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
for arg in --help -h; do
  run 0 "$arg" || continue
  for want in "Usage:" "--help" "--version" "dice roller"; do
    [[ $out == *"$want"* ]] || { echo "FAIL: zorvane $arg lacks '$want':"; echo "$out"; fail=1; }
  done
done
for arg in --version -V; do
  run 0 "$arg" || continue
  [[ $out == "zorvane $version" ]] || { echo "FAIL: zorvane $arg says '$out'"; fail=1; }
done

# Bad usage is found after Qt has taken its own options, so these runs have a platform; the
# offscreen one would show a window to nobody, and the status tells that none was shown.
launch=(env QT_QPA_PLATFORM=offscreen)
# Qt's own options of one dash and a word (-stylesheet holds an h) are Qt's, never bundles of
# the program's one-letter options.
qss=$(mktemp --suffix=.qss)
trap 'rm -f "$errors" "$qss"' EXIT
echo 'QLabel { color: black; }' >"$qss"
for args in "-v" "--bogus" "one.die two.die" "-platform offscreen --bogus" "-stylesheet $qss --bogus" \
            "-stylesheet=$qss --bogus" "-style Fusion --bogus"; do
  # shellcheck disable=SC2086  # the cases are word lists
  run 2 $args || continue
  [[ $err == *"Try 'zorvane --help'"* ]] || { echo "FAIL: zorvane $args says: $err"; fail=1; }
done

(( fail == 0 )) && echo "ok: zorvane --help, --version and bad usage"
exit $fail
