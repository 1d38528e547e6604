#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# man_page.sh PROGRAM PAGE: PAGE formats without a warning, its NAME line reads, and every
# option that `PROGRAM --help` lists appears in it as a word of its own.
set -uo pipefail
program=$1 page=$2

command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }

fail=0
warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "FAIL: $page formats with warnings:"; echo "$warnings"; fail=1
fi

# whatis and apropos read the NAME line.
if command -v lexgrog >/dev/null && ! lexgrog "$page" >/dev/null; then
  echo "FAIL: $page has no NAME line that lexgrog can read"; fail=1
fi

# The page as a reader sees it, in ASCII so that \- and - both read as '-'.
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)

# The help's options: words that begin with - or -- and a letter, standing after a blank or a
# comma (so that "one-line" and "-1" are no options).
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help) || {
  echo "FAIL: $program --help ended with status $?"; exit 1; }
mapfile -t options < <(grep -oE '(^|[[:space:],])--?[A-Za-z][A-Za-z0-9-]*' <<<"$help" |
                       sed -E 's/^[[:space:],]+//' | sort -u)
(( ${#options[@]} >= 2 )) || { echo "FAIL: found no options in $program --help:"; echo "$help"; exit 1; }

for option in "${options[@]}"; do
  if ! grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)" <<<"$text"; then
    echo "FAIL: $program --help lists $option, but $page does not"; fail=1
  fi
done
(( fail == 0 )) && echo "ok: $page has ${#options[@]} options of $program --help: ${options[*]}"
exit $fail
