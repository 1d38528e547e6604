#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# readme_examples.sh README ZORVANE_ROLL: the README's examples are what zorvane-roll prints.
#
# - An indented block whose first line is "; NAME" is a file of that name (a script; ";" begins
#   a comment in scripts), written before the examples run.
# - In an indented block, a line "$ COMMAND" is run with bash, standard error joined to standard
#   output, and the lines below it up to the next "$ " line or the block's end are its output.
#   A command that ends in "# numbers vary" is compared by its shape only: every run of digits
#   stands for any run of digits.
# - In the table of dice notations, each notation of the first column, rolled with --seed 7,
#   gives the first `...` of the third column: the rolls and total of its trace line when that
#   holds "= ", else the result; the forms without a blank in the last column roll without a
#   failure marker.
# Everything runs in a fresh folder with a copy of the program on the PATH and empty settings
# and state folders, so that no one's own settings change an answer.
set -uo pipefail
readme=$1 program=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/config" "$work/state"
cp "$program" "$work/bin/zorvane-roll"
export PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

mapfile -t lines <"$readme"
fail=0 checked=0

# Files first: an example may use one that the README shows further down.
for ((i = 0; i < ${#lines[@]}; ++i)); do
  [[ ${lines[i]} =~ ^\ {4}\;\ ([A-Za-z0-9_.-]+)$ ]] || continue
  (( i == 0 )) || [[ -z ${lines[i - 1]} ]] || continue
  name=${BASH_REMATCH[1]}
  : >"$work/$name"
  for ((j = i; j < ${#lines[@]}; ++j)); do
    [[ ${lines[j]} == "    "* ]] || break
    printf '%s\n' "${lines[j]:4}" >>"$work/$name"
  done
done

shape() { sed -E 's/[0-9]+/N/g'; }

check() {  # check COMMAND EXPECTED
  local command=$1 expected=$2 got mode=exact
  if [[ $command =~ ^(.*[^[:space:]])[[:space:]]+#[[:space:]]*numbers\ vary$ ]]; then
    command=${BASH_REMATCH[1]} mode=shape
  fi
  got=$(cd "$work" && bash -c "$command" 2>&1 </dev/null)
  if [[ $mode == shape ]]; then
    [[ $(shape <<<"$got") == "$(shape <<<"$expected")" ]] && return 0
  else
    [[ $got == "$expected" ]] && return 0
  fi
  echo "FAIL: \$ $command"
  echo "--- the README shows:"; printf '%s\n' "$expected"
  echo "--- zorvane-roll printed:"; printf '%s\n' "$got"
  fail=1
}

for ((i = 0; i < ${#lines[@]}; ++i)); do
  [[ ${lines[i]} =~ ^\ {4}\$\ (.*)$ ]] || continue
  command=${BASH_REMATCH[1]} expected=""
  for ((j = i + 1; j < ${#lines[@]}; ++j)); do
    line=${lines[j]}
    [[ $line == "    "* && $line != "    \$ "* ]] || break
    expected+=${expected:+$'\n'}${line:4}
  done
  check "$command" "$expected"
  (( ++checked ))
  i=$((j - 1))
done

# The notation table: from its header row to the first line that is no table row.
codes() { grep -oE '`[^`]+`' <<<"$1" | sed -E 's/^`|`$//g'; }
in_table=0
for line in "${lines[@]}"; do
  if [[ $line == "| Notation |"* ]]; then in_table=1; continue; fi
  (( in_table )) || continue
  [[ $line == "|"* ]] || break
  [[ $line == "|---"* ]] && continue
  IFS='|' read -r _ notations _ gives instead _ <<<"$line"
  want=$(codes "$gives" | head -n 1)
  while IFS= read -r notation; do
    if [[ $want == *"= "* ]]; then
      # The rolls and the total: the term's line of the trace.
      check "zorvane-roll --seed 7 --trace '$notation' | head -n 1" "$notation= $want"
    else
      check "zorvane-roll --seed 7 '$notation'" "$want"
    fi
    (( ++checked ))
  done < <(codes "$notations")
  while IFS= read -r form; do
    [[ $form == *" "* ]] && continue
    got=$(cd "$work" && zorvane-roll --seed 7 -- "$form" 2>&1)
    if (( $? != 0 )); then
      echo "FAIL: the table's '$form' does not roll: $got"; fail=1
    fi
    (( ++checked ))
  done < <(codes "$instead")
done
(( in_table )) || { echo "FAIL: no table of dice notations in $readme"; fail=1; }

(( checked > 0 )) || { echo "FAIL: found no examples in $readme"; fail=1; }
(( fail == 0 )) && echo "ok: $checked examples of $readme"
exit $fail
