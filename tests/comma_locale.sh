#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Runs a command under a locale whose decimal separator is a comma (de_DE.UTF-8), built with
# localedef into a temporary folder so that no system locale needs to be installed. Exits 77
# (skipped) when the locale sources are not on the machine.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! command -v localedef >/dev/null || [[ ! -e /usr/share/i18n/locales/de_DE ]]; then
  echo "comma_locale.sh: localedef or the de_DE locale source is missing" >&2
  exit 77
fi
localedef -i de_DE -f UTF-8 "$work/de_DE.UTF-8" >/dev/null 2>&1
export LOCPATH="$work" LC_ALL=de_DE.UTF-8
unset LANGUAGE
# A run under the C locale would pass without proving anything.
if [[ "$(locale -k decimal_point 2>/dev/null)" != 'decimal_point=","' ]]; then
  echo "comma_locale.sh: the generated locale does not take effect" >&2
  exit 1
fi
"$@"
