#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# translations.sh LUPDATE SOURCE_DIR: each translation under translations/ is complete for
# the code as it stands. lupdate reads shell/ and dialogs/ into a copy of the .ts file: a text
# the code has and the file lacks comes back unfinished, one the code no longer has vanished.
set -uo pipefail
lupdate=$1 src=$2
[[ -x $lupdate ]] || { echo "SKIP: lupdate is not installed"; exit 77; }

fail=0 files=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ts in "$src"/translations/*.ts; do
  [[ -f $ts ]] || continue
  files=$((files + 1))
  copy=$work/$(basename "$ts")
  cp "$ts" "$copy"
  (cd "$src" && "$lupdate" -silent -locations none -I . -extensions cpp,h shell dialogs -ts "$copy") ||
    { echo "FAIL: lupdate could not read the sources into $(basename "$ts")"; fail=1; continue; }
  if ! cmp -s "$ts" "$copy"; then
    echo "FAIL: $(basename "$ts") is not what lupdate makes of the code (cmake --build BUILD --target update_translations):"
    diff "$ts" "$copy" | head -n 40
    fail=1
  fi
  if grep -nE 'type="(unfinished|vanished|obsolete)"' "$copy"; then
    echo "FAIL: $(basename "$ts") has texts without a translation, or texts the code no longer has"
    fail=1
  fi
done
(( files > 0 )) || { echo "FAIL: no translation in $src/translations"; exit 1; }
(( fail == 0 )) && echo "ok: $files translation(s) complete for the code as it stands"
exit $fail
