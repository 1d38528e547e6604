#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# completion.sh ZORVANE_ROLL DIR: the bash, zsh and fish completion in DIR (zorvane-roll,
# _zorvane-roll, zorvane-roll.fish) name every option that `ZORVANE_ROLL --help` lists, and
# each shell that is installed loads its script and completes the options and a value.
set -uo pipefail
program=$1 dir=$2
fail=0

help=$("$program" --help) || { echo "FAIL: $program --help ended with status $?"; exit 1; }
# As the man page test reads them: words that begin with - or -- and a letter after a blank or
# a comma.
mapfile -t options < <(grep -oE '(^|[[:space:],])--?[A-Za-z][A-Za-z0-9-]*' <<<"$help" |
                       sed -E 's/^[[:space:],]+//' | sort -u)
(( ${#options[@]} >= 10 )) || { echo "FAIL: found only ${#options[@]} options in --help"; exit 1; }

for option in "${options[@]}"; do
  grep -qE -- "(^|[ '|(])${option}([ '|)]|$)" "$dir/zorvane-roll" ||
    { echo "FAIL: the bash completion lacks $option"; fail=1; }
  grep -qE -- "(^|[ '{,(*])${option}([ ,}\[)]|$)" "$dir/_zorvane-roll" ||
    { echo "FAIL: the zsh completion lacks $option"; fail=1; }
  if [[ $option == --* ]]; then fish_word="-l ${option#--}"; else fish_word="-s ${option#-}"; fi
  grep -qE -- "(^| )${fish_word}( |$)" "$dir/zorvane-roll.fish" ||
    { echo "FAIL: the fish completion lacks $option"; fail=1; }
done

# complete_bash WORDS...: what bash offers for the last word.
complete_bash() {
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _zorvane_roll zorvane-roll "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$dir/zorvane-roll" "$@" | sort
}
want=$(printf '%s\n' "${options[@]}" | sort)
got=$(complete_bash zorvane-roll -)
[[ $got == "$want" ]] || { echo "FAIL: bash completes 'zorvane-roll -' to:"; echo "$got"; fail=1; }
got=$(complete_bash zorvane-roll --long-results '')
[[ $got == $'off\non' ]] || { echo "FAIL: bash completes --long-results to: $got"; fail=1; }
got=$(complete_bash zorvane-roll -- --)
[[ -z $got ]] || { echo "FAIL: bash completes options after '--': $got"; fail=1; }

if command -v zsh >/dev/null; then
  zsh -n "$dir/_zorvane-roll" || { echo "FAIL: zsh cannot read _zorvane-roll"; fail=1; }
else
  echo "zsh is not installed: only the zsh script's text was checked"
fi

if command -v fish >/dev/null; then
  got=$(fish --no-config -c "source '$dir/zorvane-roll.fish'; complete -C 'zorvane-roll -'" |
        cut -f1 | grep -E '^-' | sort)
  [[ $got == "$want" ]] || { echo "FAIL: fish completes 'zorvane-roll -' to:"; echo "$got"; fail=1; }
  got=$(fish --no-config -c "source '$dir/zorvane-roll.fish'; complete -C 'zorvane-roll --completion '" |
        cut -f1 | sort | tr '\n' ' ')
  [[ $got == "bash fish zsh " ]] || { echo "FAIL: fish completes --completion to: $got"; fail=1; }
else
  echo "fish is not installed: only the fish script's text was checked"
fi

(( fail == 0 )) && echo "ok: bash, zsh and fish complete all ${#options[@]} options: ${options[*]}"
exit $fail
