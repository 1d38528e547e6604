#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Every source, build and script file names its licence in its first lines.
#
# Usage: spdx.sh SOURCE_DIR
set -u
cd "$1" || exit 1
status=0
while IFS= read -r file; do
  head -n 4 "$file" | grep -q 'SPDX-License-Identifier: MIT' && continue
  echo "FAIL: $file has no SPDX-License-Identifier line at its head"
  status=1
done < <(git ls-files '*.cpp' '*.h' '*.sh' '*CMakeLists.txt' 'Makefile' 'man/*.in' '.ci/run' 2>/dev/null ||
         find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' \) -print)
(( status == 0 )) && echo "ok: every file names its licence"
exit $status
