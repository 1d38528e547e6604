#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# deb_package.sh SOURCE_DIR VERSION [JOBS]: builds the Debian package as `make deb` does and
# checks it: its name carries VERSION, lintian finds no error, its dependencies name what the
# programs load (libedit2 and libqt6svg6 too, which no linker sees) and a shared libstdc++, and
# its files are where each consumer looks. Unpacked, both programs run, bash completes the
# options, and the desktop program opens a .die file in German. As root, the package is also
# installed (dpkg -i), run from /usr/bin with the system's bash completion and MIME database,
# and purged again, leaving no file behind; a zorvane package installed beforehand is never
# touched (that part is skipped then).
set -uo pipefail
src=$(cd "$1" && pwd) version=$2 jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)

for tool in dpkg-buildpackage dh lintian dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (make deps installs it)"; exit 77; }
done
if ! missing=$(cd "$src" && dpkg-checkbuilddeps 2>&1); then
  echo "SKIP: the package's build dependencies are missing: $missing"; exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-deb-XXXXXX")
installed=0
cleanup() {
  (( installed )) && dpkg --purge zorvane >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! "$src/tools/build_deb.sh" "$src" "$work/out" "$jobs" >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"; echo "FAIL: the package did not build"; exit 1
fi
deb=$work/out/zorvane_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work/out"; echo "FAIL: no $(basename "$deb") was built"; exit 1; }

lintian --fail-on error --tag-display-limit 0 "$deb" || bad "lintian reports errors in $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *([^ (]+).*/\1/')
for needed in libedit2 libqt6svg6 libqt6widgets6 libstdc++6; do
  grep -qxF "$needed" <<<"$names" || bad "Depends lacks $needed: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in usr/bin/zorvane usr/bin/zorvane-roll \
            usr/share/applications/org.zorvane.Zorvane.desktop \
            usr/share/metainfo/org.zorvane.Zorvane.metainfo.xml \
            usr/share/mime/packages/zorvane.xml \
            usr/share/bash-completion/completions/zorvane-roll \
            usr/share/zsh/vendor-completions/_zorvane-roll \
            usr/share/fish/vendor_completions.d/zorvane-roll.fish \
            usr/share/man/man1/zorvane-roll.1.gz usr/share/man/man6/zorvane.6.gz \
            usr/share/icons/hicolor/scalable/apps/zorvane.svg usr/share/doc/zorvane/copyright; do
  grep -qx "\./$path" <<<"$files" || bad "the package lacks /$path"
done

# run_programs ROOT: the programs under ROOT/usr/bin start, and bash completes from the
# completion under ROOT.
run_programs() {
  local root=$1 got
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/zorvane" --version) 
  [[ $got == "zorvane $version" ]] || bad "$root/usr/bin/zorvane --version says '$got'"
  got=$("$root/usr/bin/zorvane-roll" --no-settings 3d6)
  [[ $got =~ ^[0-9]+$ ]] && (( got >= 3 && got <= 18 )) || bad "$root/usr/bin/zorvane-roll 3d6 says '$got'"
  got=$(bash --norc --noprofile -c '
    source "$1"
    COMP_WORDS=(zorvane-roll --); COMP_CWORD=1
    _zorvane_roll zorvane-roll -- zorvane-roll
    printf "%s\n" "${COMPREPLY[@]}"' bash "$root/usr/share/bash-completion/completions/zorvane-roll")
  for option in --script --seed --trace --completion --help; do
    grep -qx -- "$option" <<<"$got" || bad "bash completes 'zorvane-roll --' without $option"
  done
}

mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
run_programs "$work/root"
"$here/../shell/zorvane_open_script.sh" "$work/root/usr/bin/zorvane"
case $? in 0|77) ;; *) bad "the unpacked zorvane did not open a .die file in German";; esac

if (( $(id -u) != 0 )); then
  echo "not root: the package was checked unpacked, not installed"
elif dpkg-query -W -f='${Status}' zorvane 2>/dev/null | grep -q 'installed'; then
  echo "a zorvane package is installed already: it is left alone, and this one is not installed"
elif ! dpkg -i "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"; bad "dpkg -i $(basename "$deb") failed"
  dpkg --purge zorvane >/dev/null 2>&1
else
  installed=1
  run_programs ""
  # The system's bash-completion finds the completion by the command's name.
  if [[ -f /usr/share/bash-completion/bash_completion ]]; then
    got=$(bash --norc --noprofile -c '
      source /usr/share/bash-completion/bash_completion
      __load_completion zorvane-roll && complete -p zorvane-roll')
    [[ $got == *_zorvane_roll* ]] || bad "bash-completion does not load the completion of zorvane-roll: $got"
  fi
  grep -qE '^[0-9]+:text/x-zorvane-script:\*\.die$' /usr/share/mime/globs2 ||
    bad "the installed MIME database does not know *.die"
  "$here/../shell/zorvane_open_script.sh" /usr/bin/zorvane
  case $? in 0|77) ;; *) bad "the installed zorvane did not open a .die file in German";; esac

  mapfile -t owned < <(dpkg -L zorvane | while read -r f; do [[ -f $f ]] && echo "$f"; done)
  dpkg --purge zorvane >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; bad "dpkg --purge zorvane failed"; }
  installed=0
  for f in "${owned[@]}"; do [[ -e $f ]] && bad "$f is left after the purge"; done
  grep -q 'text/x-zorvane-script' /usr/share/mime/globs2 && bad "the MIME database still knows *.die after the purge"
  (( fail == 0 )) && echo "installed, run and purged: ${#owned[@]} files, none left"
fi

(( fail == 0 )) && echo "ok: $(basename "$deb"), lintian without errors; Depends: $depends"
exit $fail
