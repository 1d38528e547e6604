#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# The odds of a few die values from zorvane-roll --odds beside Debian's dicelab (its exact
# calculator, --calc), wall time best of three runs and peak memory, side by side.
#
#   bench/odds_peers.sh [PATH_TO_ZORVANE_ROLL]
#
# dicelab is installed with apt-get when missing (as root, or through sudo). A peer run that
# takes longer than PEER_TIMEOUT seconds is stopped and shown as "> N s".
set -euo pipefail

ZORVANE_ROLL=${1:-build-bench/app/zorvane-roll}
BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RUNS=3
PEER_TIMEOUT=${PEER_TIMEOUT:-120}

if ! command -v dicelab >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then apt-get install -y dicelab >/dev/null
  else sudo apt-get install -y dicelab >/dev/null; fi
fi

# Zorvane's die value and dicelab's expression for the same odds.
# A success count is a die type of 0s and 1s in Zorvane (dS, defined below) and a count in
# dicelab; fate dice are dF, -1 to 1.
CASES=(
  "@best(3,4d6)|sum high 3 4#d6"
  "@best(3,9d6)|sum high 3 9#d6"
  "@best(3,10d6)|sum high 3 10#d6"
  "@best(3,100d6)|sum high 3 100#d6"
  "@best(10,50d10)|sum high 10 50#d10"
  "@best(50,100d6)|sum high 50 100#d6"
  "@best(100,1000d6)|sum high 100 1000#d6"
  "20dS|count >=5 20#d6"
  "50dF|sum 50#(d3-2)"
  "10d6*10d6|(sum 10#d6)*(sum 10#d6)"
  "1000d6|sum 1000#d6"
  "10000d6|sum 10000#d6"
)
DEFS=$(mktemp)
printf 'define dF = -1 to 1\ndefine dS = 0,0,0,0,1,1\n' >"$DEFS"
PROGRAM_DIR=$(mktemp -d)
trap 'rm -rf "$PROGRAM_DIR" "$DEFS"' EXIT

# Best wall time in seconds and peak resident memory in MB of a command over RUNS runs.
measure() {
  local best="" mem=0 t m out
  for ((r = 0; r < RUNS; ++r)); do
    out=$( { /usr/bin/time -f '%e %M' timeout "$PEER_TIMEOUT" "$@" >/dev/null; } 2>&1 | tail -1) || {
      echo "> ${PEER_TIMEOUT} s -"; return; }
    read -r t m <<<"$out"
    if [[ -z $best ]] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    (( m > mem )) && mem=$m
  done
  echo "$best s $((mem / 1024)) MB"
}

printf '%-20s %-24s %-24s\n' "die value" "zorvane-roll --odds" "dicelab --calc"
n=0
for c in "${CASES[@]}"; do
  z=${c%%|*}; d=${c##*|}
  program="$PROGRAM_DIR/$((n += 1)).dl"
  echo "$d" >"$program"
  printf '%-20s %-24s %-24s\n' "$z" \
    "$(measure "$ZORVANE_ROLL" --no-settings --defs "$DEFS" --odds "$z")" \
    "$(measure dicelab --calc -f "$program")"
done
printf '%-20s %-24s\n' "20-line script" \
  "$(measure "$ZORVANE_ROLL" --no-settings --seed 1 --script "$BENCH_DIR/twenty_lines.die" --odds '<current script>')"
