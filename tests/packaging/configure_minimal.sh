#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# configure_minimal.sh SOURCE_DIR: a packager's configure, tests off and everything else at its
# default, succeeds with GoogleTest and Google Benchmark out of reach.
set -uo pipefail
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if ! log=$(cmake -S "$src" -B "$dir" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
             -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1); then
  echo "FAIL: configuring with -DBUILD_TESTING=OFF needs more than Qt and a compiler:"
  echo "$log"
  exit 1
fi
echo "ok: -DBUILD_TESTING=OFF configures without GoogleTest and Google Benchmark"
