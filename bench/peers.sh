#!/usr/bin/env bash
# Rolls 4d6 a million times with zorvane-roll and with each peer program, best of three runs,
# and prints rolls per second side by side.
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

declare -A PEER_PACKAGES=([rolldice]=rolldice)
PEERS=(rolldice)

peer_rolldice() {
  # rolldice takes one roll specification per argument: forty of 25000x4d6 make the million.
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
packages=()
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
