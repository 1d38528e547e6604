#!/usr/bin/env bash
# Rolls 4d6 a million times with zorvane-roll and with each peer program, best of three runs,
# and prints rolls per second side by side. Then runs the million-pass loop of bench/loop.die
# in zorvane-roll and bench/loop.lua in Lua, in script lines per second.
#
#   bench/peers.sh [PATH_TO_ZORVANE_ROLL]
#
# Peers are Debian packages; a missing one is installed with apt-get (as root, or through sudo).
# A peer is a function peer_NAME that prints the command line rolling ROLLS times 4d6 and a
# package named in PEER_PACKAGES; to compare with another program, add both.
set -euo pipefail

ROLLS=1000000
RUNS=3
ZORVANE_ROLL=${1:-build-bench/app/zorvane-roll}
BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Script lines that one run of the loop executes: the body and the NEXT of each of the
# million passes (the few lines around the loop are left out); for Lua the body and the loop's
# end, the same count.
LOOP_LINES=2000000

declare -A PEER_PACKAGES=([rolldice]=rolldice)
PEERS=(rolldice)

peer_rolldice() {
  # rolldice takes one roll description per argument: forty of 25000x4d6 make the million.
  local args=() i
  for ((i = 0; i < 40; ++i)); do args+=("$((ROLLS / 40))x4d6"); done
  echo /usr/games/rolldice "${args[@]}"
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  local install=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [[ $(id -u) == 0 ]]; then
    apt-get update && DEBIAN_FRONTEND=noninteractive "${install[@]}"
  elif command -v sudo >/dev/null; then
    sudo apt-get update && sudo env DEBIAN_FRONTEND=noninteractive "${install[@]}"
  else
    echo "peers.sh: missing ${missing[*]}; install them with:" >&2
    echo "  sudo DEBIAN_FRONTEND=noninteractive ${install[*]}" >&2
    exit 1
  fi
}

# Best wall time of RUNS runs of the command, in seconds.
best_time() {
  local best="" t
  TIMEFORMAT=%R
  for ((run = 0; run < RUNS; ++run)); do
    t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

if [[ ! -x $ZORVANE_ROLL ]]; then
  echo "peers.sh: $ZORVANE_ROLL is not built (make bench builds it)" >&2
  exit 1
fi
packages=(lua5.4)
for peer in "${PEERS[@]}"; do packages+=("${PEER_PACKAGES[$peer]}"); done
install_missing "${packages[@]}"

zorvane=$(best_time "$ZORVANE_ROLL" --long-results off --repeat "$ROLLS" 4d6)
rate() { awk -v n="$ROLLS" -v t="$1" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }'; }

printf '%-14s %10s %16s %14s\n' program seconds rolls/s zorvane/peer
printf '%-14s %10s %16s %14s\n' zorvane-roll "$zorvane" "$(rate "$zorvane")" -
for peer in "${PEERS[@]}"; do
  read -r -a command <<<"$(peer_"$peer")"
  t=$(best_time "${command[@]}")
  ratio=$(awk -v z="$zorvane" -v p="$t" 'BEGIN { printf "%.2f", (z > 0 ? p / z : 0) }')
  printf '%-14s %10s %16s %14s\n' "$peer" "$t" "$(rate "$t")" "$ratio"
done
echo "zorvane/peer: rolls per second of zorvane-roll divided by the peer's (target for rolldice: at least 1.5)"

zloop=$(best_time "$ZORVANE_ROLL" --long-results off --script "$BENCH_DIR/loop.die")
lloop=$(best_time lua5.4 "$BENCH_DIR/loop.lua")
lines() { awk -v n="$LOOP_LINES" -v t="$1" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }'; }
echo
printf '%-22s %10s %16s\n' 'loop of 1d6 additions' seconds lines/s
printf '%-22s %10s %16s\n' 'zorvane-roll loop.die' "$zloop" "$(lines "$zloop")"
printf '%-22s %10s %16s\n' 'lua5.4 loop.lua' "$lloop" "$(lines "$lloop")"
echo "lines/s: 2,000,000 loop lines (body and NEXT) per run (target for zorvane-roll: at least 500,000)"
