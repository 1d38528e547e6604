#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Fails when a core folder includes a folder above it, or any Qt header.
# The core's layers, lowest first: evaluate/ <- engine/ <- settings/ <- script/ <- odds/ <-
# roll_log/; shell/ and app/ sit above them all. Usage: layering.sh SOURCE_DIR
set -u
src=$1
layers=(evaluate engine settings script odds roll_log)
above=(shell app dialogs fuzz tests bench)
status=0
for i in "${!layers[@]}"; do
  layer=${layers[$i]}
  [[ -d $src/$layer ]] || continue
  forbidden=("${layers[@]:$((i + 1))}" "${above[@]}")
  pattern=$(IFS='|'; echo "${forbidden[*]}")
  while IFS= read -r hit; do
    echo "layering: $hit includes a higher layer"
    status=1
  done < <(grep -nE "^\s*#\s*include\s*[<\"]($pattern)/" "$src/$layer" -r --include='*.h' --include='*.cpp')
  while IFS= read -r hit; do
    echo "layering: $hit includes Qt below shell/"
    status=1
  done < <(grep -nE '^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$src/$layer" -r --include='*.h' --include='*.cpp')
done
exit $status
