#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a fuzz build for a bounded time, one after the other.
#
#   fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET
#
# Each target starts from its committed corpus (fuzz/corpus/NAME) and its regression inputs
# (fuzz/regressions/NAME) and grows a working corpus in BUILD_DIR/fuzz-work/NAME. An input that
# crashes, trips a sanitizer, runs over 60 s or over 2 GB is written to
# BUILD_DIR/fuzz-work/artifacts/NAME/ and makes the script fail.
#
# What bounds an input is the fuzz host's budget of work (fuzz/fuzz_host.h), which ends every
# committed input in well under a second under the sanitizers; libFuzzer's own timeout only
# catches work that the budget does not count, with a margin wide enough for a slow machine
# that runs other work besides.
set -euo pipefail

build=$(realpath "$1")
seconds=$2
source_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
work=$build/fuzz-work
status=0

for binary in "$build"/fuzz/fuzz_*; do
  [[ -x $binary ]] || continue
  name=${binary##*/fuzz_}
  mkdir -p "$work/$name" "$work/artifacts/$name"
  seeds=("$source_dir/corpus/$name")
  [[ -d $source_dir/regressions/$name ]] && seeds+=("$source_dir/regressions/$name")
  echo "== fuzz_$name for ${seconds} s"
  if ! "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=4096 \
       -print_final_stats=1 -artifact_prefix="$work/artifacts/$name/" \
       "$work/$name" "${seeds[@]}" >"$work/$name.log" 2>&1; then
    echo "fuzz_$name found a failing input; see $work/$name.log"
    tail -n 40 "$work/$name.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^Done ' "$work/$name.log" || true
done
exit $status
