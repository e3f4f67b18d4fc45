#!/usr/bin/env bash
# carcolor.exe under wine in a real X window with a window manager, driven by
# keyboard as a person would: the window appears with its title; the arrow
# keys, Tab and Shift+Tab go round the enabled buttons in tab order, each
# step checked by what Space then runs; the three sample files are loaded
# through the system's open dialog; Extract Colors writes colors.txt beside
# the program exactly as the Linux build does; a wrong file brings up the
# message box; closing the window ends the program; started again, a set's
# folder dropped on it loads.
#   windows_window_test.sh CARCOLOR_EXE SOURCE_DIR
set -euo pipefail
source_dir=$2
source "$(dirname "$0")/x_session.sh"
export LANG=C.UTF-8
# A folder of its own, named in another script: the exe stands alone, and
# finds its folder whatever it is called.
program_dir="$work/日本"
mkdir "$program_dir"
cp "$1" "$program_dir/carcolor.exe"

wine "$program_dir/carcolor.exe" >"$work/run.log" 2>&1 &
app=$!
pids+=($app)
window=$(wait_for_window " Zolvar carcolor extractor") || { cat "$work/run.log" >&2; wmctrl -l >&2; fail "no main window"; }
echo "ok: the window appears with its title"

activate_window() {
  xdotool windowactivate --sync "$window"
  sleep 0.3
}

# Answers an open dialog titled TITLE with PATH, or cancels it when PATH is
# empty.
answer_dialog() {  # TITLE [PATH]
  local dialog
  dialog=$(wait_for_window "$1") || return 1
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  if [ -n "${2:-}" ]; then
    xdotool key ctrl+a
    xdotool type --delay 10 "$(winepath -w "$2")"
    xdotool key Return
  else
    xdotool key Escape
  fi
  wait_until_gone "$1" || fail "dialog \"$1\" stayed open"
}

# Which button has the focus, told by what Space runs on it: each load
# command opens its dialog (cancelled here), Extract Colors writes the report.
focused_button() {
  rm -f "$program_dir/colors.txt"
  xdotool key space
  local title
  for _ in $(seq 50); do
    for title in "Pick colortext file" "Pick colordata file" "Pick carinfo file"; do
      if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
        answer_dialog "$title"
        activate_window
        case $title in
          "Pick colortext file") echo Button1 ;;
          "Pick colordata file") echo Button2 ;;
          "Pick carinfo file") echo Button3 ;;
        esac
        return 0
      fi
    done
    if [ -s "$program_dir/colors.txt" ]; then
      echo Button4
      return 0
    fi
    sleep 0.1
  done
  echo none
}

# Presses KEY once per expected button and checks where the focus went.
walk() {  # KEY BUTTON...
  local key=$1 expected got
  shift
  for expected in "$@"; do
    activate_window
    xdotool key "$key"
    sleep 0.2
    got=$(focused_button)
    [ "$got" = "$expected" ] || fail "$key moved the focus to $got, not to $expected"
  done
}

# Extract Colors is disabled: the cycles skip it. Button1 has the focus.
walk Right Button2 Button3 Button1
walk Down Button2 Button3 Button1
walk Left Button3 Button2 Button1
walk Up Button3 Button2 Button1
walk Tab Button2 Button3 Button1
walk shift+Tab Button3 Button2 Button1
echo "ok: arrows, Tab and Shift+Tab go round the three enabled buttons both ways"

# Loads through the focused command after KEYS, answering its dialog.
load() {  # KEYS DIALOG_TITLE PATH
  activate_window
  [ -n "$1" ] && xdotool key "$1"
  sleep 0.3
  xdotool key space
  answer_dialog "$2" "$3" || fail "no dialog \"$2\""
}
load "" "Pick colortext file" "$source_dir/examples/sample.cclatain"
load Tab "Pick colordata file" "$source_dir/examples/sample.carcolor"
load Tab "Pick carinfo file" "$source_dir/examples/sample.carinfo"
# Extract Colors comes before Pick carinfo in the tab order.
activate_window
xdotool key shift+Tab
sleep 0.3
xdotool key space
for _ in $(seq 100); do
  [ -s "$program_dir/colors.txt" ] && cmp -s "$program_dir/colors.txt" "$source_dir/examples/sample-colors.txt" && break
  sleep 0.1
done
cmp "$program_dir/colors.txt" "$source_dir/examples/sample-colors.txt" || fail "colors.txt differs from the Linux report"
echo "ok: three files loaded through the open dialog; colors.txt beside the program in 日本 as on Linux"

# The focus is on Extract Colors; with it enabled the cycles take in all four.
walk Right Button3 Button1 Button2 Button4
walk Down Button3 Button1 Button2 Button4
walk Left Button2 Button1 Button3 Button4
walk Up Button2 Button1 Button3 Button4
walk Tab Button3 Button1 Button2 Button4
walk shift+Tab Button2 Button1 Button3 Button4
echo "ok: with Extract Colors enabled the cycles go round all four buttons both ways"

# A colordata file given as carinfo: the system's message box, captioned with
# the program's name, and Enter dismisses it. Pick carinfo follows Extract.
load Tab "Pick carinfo file" "$source_dir/examples/sample.carcolor"
box=$(wait_for_window "carcolor") || fail "no message box"
xdotool windowactivate --sync "$box"
sleep 0.3
xdotool key Return
wait_until_gone "carcolor" || fail "the message box stayed open"
echo "ok: a wrong file shows the message box, and Enter closes it"

# The failed command gave its button back: Space on it picks again, and the
# right file then loads.
load "" "Pick carinfo file" "$source_dir/examples/sample.carinfo"
walk shift+Tab Button4
cmp "$program_dir/colors.txt" "$source_dir/examples/sample-colors.txt" || fail "colors.txt after the retry"
echo "ok: the failed load could be tried again at once, and Extract Colors still works"

wmctrl -i -c "$window"
status=0
wait_for_exit "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after the close request"
echo "ok: the close request ends the program with status 0"

# Started again, a set's folder dragged from a file manager and dropped on
# the window by the X drag-and-drop protocol, which wine hands the window as
# the shell's file drop: its three files load, and Extract Colors writes the
# sample's report.
mkdir "$work/1.0 set"
cp "$source_dir"/examples/sample.{cclatain,carcolor,carinfo} "$work/1.0 set/"
rm -f "$program_dir/colors.txt"
wine "$program_dir/carcolor.exe" >"$work/drop.log" 2>&1 &
app=$!
pids+=($app)
window=$(wait_for_window " Zolvar carcolor extractor") || fail "no main window after the restart"
drop_and_extract "$window" "$work/1.0 set" "$program_dir/colors.txt" "$source_dir/examples/sample-colors.txt" ||
  { cat "$work/drop.log" >&2; fail "the drop"; }
wmctrl -i -c "$window"
wait_for_exit "$app" || fail "exit status $? after the drop"
echo "ok: a set's folder dropped on the window loads, and Extract Colors writes its report"
