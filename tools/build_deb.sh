#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# build_deb.sh SOURCE_DIR OUT_DIR [JOBS]: builds the Debian package from the files of
# SOURCE_DIR (under git: the tracked ones and the new ones not ignored, as they are in the
# working tree) in a copy under OUT_DIR, so that dpkg-buildpackage's results, which it writes
# beside the source, stay there too. Leaves OUT_DIR/zorvane_VERSION_ARCH.deb and prints its
# path on the last line.
set -euo pipefail
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
jobs=${3:-$(nproc)}

version=$(cd "$src" && dpkg-parsechangelog -S Version)
stage=$out/src/zorvane-$version
rm -rf "$out/src"
mkdir -p "$stage"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
     tar --null -T - -cf -) | tar -xf - -C "$stage"
else
  (cd "$src" && tar --exclude='./build*' --exclude=./obj-\* -cf - .) | tar -xf - -C "$stage"
fi

(cd "$stage" && dpkg-buildpackage -us -uc -b -j"$jobs")
mv "$out"/src/*.deb "$out"/src/*.changes "$out"/src/*.buildinfo "$out/"
rm -rf "$out/src"
echo "$out/zorvane_${version}_$(dpkg --print-architecture).deb"
