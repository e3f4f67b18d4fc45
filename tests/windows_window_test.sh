#!/usr/bin/env bash
# carcolor.exe under wine in a real X window with a window manager: the
# window appears with its title, the three sample files are loaded through
# the system's open dialog by keyboard, Extract Colors writes colors.txt
# beside the program exactly as the Linux build does, and closing the window
# ends the program.
#   windows_window_test.sh CARCOLOR_EXE SOURCE_DIR
set -euo pipefail
source_dir=$2
source "$(dirname "$0")/x_session.sh"
cp "$1" "$work/carcolor.exe"  # a folder of its own: the exe stands alone

wine "$work/carcolor.exe" >"$work/run.log" 2>&1 &
app=$!
pids+=($app)
window=$(wait_for_window " Zolvar carcolor extractor") || fail "no main window"
echo "ok: the window appears with its title"

# The arrow keys move along the tab order as Tab does; Escape cancels.
xdotool windowactivate --sync "$window"
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key space
dialog=$(wait_for_window "Pick colordata file") || fail "Right did not move to Pick datafile"
xdotool windowactivate --sync "$dialog"
xdotool key Escape
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "^Pick colordata file\$" >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool windowactivate --sync "$window"
sleep 0.3
xdotool key Left
echo "ok: the arrow keys follow the tab order"

# Runs the focused command after KEYS and answers its dialog with PATH.
load() {  # KEYS DIALOG_TITLE PATH
  xdotool windowactivate --sync "$window"
  sleep 0.3
  [ -n "$1" ] && xdotool key "$1"
  sleep 0.3
  xdotool key space
  local dialog
  dialog=$(wait_for_window "$2") || fail "no dialog \"$2\""
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 10 "$(winepath -w "$3")"
  xdotool key Return
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "dialog \"$2\" stayed open"
}
load "" "Pick colortext file" "$source_dir/examples/sample.cclatain"
load Tab "Pick colordata file" "$source_dir/examples/sample.carcolor"
load Tab "Pick carinfo file" "$source_dir/examples/sample.carinfo"
# Extract Colors comes before Pick carinfo in the tab order.
xdotool windowactivate --sync "$window"
sleep 0.3
xdotool key shift+Tab
sleep 0.3
xdotool key space
for _ in $(seq 100); do
  [ -s "$work/colors.txt" ] && cmp -s "$work/colors.txt" "$source_dir/examples/sample-colors.txt" && break
  sleep 0.1
done
cmp "$work/colors.txt" "$source_dir/examples/sample-colors.txt" || fail "colors.txt differs from the Linux report"
echo "ok: three files loaded through the open dialog; colors.txt as on Linux"

# A colordata file given as carinfo: the system's message box, captioned with
# the program's name, and Enter dismisses it. Pick carinfo follows Extract.
xdotool windowactivate --sync "$window"
sleep 0.3
xdotool key Tab
sleep 0.3
xdotool key space
dialog=$(wait_for_window "Pick carinfo file") || fail "no dialog for the wrong carinfo"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 10 "$(winepath -w "$source_dir/examples/sample.carcolor")"
xdotool key Return
box=$(wait_for_window "carcolor") || fail "no message box"
xdotool windowactivate --sync "$box"
sleep 0.3
xdotool key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "^carcolor\$" >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name "^carcolor\$" >/dev/null 2>&1 && fail "the message box stayed open"
echo "ok: a wrong file shows the message box, and Enter closes it"

wmctrl -i -c "$window"
status=0
wait_for_exit "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after the close request"
echo "ok: the close request ends the program with status 0"
