#!/usr/bin/env bash
# Starts the real program in a real X window under Xvfb with a window manager,
# checks its title and size, takes a drop from another X client, and closes
# it as a desktop user would.
#   xvfb_window_test.sh CARCOLOR_BINARY
set -euo pipefail
binary=$(realpath "$1")
# The X libraries keep allocations to the end; leaks of the program's own
# are checked by the window tests, which run without a display server.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

source "$(dirname "$0")/x_session.sh"

# 1. The window appears with its title and client size, and the window
#    manager's close request ends the program with status 0.
"$binary" >"$work/run.log" 2>&1 &
app=$!
pids+=($app)
window=$(wait_for_window " Zolvar carcolor extractor") || { cat "$work/run.log" >&2; fail "no main window"; }
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "203x90" ] || fail "client area is $size, not 203x90"
wmctrl -i -c "$window"
status=0
wait_for_exit "$app" || status=$?
[ "$status" -eq 0 ] || { cat "$work/run.log" >&2; fail "exit status $status after the close request"; }
echo "ok: window shown at 203x90 and closed with status 0"

# 2. An executable whose path is too long to look up reports "Can't Get Path",
#    shows the window and then ends by itself with status 1: it could not
#    start.
deep="$work"
cd "$deep"
for _ in $(seq 24); do
  name=$(printf 'd%.0s' $(seq 200))
  mkdir "$name"
  cd "$name"
done
cp "$binary" ./carcolor
./carcolor >"$work/deep.log" 2>&1 &
app=$!
pids+=($app)
box=$(wait_for_window "carcolor") || fail "no message box"
text=$(xdotool getwindowname "$box")
[ "$text" = "carcolor" ] || fail "message box titled '$text'"
xdotool windowactivate --sync "$box" key Return
status=0
wait_for_exit "$app" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status after Can't Get Path"
echo "ok: a path that cannot be looked up ends the program after its message"

# 3. A set's folder dragged from a file manager and dropped on the window,
#    by the X drag-and-drop protocol: its three files load, and "Extract
#    Colors" writes the sample's report beside the program.
source_dir=$(dirname "$tests_dir")
cd "$work"
mkdir "$work/program" "$work/1.0 set"
cp "$binary" "$work/program/carcolor"
cp "$source_dir"/examples/sample.{cclatain,carcolor,carinfo} "$work/1.0 set/"
"$work/program/carcolor" >"$work/drop.log" 2>&1 &
app=$!
pids+=($app)
window=$(wait_for_window " Zolvar carcolor extractor") || { cat "$work/drop.log" >&2; fail "no main window"; }
drop_and_extract "$window" "$work/1.0 set" "$work/program/colors.txt" "$source_dir/examples/sample-colors.txt" ||
  { cat "$work/drop.log" >&2; fail "the drop"; }
wmctrl -i -c "$window"
wait_for_exit "$app" || fail "exit status $? after the drop"
echo "ok: a set's folder dropped on the window by XDND loads, and Extract Colors writes its report"
