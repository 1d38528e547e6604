#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# desktop_files.sh SOURCE_DIR VERSION: the desktop entry, the AppStream metainfo and the MIME
# type of .die scripts validate and agree, and the newest release in the metainfo, in
# CHANGELOG.md and in debian/changelog is VERSION (the first two of the same date).
set -uo pipefail
src=$1 version=$2
desktop=$src/share/applications/org.zorvane.Zorvane.desktop
mime=$src/share/mime/zorvane.xml
metainfo=$src/share/metainfo/org.zorvane.Zorvane.metainfo.xml

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail=0
desktop-file-validate "$desktop" || { echo "FAIL: desktop-file-validate $desktop"; fail=1; }
appstreamcli validate --no-net "$metainfo" || { echo "FAIL: appstreamcli validate $metainfo"; fail=1; }

# The entry opens the file it is given, and takes the .die scripts that the MIME file claims.
grep -qx 'Exec=zorvane %f' "$desktop" || { echo "FAIL: the desktop entry does not pass %f"; fail=1; }
grep -qx 'StartupNotify=true' "$desktop" || { echo "FAIL: the desktop entry lacks StartupNotify"; fail=1; }
mime_type=$(grep -oE '<mime-type type="[^"]+"' "$mime" | sed -E 's/.*"(.+)"/\1/')
grep -qx "MimeType=$mime_type;" "$desktop" ||
  { echo "FAIL: the desktop entry does not take $mime_type"; fail=1; }
grep -q '<glob pattern="\*\.die"/>' "$mime" || { echo "FAIL: $mime claims no *.die"; fail=1; }
grep -q "<mediatype>$mime_type</mediatype>" "$metainfo" ||
  { echo "FAIL: the metainfo does not name $mime_type"; fail=1; }
if command -v xmllint >/dev/null; then
  xmllint --noout "$mime" || { echo "FAIL: $mime is no well-formed XML"; fail=1; }
fi
# A homepage or screenshot address must be one the project has: none is given until it has one.
if grep -q 'zorvane\.org' "$metainfo"; then
  echo "FAIL: the metainfo points at zorvane.org, which the project does not have"; fail=1
fi

# Releases are listed newest first in both files.
read -r meta_version meta_date < <(
  grep -oE '<release version="[^"]+" date="[^"]+"' "$metainfo" | head -n 1 |
  sed -E 's/.*version="([^"]+)" date="([^"]+)"/\1 \2/')
read -r log_version log_date < <(
  grep -E '^## [0-9]' "$src/CHANGELOG.md" | head -n 1 | sed -E 's/^## ([^ ]+) - (.+)$/\1 \2/')
if [[ $meta_version != "$version" || $log_version != "$version" ]]; then
  echo "FAIL: the project is $version, the newest release in the metainfo ${meta_version:-none}," \
       "in CHANGELOG.md ${log_version:-none}"
  fail=1
fi
# The Debian package is of the same version.
if command -v dpkg-parsechangelog >/dev/null; then
  deb_version=$(cd "$src" && dpkg-parsechangelog -S Version)
  [[ $deb_version == "$version" ]] ||
    { echo "FAIL: the project is $version, debian/changelog's newest entry $deb_version"; fail=1; }
fi
if [[ $meta_date != "$log_date" ]]; then
  echo "FAIL: release $version is dated $meta_date in the metainfo and $log_date in CHANGELOG.md"
  fail=1
fi
(( fail == 0 )) && echo "ok: desktop entry and metainfo valid, release $version of $meta_date"
exit $fail
