#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# The speed table: zorvane-roll beside its peers (rolldice, Lua 5.4) and beside the true limit
# (bench/bare_loop.cpp), all from one run. Each row's commands are timed by side_by_side as
# whole processes in turn, ROUNDS rounds after one warm-up round; a figure is the median of the
# rounds with the fastest in brackets, a ratio is taken round by round (median, then the range).
# Instructions (callgrind) and allocations (memcheck) per unit are the difference between two
# runs of N and 2N units, so start-up is left out; they are skipped when valgrind is missing or
# COUNTS=0.
#
#   bench/table.sh [BUILD_DIR]      (make bench: BUILD_DIR is build-bench)
#
# Environment: ROUNDS (default 5), COUNTS (default 1).
set -euo pipefail

BUILD=$(cd "${1:-build-bench}" && pwd)
ROUNDS=${ROUNDS:-5}
COUNTS=${COUNTS:-1}
BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ZORVANE=("$BUILD/app/zorvane-roll" --no-settings)
SIDE_BY_SIDE=$BUILD/bench/side_by_side
BARE=$BUILD/bench/bare_loop
ROLLDICE=/usr/games/rolldice
LUA=lua5.4

for program in "${ZORVANE[0]}" "$SIDE_BY_SIDE" "$BARE"; do
  if [[ ! -x $program ]]; then
    echo "table.sh: $program is not built (make bench builds it)" >&2
    exit 1
  fi
done
"$BENCH_DIR/peers.sh"
if ((COUNTS)) && ! command -v valgrind >/dev/null; then
  echo "table.sh: no valgrind, so no instruction or allocation counts" >&2
  COUNTS=0
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Files of N lines of 4d6, and the loop of loop.die and loop.lua with N passes.
lines_of_4d6() { yes 4d6 | head -n "$1" >"$WORK/4d6.$1"; echo "$WORK/4d6.$1"; }
loop_of() {  # EXTENSION N
  sed "s/1000000/$2/" "$BENCH_DIR/loop.$1" >"$WORK/loop.$2.$1"
  echo "$WORK/loop.$2.$1"
}
# rolldice takes at most 32,766 dice in a term and as many rolls of one argument: ARGS N TEXT
# prints N/25,000 arguments TEXT (with X replaced by 25000), the form that rolldice rolls fastest.
args_of() {
  local i
  for ((i = 0; i < $1 / 25000; ++i)); do echo "${2//X/25000}"; done
}

# --- statistics over the samples of side_by_side ("ROUND COMMAND SECONDS") ---

# median and min of a column of numbers
median_min() { sort -g | awk '{ a[NR] = $1 } END { m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; print m, a[1], a[NR] }'; }
seconds() { awk -v c="$2" '$2 == c { print $3 }' "$1" | median_min; }
# median peak resident size of command C's launches, in KiB and in MB
peak_kib() { awk -v c="$2" '$2 == c { print $4 }' "$1" | median_min | awk '{ print $1 }'; }
peak_mb() { awk -v k="$(peak_kib "$@")" 'BEGIN { printf "%.0f MB", k / 1024 }'; }
# Round by round, the time of command B over the time of command A.
ratios() {
  awk -v a="$2" -v b="$3" '$2 == a { ta[$1] = $3 } $2 == b { tb[$1] = $3 }
    END { for (r in ta) print tb[r] / ta[r] }' "$1" | median_min
}

# FIGURE: seconds of a sample turned into a unit: SECONDS WORK SCALE UNIT [rate]
figure() {
  awk -v s="$1" -v w="$2" -v k="$3" -v u="$4" -v rate="${5:-}" 'BEGIN {
    v = rate ? w / s / k : s / w * k
    printf (v >= 100 ? "%.0f %s" : v >= 10 ? "%.1f %s" : "%.2f %s"), v, u }'
}
# "median (min)" of command C, or, for a rate, median (max rate)
figures() {  # FILE C WORK SCALE UNIT [rate]
  local med min max
  read -r med min max < <(seconds "$1" "$2")
  echo "$(figure "$med" "${@:3}") ($(figure "$min" "${@:3}"))"
}
ratio_text() {  # FILE A B: "median x (min-max)"
  local med min max
  read -r med min max < <(ratios "$1" "$2" "$3")
  awk -v m="$med" -v a="$min" -v b="$max" 'BEGIN { printf "%.2fx (%.2f-%.2f)", m, a, b }'
}
verdict() {  # FILE A B BOUND at-least|at-most WHAT: the target and whether the median meets it
  local med _
  read -r med _ _ < <(ratios "$1" "$2" "$3")
  awk -v m="$med" -v t="$4" -v how="$5" -v what="$6" 'BEGIN {
    ok = how == "at-least" ? m >= t : m <= t
    printf "%s %s%s: %s", how == "at-least" ? ">=" : "<=", t, what, ok ? "met" : "**not met**" }'
}

