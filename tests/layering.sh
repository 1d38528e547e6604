#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Fails when a folder includes a folder above it, or when the core includes any Qt header.
# The layers, lowest first: the core, evaluate/ <- engine/ <- settings/ <- script/ <- odds/ <-
# roll_log/, free of Qt; then the desktop, desktop_text/ (the texts across the Qt seam) <-
# dialogs/ <- shell/; then app/. fuzz/, tests/ and bench/ sit above them all.
# Usage: layering.sh SOURCE_DIR
set -u
src=$1
layers=(evaluate engine settings script odds roll_log desktop_text dialogs shell app)
core_layers=6
above=(fuzz tests bench)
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
  (( i < core_layers )) || continue
  while IFS= read -r hit; do
    echo "layering: $hit includes Qt in the core"
    status=1
  done < <(grep -nE '^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$src/$layer" -r --include='*.h' --include='*.cpp')
done
(( status == 0 )) && echo "ok: every folder includes only the layers below it"
exit $status
