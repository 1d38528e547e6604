#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# zorvane-roll's exact bytes for a fixed seed: die values of every kind and the golden scripts,
# with the trace and without, against the outputs kept in seeded_outputs.txt. A speed-up of the
# roll path must leave every die, total and trace line as it was.
#
#   seeded_outputs.sh ZORVANE_ROLL            compare (the test)
#   seeded_outputs.sh ZORVANE_ROLL --write    rewrite seeded_outputs.txt from this build
set -uo pipefail

ROLL=$(realpath "$1")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCRIPTS=$HERE/../scripts
GOLDEN=$HERE/seeded_outputs.txt

DIE_VALUES=(
  4d6 d20 3d 3D6 '3d6+2d8-4' '2d6*3' '10d10 + 5' 0d6 1d0 1d1 '  4d6  ' 100d6 '1000d6/1000'
  '12d6/3' '2.5d6' '3d6.5' 'd6d6' '(2d6)d6' '4d6 MOD 3' '-3d6' '1d6+1d6+1d6+1d6'
  '@best(3,4d6)' '@worst(2,5d10)' '=2+3' '=1d6*2' '"a"3d6' '3d6"b"2d4' '1d2147483647'
  '99999999999999999999d6' '3dF' '2dX+1' 'dF' '5d100000' '3d6+' 'd' '1/3' '2^0.5'
)
ROLL_OPTIONS=(--no-settings --define 'dF = -1 to 1' --define 'dX = 2,4,8')

run_all() {
  local seed trace value script
  for seed in 1 77; do
    for trace in '' --trace; do
      for value in "${DIE_VALUES[@]}"; do
        echo "### --seed $seed $trace '$value'"
        "$ROLL" "${ROLL_OPTIONS[@]}" --seed "$seed" $trace "$value" </dev/null 2>&1
        echo "### exit $?"
      done
      echo "### --seed $seed $trace --repeat 3 --sentence 4d6 3d"
      "$ROLL" "${ROLL_OPTIONS[@]}" --seed "$seed" $trace --repeat 3 --sentence 4d6 3d </dev/null 2>&1
      echo "### exit $?"
      echo "### --seed $seed $trace --long-results off, standard input"
      printf '4d6\n3d6+1\r\n=2d6\n\n@best(1,2d6)' |
        "$ROLL" "${ROLL_OPTIONS[@]}" --seed "$seed" $trace --long-results off 2>&1
      echo "### exit $?"
    done
    for script in "$SCRIPTS"/*.die; do
      for trace in '' --trace; do
        echo "### --seed $seed $trace --script $(basename "$script")"
        # A script writes beside itself: each runs from a copy in a folder of its own.
        (cd "$(mktemp -d)" && cp "$script" . && "$ROLL" "${ROLL_OPTIONS[@]}" --seed "$seed" \
           $trace --script "$(basename "$script")" </dev/null 2>&1; echo "### exit $?"
         rm -rf "$PWD")
      done
    done
  done
}

if [[ ${2:-} == --write ]]; then
  run_all >"$GOLDEN"
  exit 0
fi
diff -u "$GOLDEN" <(run_all) | head -n 60
exit "${PIPESTATUS[0]}"