# --- counts per unit: the difference between N and 2N units ---

instructions() {  # INPUT COMMAND...: instructions of one run
  local input=$1 out="$WORK/callgrind.out"
  shift
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" <"$input" >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
}
allocations() {  # INPUT COMMAND...: heap blocks allocated by one run
  local input=$1 log="$WORK/memcheck.log"
  shift
  valgrind --tool=memcheck --leak-check=no --log-file="$log" "$@" <"$input" >/dev/null 2>&1
  sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$log" | tr -d ,
}
per_unit() {  # N FIRST SECOND: prints (count of the second run - count of the first) / N
  awk -v a="$2" -v b="$3" -v n="$1" 'BEGIN { v = (b - a) / n; printf (v >= 100 ? "%.0f" : "%.1f"), v }'
}
millions() { awk -v v="$1" 'BEGIN { printf "%.2f M", v / 1e6 }'; }

SAMPLES=$WORK/samples
measure() { "$SIDE_BY_SIDE" --rounds "$ROUNDS" "$@" >"$SAMPLES"; }

printf '| case | Zorvane | peer | true limit | Zorvane vs peer (rate) | Zorvane vs limit (time) | target | instructions per unit: Zorvane / peer | allocations per unit: Zorvane |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
# row CELL...: one table row; a cell of " | " is two empty cells, and a counts cell holds its
# own " | " between the instructions and the allocations.
row() {
  local out="|" cell
  for cell in "$@"; do out+=" $cell |"; done
  echo "$out"
}

# The peer of a roll is plain rolldice, which prints only totals. With long results on, rolldice
# -s is measured beside it: it prints every die, where zorvane-roll builds its trace of every die
# without printing it. The targets are against plain rolldice, the stricter of the two.
# PEERS_CELL FILE WORK SCALE UNIT LONG_RESULTS INDEX_OF_S: the peer figures of a row.
peers_cell() {
  local cell="$(figures "$1" 1 "$2" "$3" "$4") rolldice"
  [[ $5 == on ]] && cell+="; $(figures "$1" "$6" "$2" "$3" "$4") rolldice -s"
  echo "$cell"
}
peer_ratios_cell() {  # FILE LONG_RESULTS INDEX_OF_S
  local cell="$(ratio_text "$1" 0 1)"
  [[ $2 == on ]] && cell+="; $(ratio_text "$1" 0 "$3") vs -s"
  echo "$cell"
}
# ROLLDICE_INSTRUCTIONS N ARGUMENT_FORM LONG_RESULTS: rolldice's instructions per unit
rolldice_instructions() {
  local count
  count=$(per_unit "$1" "$(instructions /dev/null "$ROLLDICE" $(args_of "$1" "$2"))" \
    "$(instructions /dev/null "$ROLLDICE" $(args_of $((2 * $1)) "$2"))")
  [[ $3 == on ]] && count+=" (-s: $(per_unit "$1" \
    "$(instructions /dev/null "$ROLLDICE" -s $(args_of "$1" "$2"))" \
    "$(instructions /dev/null "$ROLLDICE" -s $(args_of $((2 * $1)) "$2"))"))"
  echo "$count"
}

