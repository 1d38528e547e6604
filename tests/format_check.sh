#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Fails when a C++ file of the tree is not laid out as .clang-format says, naming each file
# and its lines. Every file is checked whole. Reads no git history: the files are
# the tracked ones (or, outside a git checkout, those of the tree less its build folders).
# Skips (77) without clang-format 14, whose layout .clang-format is written for.
#
# Usage: format_check.sh SOURCE_DIR
set -u
cd "$1" || exit 1

formatter=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    formatter=$candidate
    break
  fi
done
if [[ -z $formatter ]]; then
  echo "skipped: clang-format 14 is not installed (make deps installs it)"
  exit 77
fi

if files=$(git ls-files '*.cpp' '*.h' 2>/dev/null) && [[ -n $files ]]; then :; else
  files=$(find . -path './build*' -prune -o -path ./.git -prune -o -path './obj-*' -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's|^\./||' | sort)
fi

status=0
unformatted=()
while IFS= read -r file; do
  [[ -n $file && -f $file ]] || continue
  # --dry-run names the first line of each place that would change: file:line:column.
  report=$("$formatter" --style=file --dry-run --Werror "$file" 2>&1 >/dev/null) && continue
  lines=$(sed -nE 's/^.*:([0-9]+):[0-9]+: error: code should be clang-formatted.*/\1/p' <<<"$report" |
          sort -nu | paste -sd, -)
  if [[ -n $lines ]]; then
    [[ $lines == *,* ]] && noun=lines || noun=line
    echo "format: $file: not laid out as .clang-format says: $noun $lines"
  else
    echo "format: $file: clang-format failed: $report"
  fi
  unformatted+=("$file")
  status=1
done <<<"$files"

if (( status != 0 )); then
  echo "Run: make format FILES=\"${unformatted[*]}\""
  echo "(make format alone formats every tracked C++ file)"
else
  echo "ok: every C++ file is laid out as .clang-format says"
fi
exit $status
