#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# End-to-end: the real zorvane in an Xvfb display with openbox as the window manager. Types a
# die value, presses Enter and reads the clipboard sentence; reaches every control and New with
# the keyboard alone; keeps an unsaved script through a focus change; refuses a second roll
# while a script or a long roll runs; stops a roll with Esc; asks before Exit drops a modified
# script; finds the profile file written beside the program,
# unchanged by a start that changes nothing, and sane after a placement no screen holds; keeps
# every roll in the roll log, and filters and exports it from the Log window; reads the Get
# prompt in a dark palette (qt6ct); saves on SIGTERM; ends when closed during the start-up
# roll; and names every control through AT-SPI.
#
# Usage: zorvane_e2e.sh PATH/TO/zorvane
# Exit 77 (skipped) only when Xvfb, xdotool or xclip is not installed. With ZORVANE_SHOTS set
# to a directory, screenshots of the compact and the See All window are left there.
set -u

work_name=zorvane-e2e
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
start_zorvane
poll 100 find_window || fail "the Zorvane window did not appear"
# The first roll happens at start: the clipboard holds its sentence.
first_roll() { xclip -o -selection clipboard 2>/dev/null | grep -Eq '^ rolls [0-9]+ on 3d6$'; }
poll 100 first_roll || fail "no start-up roll on the clipboard: '$(xclip -o -selection clipboard 2>&1)'"