# 1e7 d6 in one term; rolldice takes 400 arguments 25000d6.
D6=10000000
d6_row() {  # LONG_RESULTS TARGET
  local counts=" | "
  mapfile -t dice < <(args_of "$D6" Xd6)
  local also=()
  [[ $1 == on ]] && also=(--vs "$ROLLDICE" -s "${dice[@]}")
  # A few tens of milliseconds a run: three times the rounds, to steady the medians.
  "$SIDE_BY_SIDE" --rounds $((3 * ROUNDS)) "${ZORVANE[@]}" --long-results "$1" "${D6}d6" --vs "$ROLLDICE" "${dice[@]}" \
    --vs "$BARE" "$D6" "${also[@]}" >"$SAMPLES"
  if ((COUNTS)); then
    local n=100000 z l
    z=$(per_unit $n "$(instructions /dev/null "${ZORVANE[@]}" --long-results "$1" "${n}d6")" \
      "$(instructions /dev/null "${ZORVANE[@]}" --long-results "$1" "$((2 * n))d6")")
    l=$(per_unit $n "$(instructions /dev/null "$BARE" $n)" \
      "$(instructions /dev/null "$BARE" $((2 * n)))")
    counts="$z / $(rolldice_instructions $n Xd6 "$1") (limit $l) per die | $(per_unit $n \
      "$(allocations /dev/null "${ZORVANE[@]}" --long-results "$1" "${n}d6")" \
      "$(allocations /dev/null "${ZORVANE[@]}" --long-results "$1" "$((2 * n))d6")")"
  fi
  # The trace holds two characters a die ("+4"), two bytes each: the least it can take. With
  # long results on, the peak above the run without them should be that text once (a tenth more
  # for the allocator's rounding), not a copy of it.
  local memory="peak $(peak_mb "$SAMPLES" 0)" target
  target=$(verdict "$SAMPLES" 2 0 "$2" at-most "x the limit")
  if [[ $1 == off ]]; then
    D6_PEAK_OFF_KIB=$(peak_kib "$SAMPLES" 0)
  else
    memory+=", trace text $((4 * D6 / 1000000)) MB"
    target+="; peak over the run without trace <= 1.1x the trace text: $(awk \
      -v on="$(peak_kib "$SAMPLES" 0)" -v off="$D6_PEAK_OFF_KIB" -v text=$((4 * D6)) \
      'BEGIN { printf "%.1fx, %s", (on - off) * 1024 / text, (on - off) * 1024 <= 1.1 * text ? "met" : "**not met**" }')"
  fi
  row "1e7 d6 in one term, long results $1" \
    "$(figures "$SAMPLES" 0 $D6 1e9 ns/die), $memory" \
    "$(peers_cell "$SAMPLES" $D6 1e9 ns/die "$1" 3)" \
    "$(figures "$SAMPLES" 2 $D6 1e9 ns/die)" \
    "$(peer_ratios_cell "$SAMPLES" "$1" 3)" "$(ratio_text "$SAMPLES" 2 0)" \
    "$target" "$counts"
}
d6_row off 1.5
d6_row on 4

# 1e6 rolls of 4d6 in one process: --repeat, against rolldice's 40 arguments 25000x4d6.
ROLLS=1000000
repeat_row() {  # LONG_RESULTS TARGET
  local counts=" | "
  mapfile -t rolls < <(args_of "$ROLLS" Xx4d6)
  local also=()
  [[ $1 == on ]] && also=(--vs "$ROLLDICE" -s "${rolls[@]}")
  measure "${ZORVANE[@]}" --long-results "$1" --repeat "$ROLLS" 4d6 \
    --vs "$ROLLDICE" "${rolls[@]}" "${also[@]}"
  if ((COUNTS)); then
    local n=25000 z
    z=$(per_unit $n "$(instructions /dev/null "${ZORVANE[@]}" --long-results "$1" --repeat $n 4d6)" \
      "$(instructions /dev/null "${ZORVANE[@]}" --long-results "$1" --repeat $((2 * n)) 4d6)")
    counts="$z / $(rolldice_instructions $n Xx4d6 "$1") per roll | $(per_unit $n \
      "$(allocations /dev/null "${ZORVANE[@]}" --long-results "$1" --repeat $n 4d6)" \
      "$(allocations /dev/null "${ZORVANE[@]}" --long-results "$1" --repeat $((2 * n)) 4d6)")"
  fi
  row "1e6 rolls of 4d6 in one process, long results $1" \
    "$(figures "$SAMPLES" 0 $ROLLS 1e6 us/roll)" \
    "$(peers_cell "$SAMPLES" $ROLLS 1e6 us/roll "$1" 2)" "" \
    "$(peer_ratios_cell "$SAMPLES" "$1" 2)" "" \
    "$(verdict "$SAMPLES" 0 1 "$2" at-least "x rolldice")" "$counts"
}
repeat_row off 2
repeat_row on 1

