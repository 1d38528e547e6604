#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Installs the programs that bench/table.sh measures zorvane-roll against, when they are missing:
# Debian's rolldice and lua5.4, through apt-get (as root, or through sudo). They are benchmark
# peers only; nothing else in the build or the tests uses them.
set -euo pipefail

PEER_PACKAGES=(rolldice lua5.4)

missing=()
for p in "${PEER_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0
install=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) == 0 ]]; then
  apt-get update && DEBIAN_FRONTEND=noninteractive "${install[@]}"
elif command -v sudo >/dev/null; then
  sudo apt-get update && sudo env DEBIAN_FRONTEND=noninteractive "${install[@]}"
else
  echo "peers.sh: missing ${missing[*]}; install them with:" >&2
  echo "  sudo DEBIAN_FRONTEND=noninteractive ${install[*]}" >&2
  exit 1
fi
