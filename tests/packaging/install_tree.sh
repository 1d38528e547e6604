#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# install_tree.sh BUILD_DIR VERSION: installs the build into a fresh prefix, as a packager
# does, and checks what lands where: the programs run from there, the pages sit in their
# sections, every icon has its size, and AppStream finds the component whole (metainfo,
# desktop entry, icon).
set -uo pipefail
build=$1 version=$2

for tool in appstreamcli identify; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

fail=0
expect() { [[ -f $prefix/$1 ]] || { echo "FAIL: $1 was not installed"; fail=1; }; }
expect bin/zorvane
expect bin/zorvane-roll
expect share/applications/org.zorvane.Zorvane.desktop
expect share/mime/packages/zorvane.xml
expect share/bash-completion/completions/zorvane-roll
expect share/zsh/site-functions/_zorvane-roll
expect share/fish/vendor_completions.d/zorvane-roll.fish
expect share/metainfo/org.zorvane.Zorvane.metainfo.xml
expect share/man/man1/zorvane-roll.1
expect share/man/man6/zorvane.6
expect share/icons/hicolor/scalable/apps/zorvane.svg
for size in 16 22 24 32 48 64 128 256; do
  icon=share/icons/hicolor/${size}x${size}/apps/zorvane.png
  expect "$icon"
  [[ -f $prefix/$icon ]] || continue
  got=$(identify -format '%wx%h' "$prefix/$icon")
  [[ $got == "${size}x${size}" ]] || { echo "FAIL: $icon is $got"; fail=1; }
done

for program in zorvane zorvane-roll; do
  [[ -x $prefix/bin/$program ]] || continue
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --version)
  [[ $got == "$program $version" ]] || { echo "FAIL: installed $program --version says '$got'"; fail=1; }
done

grep -rl "@PROJECT_VERSION@" "$prefix/share/man" && { echo "FAIL: a page was installed unconfigured"; fail=1; }
# The MIME database built from what was installed (in a copy, so that the tree stays as
# installed) knows *.die.
if command -v update-mime-database >/dev/null; then
  mime=$(mktemp -d)
  cp -r "$prefix/share/mime/packages" "$mime/"
  if ! update-mime-database "$mime" >/dev/null 2>&1; then
    echo "FAIL: update-mime-database rejects share/mime/packages/zorvane.xml"; fail=1
  elif ! grep -qE '^[0-9]+:text/x-zorvane-script:\*\.die$' "$mime/globs2"; then
    echo "FAIL: the MIME database has no *.die:"; cat "$mime/globs2"; fail=1
  fi
  rm -rf "$mime"
fi
appstreamcli validate-tree --no-net "$prefix" || { echo "FAIL: appstreamcli validate-tree"; fail=1; }

(( fail == 0 )) && { echo "ok: installed into a prefix:"; (cd "$prefix" && find . -type f | sort); }
exit $fail