# 1e6 lines of 4d6 on standard input with long results off, against rolldice's fastest form (the
# arguments above) and against rolldice reading the same lines.
stdin_lines=$(lines_of_4d6 $ROLLS)
mapfile -t rolls < <(args_of "$ROLLS" Xx4d6)
measure --input "$stdin_lines" "${ZORVANE[@]}" --long-results off --vs "$ROLLDICE" "${rolls[@]}"
counts=" | "
if ((COUNTS)); then
  n=25000
  small=$(lines_of_4d6 $n)
  large=$(lines_of_4d6 $((2 * n)))
  z=$(per_unit $n "$(instructions "$small" "${ZORVANE[@]}" --long-results off)" \
    "$(instructions "$large" "${ZORVANE[@]}" --long-results off)")
  p=$(per_unit $n "$(instructions "$small" "$ROLLDICE")" "$(instructions "$large" "$ROLLDICE")")
  counts="$z / $p (rolldice on standard input) per line | $(per_unit $n \
    "$(allocations "$small" "${ZORVANE[@]}" --long-results off)" \
    "$(allocations "$large" "${ZORVANE[@]}" --long-results off)")"
fi
row "1e6 lines of 4d6 on standard input, long results off" \
  "$(figures "$SAMPLES" 0 $ROLLS 1e6 us/line)" \
  "$(figures "$SAMPLES" 1 $ROLLS 1e6 us/roll) rolldice, arguments" "" \
  "$(ratio_text "$SAMPLES" 0 1)" "" "$(verdict "$SAMPLES" 0 1 1.5 at-least "x rolldice")" "$counts"
# rolldice on standard input takes about 10 us a line: three rounds are enough.
"$SIDE_BY_SIDE" --rounds 3 --input "$stdin_lines" "${ZORVANE[@]}" --long-results off \
  --vs "$ROLLDICE" >"$SAMPLES"
row "the same lines, rolldice reading them too" \
  "$(figures "$SAMPLES" 0 $ROLLS 1e6 us/line)" \
  "$(figures "$SAMPLES" 1 $ROLLS 1e6 us/line) rolldice, standard input" "" \
  "$(ratio_text "$SAMPLES" 0 1)" "" "(3 rounds)" " | "

# One roll as a process: a sample is 100 launches in a row.
LAUNCHES=100
measure --launches $LAUNCHES "${ZORVANE[@]}" 4d6 --vs "$ROLLDICE" 4d6
counts=" | "
if ((COUNTS)); then
  counts="$(millions "$(instructions /dev/null "${ZORVANE[@]}" 4d6)") / $(millions \
    "$(instructions /dev/null "$ROLLDICE" 4d6)") per process | $(allocations /dev/null "${ZORVANE[@]}" 4d6) per process"
fi
row "one roll of 4d6 as a process" \
  "$(figures "$SAMPLES" 0 $LAUNCHES 1e3 ms/process)" \
  "$(figures "$SAMPLES" 1 $LAUNCHES 1e3 ms/process) rolldice" "" \
  "$(ratio_text "$SAMPLES" 0 1)" "" "$(verdict "$SAMPLES" 0 1 1 at-least "x rolldice")" "$counts"

# The script loop: 1e6 passes of n = n + 1d6, two lines a pass (the body and NEXT; in Lua the
# body and the loop's end).
PASSES=1000000
LOOP_LINES=$((2 * PASSES))
measure "${ZORVANE[@]}" --long-results off --script "$BENCH_DIR/loop.die" \
  --vs "$LUA" "$BENCH_DIR/loop.lua"
counts=" | "
if ((COUNTS)); then
  n=10000
  z=$(per_unit $n "$(instructions /dev/null "${ZORVANE[@]}" --long-results off --script "$(loop_of die $n)")" \
    "$(instructions /dev/null "${ZORVANE[@]}" --long-results off --script "$(loop_of die $((2 * n)))")")
  p=$(per_unit $n "$(instructions /dev/null "$LUA" "$(loop_of lua $n)")" \
    "$(instructions /dev/null "$LUA" "$(loop_of lua $((2 * n)))")")
  counts="$z / $p per pass | $(per_unit $n \
    "$(allocations /dev/null "${ZORVANE[@]}" --long-results off --script "$(loop_of die $n)")" \
    "$(allocations /dev/null "${ZORVANE[@]}" --long-results off --script "$(loop_of die $((2 * n)))")") per pass"