shots=${ZORVANE_SHOTS:-}
[[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/compact.png"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 '3d6+2'
xdotool key Return

rolled() {
  sentence=$(xclip -o -selection clipboard 2>/dev/null)
  [[ $sentence =~ ^\ rolls\ ([0-9]+)\ on\ 3d6\+2$ ]]
}
poll 100 rolled || fail "clipboard after Enter: '$sentence'"
total=${BASH_REMATCH[1]}
(( total >= 5 && total <= 20 )) || fail "3d6+2 gave $total"
echo "clipboard: '$sentence'"

if [[ -n $shots ]] && command -v import >/dev/null; then
  xdotool key alt+s
  sleep 1
  import -window root "$shots/see_all.png"
  xdotool key alt+s
  sleep 0.5
fi

focus_box() { xdotool mousemove --window "$window" 60 76 click 1; sleep 0.2; }
focus_editor() { xdotool mousemove --window "$window" 300 60 click 1; sleep 0.2; }

# The keyboard alone: See All, then Tab from the die value box through every control to the
# script editor; Ctrl+Tab types a tab there, Tab goes on to New, and Space on New clears the
# modified script once the question is answered.
xdotool key alt+s
sleep 1
xdotool key shift+Tab shift+Tab shift+Tab  # See All, Exit, Roll, then the die value box
for ((n = 0; n < 8; n++)); do xdotool key Tab; done
xdotool type --delay 20 'result = 6'
xdotool key ctrl+Tab
xdotool type --delay 20 '+1'
xdotool key alt+r
clip_is '^ rolls 7 on <current script>$' || fail "Ctrl+Tab in the editor: '$(clip)'"
xdotool key Tab space  # Alt+R left the focus in the editor
sleep 1
[[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/new_question.png"
xdotool key alt+n
sleep 0.5
xdotool type --delay 20 'result = 9'
xdotool key alt+r
clip_is '^ rolls 9 on <current script>$' || fail "New was not reached by Tab: '$(clip)'"
xdotool key alt+s
sleep 1
echo "keyboard: Tab through the controls, Ctrl+Tab in the editor, New"

# The window has its See All width (5760 twips, 384 pixels at 96 dpi): under load the resize
# may come later than a fixed pause.
see_all_shown() {
  [[ $(xdotool getwindowgeometry "$window" 2>/dev/null) =~ Geometry:\ ([0-9]+)x ]] &&
    (( BASH_REMATCH[1] >= 300 ))
}

# A focus change after a roll leaves an unsaved script alone.
xdotool key alt+s
sleep 1
poll 100 see_all_shown || fail "See All did not widen the window"
sleep 0.3
focus_editor
xdotool key ctrl+a
xdotool type --delay 20 'result = 41+1'
focus_box
xdotool key ctrl+a
xdotool type --delay 20 '2d6'
xdotool key Return
clip_is '^ rolls [0-9]+ on 2d6$' || fail "2d6 was not rolled: '$(clip)'"
xdotool key Tab Tab
focus_editor
xdotool key alt+r
clip_is '^ rolls 42 on <current script>$' || fail "the script did not survive a focus change: '$(clip)'"

# Alt+R, Enter and a click while a script runs start no second run. The loop runs for two seconds
# or more (ZORVANE_E2E_LOOP passes fewer passes to a slow sanitizer build).
xdotool key ctrl+a
xdotool type --delay 10 'var i'
xdotool key Return
xdotool type --delay 10 "for i = 1 to ${ZORVANE_E2E_LOOP:-300000000}"
xdotool key Return
xdotool type --delay 10 'next'
xdotool key Return
xdotool type --delay 10 'result = 1d1000000'
focus_editor
before=$(clip)
started=$SECONDS
xdotool key alt+r
sleep 0.5
xdotool key alt+r
xdotool mousemove --window "$window" 60 110 click 1
focus_box
xdotool key Return
[[ $(clip) == "$before" ]] || fail "the script ended before the keys reached the window; make the loop longer"
changed() { [[ $(clip) != "$before" ]]; }
poll 600 changed || fail "the script run did not end"
after=$(clip)
[[ $after =~ ^\ rolls\ [0-9]+\ on\ \<current\ script\>$ ]] || fail "the run gave '$after'"
# A second run would end as late again after the first: watch for twice that long.
watch=$((20 * (SECONDS - started + 1)))
for ((n = 0; n < watch; n++)); do
  [[ $(clip) == "$after" ]] || fail "a running script was rolled again: '$after', then '$(clip)'"
  sleep 0.1
done

# A roll of ten million dice with the long results: the window answers the clipboard request
# sent meanwhile, a second Enter rolls nothing, the memory is given back and Esc stops a roll.
xdotool key ctrl+a
xdotool type --delay 20 '10000000d6'
before=$(clip)
xdotool key Return Return
answered=$(timeout 5 xclip -o -selection clipboard) || fail "no answer from the window during a long roll"
[[ $answered == "$before" || $answered =~ on\ 10000000d6$ ]] || fail "odd clipboard during a long roll: '$answered'"
clip_is '^ rolls [0-9]+ on 10000000d6$' 300 || fail "the long roll did not complete: '$(clip)'"
first=$(clip)
sleep 2
[[ $(clip) == "$first" ]] || fail "a second Enter during a long roll rolled again"
rss=$(ps -o rss= -p "$app")
(( rss < 300000 )) || fail "$rss kB in use after a long roll"
xdotool key ctrl+a
xdotool type --delay 20 '100000000d6'
xdotool key Return
sleep 0.3
xdotool key Escape
clip_is '^ rolls <break> on 100000000d6$' 300 || fail "Esc did not stop a roll: '$(clip)'"

# Exit with a modified script asks: Cancel keeps the program, No ends it.
xdotool key alt+x
sleep 1
xdotool key Escape
sleep 1
kill -0 "$app" 2>/dev/null || fail "zorvane ended though the question was cancelled"
xdotool key alt+x
sleep 1
xdotool key alt+n
ended() { ! kill -0 "$app" 2>/dev/null; }
poll 100 ended || fail "zorvane did not end after Alt+X"
wait "$app"
status=$?
(( status == 0 )) || fail "zorvane ended with status $status"
[[ -f $work/zorvane.ini ]] || fail "zorvane.ini was not written beside the program"
grep -q '^\[location\]' "$work/zorvane.ini" || fail "zorvane.ini has no [location] section"

placement() { grep -A4 '^\[location\]' "$work/zorvane.ini" | tr -d '\r' | tr '\n' ' '; }
# Starts the program and ends it with Alt+X, changing nothing.
start_and_exit() {
  (cd "$work" && exec ./zorvane) >"$work/zorvane.log" 2>&1 &
  app=$!
  pids+=($app)
  poll 100 find_window || fail "the Zorvane window did not appear again"
  clip_is '^ rolls ' || fail "no start-up roll"
  sleep 0.5
  geometry=$(xdotool getwindowgeometry "$window")
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key alt+x
  poll 100 ended || fail "zorvane did not end after Alt+X"
}

# A start that changes nothing stores the same placement.
stored=$(placement)
start_and_exit
[[ $(placement) == "$stored" ]] || fail "the placement changed from '$stored' to '$(placement)'"

# A placement that fits no screen gives a window on the screen, stored as such.
printf '[location]\r\nleft=-99999999\r\ntop=0\r\nwidth=1e9\r\nheight=-5\r\n' >"$work/zorvane.ini"
start_and_exit
[[ $geometry =~ Position:\ ([0-9]+),([0-9]+).*Geometry:\ ([0-9]+)x([0-9]+) ]] ||
  fail "window geometry: $geometry"
(( BASH_REMATCH[1] + BASH_REMATCH[3] <= 1024 && BASH_REMATCH[2] + BASH_REMATCH[4] <= 768 )) ||
  fail "the window is off the screen: $geometry"
[[ $(placement) =~ width=2880\ height=3555 ]] || fail "stored after a bad placement: $(placement)"

# The dialogs, in a second start of the program with its own directory: a script run at start
# asks through the number dialog, offers a pick list, prints to an output window and pauses;
# then a die type defined in Preferences is rolled from the die value box.
dialogs_e2e() {
  local dir=$work/dialogs
  mkdir -p "$dir"
  cp "$zorvane" "$dir/zorvane"
  # The first Always Add item is loaded and rolled at start; the profile names it as a script
  # item the program saved, so that it runs without the question a planted one gets.
  printf 'ask.die\r\n' >"$dir/zorvane.def"
  printf '[StartScripts]\r\nCount=1\r\n1=ask.die\r\n' >"$dir/zorvane.ini"
  printf '%s\n' 'logoff' 'var n' 'get n, How many?' 'list w' 'listbegin w' 'item pear' \
    'item apple' 'listend' 'var c' 'picklist w, c, 1' 'open window out' \
    'printnl out, "got " n' 'printnl out, "item " c' 'pause' 'result = n * 10 + c' >"$dir/ask.die"
  # A dark palette through qt6ct, when it is installed: the prompt bands must still read.
  local theme=()
  if compgen -G '/usr/lib/*/qt6/plugins/platformthemes/libqt6ct.so' >/dev/null &&
     [[ -f /usr/share/qt6ct/colors/darker.conf ]]; then
    mkdir -p "$work/xdg/qt6ct"
    printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
      >"$work/xdg/qt6ct/qt6ct.conf"
    theme=(env XDG_CONFIG_HOME="$work/xdg" QT_QPA_PLATFORMTHEME=qt6ct)
  else
    echo "dialogs: qt6ct is not installed, the dark palette is not tried (make deps installs it)"
  fi
  (cd "$dir" && exec "${theme[@]}" ./zorvane) >"$work/zorvane.log" 2>&1 &
  app=$!
  pids+=($app)

  named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1; }
  shown() { [[ -n $(named "$1") ]]; }
  gone() { [[ -z $(named "$1") ]]; }
  wait_named() { poll 100 shown "$1" || fail "no window '$1'"; }
  wait_gone() { poll 50 gone "$1" || fail "the window '$1' stayed open"; }
  activate() {
    local w
    w=$(named "$1")
    xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
  }

  wait_named '^Get\.\.\.$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/get.png"
  if (( ${#theme[@]} )) && command -v import >/dev/null; then
    # The prompt band (120, 120, 4335 x 855 twips: 8, 8, 289 x 57 pixels at 96 dpi) keeps its
    # light grey and dark text: some of its pixels must be dark.
    sleep 0.5
    import -window "$(named '^Get\.\.\.$')" "$work/get.png"
    dark=$(convert "$work/get.png" -crop 289x57+8+8 +repage -colorspace Gray -threshold 30% \
           -format '%[fx:round(w*h*(1-mean))]' info:)
    light=$(convert "$work/get.png" -crop 289x57+8+8 +repage -colorspace Gray -format '%[fx:mean]' info:)
    (( dark >= 30 )) || fail "the Get prompt has no dark text in a dark palette ($dark dark pixels)"
    awk -v m="$light" 'BEGIN { exit !(m > 0.6) }' || fail "the Get prompt band is not light grey (mean $light)"
    echo "dialogs: the Get prompt reads in a dark palette ($dark dark pixels on grey)"
  fi
  activate '^Get\.\.\.$'
  xdotool type --delay 30 '7abc'
  xdotool key Return

  wait_named '^Pick List\.\.\.$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/pick.png"
  activate '^Pick List\.\.\.$'
  # Sorted: apple (item 2) is the first row; pear, the default, is selected.
  xdotool key Up Return

  wait_named '^Paused\.\.\.$'
  wait_named '^Output Window  1: out$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/pause.png"
  activate '^Output Window  1: out$'
  xdotool key ctrl+a ctrl+c
  printed() { [[ $(xclip -o -selection clipboard 2>/dev/null) == $'got 7\nitem 2' ]]; }
  poll 50 printed || fail "output window text: '$(xclip -o -selection clipboard 2>&1)'"
  activate '^Paused\.\.\.$'
  xdotool key Return
  ran() { xclip -o -selection clipboard 2>/dev/null | grep -qx ' rolls 72 on ask.die'; }
  poll 100 ran || fail "script result: '$(xclip -o -selection clipboard 2>&1)'"

  # Preferences: Add a die type Q from 5 to 5, Okay, then roll 3dQ.
  find_window || fail "the Zorvane window is gone"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key alt+p
  wait_named '^Preferences$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/prefs.png"
  xdotool key alt+a
  wait_named '^Define Die Types$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/define.png"
  xdotool type --delay 30 'Q'
  xdotool key Tab Tab
  xdotool type --delay 30 '5'
  xdotool key Tab
  xdotool type --delay 30 '5'
  xdotool key Return
  wait_gone '^Define Die Types$'
  activate '^Preferences$'
  xdotool key alt+o
  wait_gone '^Preferences$'
  grep -q '^define dQ = 5 to 5' "$dir/zorvane.def" || fail "zorvane.def: $(cat "$dir/zorvane.def")"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 '3dQ'
  xdotool key Return
  rolled_q() { xclip -o -selection clipboard 2>/dev/null | grep -qx ' rolls 15 on 3dQ'; }
  poll 100 rolled_q || fail "3dQ: '$(xclip -o -selection clipboard 2>&1)'"

  xdotool key F1
  wait_named '^About Zorvane$'
  [[ -n $shots ]] && command -v import >/dev/null && import -window root "$shots/about.png"
  activate '^About Zorvane$'
  xdotool key Escape
  wait_gone '^About Zorvane$'

  find_window
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key alt+x
  poll 100 ended || fail "zorvane did not end after Alt+X (dialogs)"
  echo "dialogs: GET, PICKLIST, output window, PAUSE, Preferences, About"
}
dialogs_e2e

# The roll log, in a third start with its own directory and state folder: rolls are kept, Ctrl+L
# opens the Log window, the die value filter narrows it, and the shown rolls are exported as
# CSV through the save dialog and read back.
log_e2e() {
  local dir=$work/log
  mkdir -p "$dir"
  cp "$zorvane" "$dir/zorvane"
  : >"$dir/zorvane.ini"
  local rolls=$work/log_state/zorvane/rolls
  (cd "$dir" && XDG_STATE_HOME=$work/log_state exec ./zorvane) >"$work/zorvane.log" 2>&1 &
  app=$!
  pids+=($app)
  logged() { [[ -f $rolls && $(grep -c . "$rolls") == "$1" ]]; }
  poll 100 logged 1 || fail "the roll at start is not in the log"
  find_window || fail "the Zorvane window did not appear (log)"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  local made=1 value
  for value in 1d20 1d20 2d6 1d20; do
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$value"
    xdotool key Return
    made=$((made + 1))
    poll 100 logged "$made" || fail "roll $made of $value is not in the log: $(cat "$rolls")"
  done

  xdotool key ctrl+l
  wait_named '^Roll Log$'
  activate '^Roll Log$'
  xdotool key alt+d
  xdotool type --delay 20 '1d20'
  sleep 0.3
  [[ -n $shots ]] && command -v import >/dev/null && import -window "$(named '^Roll Log$')" "$shots/log_window.png"
  xdotool key alt+e
  wait_named '^Export the Shown Rolls$'
  activate '^Export the Shown Rolls$'
  xdotool key ctrl+a
  xdotool type --delay 10 "$dir/shown.csv"
  xdotool key Return
  exported() { [[ -s $dir/shown.csv ]]; }
  poll 100 exported || fail "no CSV was exported"
  # Each record begins a line with its time; a trace's lines stay inside its quoted field.
  local header records matching
  header=$(head -n 1 "$dir/shown.csv")
  [[ $header == $'time,die value,result,script,trace\r' ]] || fail "CSV header: '$header'"
  records=$(grep -cE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z,' "$dir/shown.csv")
  matching=$(grep -cE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z,1d20,([1-9]|1[0-9]|20),no,"1d20= ' "$dir/shown.csv")
  (( records == 3 && matching == 3 )) || fail "CSV of the filtered log: $(cat "$dir/shown.csv")"

  activate '^Roll Log$'
  xdotool key alt+c
  wait_gone '^Roll Log$'
  find_window
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key alt+x
  poll 100 ended || fail "zorvane did not end after Alt+X (log)"
  echo "log: rolls kept, Ctrl+L, filter, CSV export read back"
}
log_e2e

# Closing from outside the window: SIGTERM saves as the close box does, after a splitter drag;
# a close during the start-up roll ends the program.
outside_e2e() {
  local dir=$work/outside
  mkdir -p "$dir"
  cp "$zorvane" "$dir/zorvane"
  : >"$dir/zorvane.ini"
  (cd "$dir" && exec ./zorvane) >"$work/zorvane.log" 2>&1 &
  app=$!
  pids+=($app)
  poll 100 find_window || fail "the Zorvane window did not appear (outside)"
  sleep 1
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key alt+s
  sleep 1
  poll 100 see_all_shown || fail "See All did not widen the window (outside)"
  sleep 0.3
  # The splitter band starts at 2750 twips (183 pixels at 96 dpi); dragged 74 pixels right.
  xdotool mousemove --window "$window" 186 150
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  xdotool mousemove --window "$window" 230 150
  sleep 0.2
  xdotool mousemove --window "$window" 260 150
  sleep 0.2
  xdotool mouseup 1
  sleep 0.5
  kill -TERM "$app"
  poll 100 ended || fail "zorvane did not end on SIGTERM"
  wait "$app"
  status=$?
  (( status == 0 )) || fail "zorvane ended with status $status on SIGTERM"
  local ini
  ini=$(tr -d '\r' <"$dir/zorvane.ini")
  [[ $ini == *$'\nSeeAll=-1'* ]] || fail "SIGTERM did not save the settings: $ini"
  [[ $ini =~ \[splitter\]$'\n'value=([0-9]+) ]] || fail "no splitter stored: $ini"
  # Moved right and stored (how far depends on the events a loaded X server delivers).
  (( BASH_REMATCH[1] > 2750 )) || fail "the dragged splitter was stored at ${BASH_REMATCH[1]}"

  # A long script as the first Always Add item runs at start; closing the window meanwhile
  # (Alt+F4 under openbox, Exit without a window manager) ends the program.
  printf 'long.die\r\n' >"$dir/zorvane.def"
  # Listed as a start script the program saved itself, so that it runs without a question.
  printf '[StartScripts]\r\nCount=1\r\n1=long.die\r\n' >>"$dir/zorvane.ini"
  printf '%s\n' 'var i' 'for i = 1 to 2000000000' 'next' >"$dir/long.die"
  (cd "$dir" && exec ./zorvane) >"$work/zorvane.log" 2>&1 &
  app=$!
  pids+=($app)
  poll 100 find_window || fail "the Zorvane window did not appear (start-up roll)"
  sleep 1
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  if command -v openbox >/dev/null; then xdotool key alt+F4; else xdotool key alt+x; fi
  poll 100 ended || fail "a close during the start-up roll left zorvane running"
  echo "outside: SIGTERM saves, the splitter keeps its place, a close during the start-up roll ends"
}
outside_e2e

# What a screen reader finds through AT-SPI, on a session bus of its own: a name for every
# control, none shared, and the rolled value as the result label's name.
atspi_e2e() {
  local names
  names=$(cd "$(dirname "$0")" && pwd)/accessible_names.py
  if ! command -v dbus-run-session >/dev/null || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP (AT-SPI): dbus-run-session or python3-pyatspi is not installed (make deps installs them)"
    return 0
  fi
  local dir=$work/atspi
  mkdir -p "$dir"
  cp "$zorvane" "$dir/zorvane"
  : >"$dir/zorvane.ini"
  printf '2d1+3\r\n' >"$dir/zorvane.def"
  (cd "$dir" && dbus-run-session -- bash -c '
      QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ./zorvane >zorvane.log 2>&1 &
      z=$!
      sleep 2
      /usr/bin/python3 "$0" zorvane >tree.txt 2>tree.err
      echo $? >tree.status
      kill -TERM $z
      wait $z' "$names") >/dev/null 2>&1
  [[ -f $dir/tree.status ]] || fail "AT-SPI: the check did not run"
  local status
  status=$(<"$dir/tree.status")
  (( status == 0 )) || fail "AT-SPI (status $status): $(cat "$dir/tree.txt" "$dir/tree.err")"
  grep -q '^  combo box|Die value or script$' "$dir/tree.txt" || fail "AT-SPI: no named die value box: $(cat "$dir/tree.txt")"
  grep -q '^  label|5$' "$dir/tree.txt" || fail "AT-SPI: the result 5 is not the result label's name: $(cat "$dir/tree.txt")"
  echo "AT-SPI: $(grep -c '|' "$dir/tree.txt") objects, every control named, the result read"
}
atspi_e2e

echo "PASS"