fi
row "script loop n = n + 1d6, 1e6 passes, long results off" \
  "$(figures "$SAMPLES" 0 $LOOP_LINES 1e6 "M lines/s" rate)" \
  "$(figures "$SAMPLES" 1 $LOOP_LINES 1e6 "M lines/s" rate) Lua 5.4" "" \
  "$(ratio_text "$SAMPLES" 0 1)" "" "$(verdict "$SAMPLES" 0 1 0.25 at-least "x Lua")" "$counts"

# The scripts players write, each beside the same work in Lua 5.4 (bench/NAME.die and
# bench/NAME.lua), timed as whole processes with long results off and on, as rates beside Lua's;
# the targets, within 2x of Lua's time (4x with long results on), are written as
# rates, 0.5x and 0.25x Lua's. They run in the work folder, where printnl writes its file.
workload() {  # NAME CASE
  local name=$1 what=$2 onoff bound
  for onoff in off on; do
    bound=0.5
    [[ $onoff == on ]] && bound=0.25
    (cd "$WORK" && measure "${ZORVANE[@]}" --long-results $onoff --script "$BENCH_DIR/$name.die" \
      --vs "$LUA" "$BENCH_DIR/$name.lua")
    row "$what, long results $onoff" \
      "$(figures "$SAMPLES" 0 1 1e3 ms), peak $(peak_mb "$SAMPLES" 0)" \
      "$(figures "$SAMPLES" 1 1 1e3 ms) Lua 5.4" "" \
      "$(ratio_text "$SAMPLES" 0 1)" "" "$(verdict "$SAMPLES" 0 1 $bound at-least "x Lua")" " | "
  done
}
workload chargen "script: 100,000 characters of six @best(3,4d6), counting 18s"
workload combat "script: 20,000 fights, d20+5 against 15 for 2d6+3 damage"
workload pool "script: 50,000 pools of 10d10 one die at a time, counting >= 8"
workload list "script: a 1,000-item list scanned 20 times"
workload printnl "script: 100,000 PRINTNL lines to a file"
workload nested "script: nested FOR of 1,000 by 1,000 with MOD and two IFs, no dice"

# Linear in the list's length: the list workload with 4,000 items beside it with 1,000 (the
# time of the longer over the shorter's; linear is 4x).
sed "s/1000/4000/" "$BENCH_DIR/list.die" >"$WORK/list4000.die"
(cd "$WORK" && measure "${ZORVANE[@]}" --long-results off --script "$BENCH_DIR/list.die" \
  --vs "${ZORVANE[@]}" --long-results off --script "$WORK/list4000.die")
row "script: the list workload with 4x the items, long results off" \
  "$(figures "$SAMPLES" 1 1 1e3 ms) (4,000 items)" "$(figures "$SAMPLES" 0 1 1e3 ms) (1,000 items)" "" "" \
  "$(ratio_text "$SAMPLES" 0 1)" "$(verdict "$SAMPLES" 0 1 5 at-most "x for 4x the items")" " | "

# Memory with long results off does not grow with the passes: twice the characters beside the
# character workload.
sed "s/100000/200000/" "$BENCH_DIR/chargen.die" >"$WORK/chargen2.die"
(cd "$WORK" && measure "${ZORVANE[@]}" --long-results off --script "$BENCH_DIR/chargen.die" \
  --vs "${ZORVANE[@]}" --long-results off --script "$WORK/chargen2.die")
peak_ratio=$(awk -v a="$(peak_kib "$SAMPLES" 0)" -v b="$(peak_kib "$SAMPLES" 1)" 'BEGIN { printf "%.2f", b / a }')
row "script: the character workload with 2x the passes, long results off" \
  "peak $(peak_mb "$SAMPLES" 1) (200,000)" "peak $(peak_mb "$SAMPLES" 0) (100,000)" "" "" \
  "peak ${peak_ratio}x" "peak <= 1.1x: $(awk -v r="$peak_ratio" 'BEGIN { print r <= 1.1 ? "met" : "**not met**" }')" " | "

echo
echo "Figures: median of $ROUNDS rounds ($((3 * ROUNDS)) for 1e7 d6, 3 for rolldice on standard input), the best in brackets;"
echo "ratios round by round, median and range."
echo "vs peer: Zorvane's rate over the peer's (above 1 is faster); vs limit: Zorvane's time over the bare loop's."
