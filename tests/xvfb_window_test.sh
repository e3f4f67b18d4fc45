#!/usr/bin/env bash
# Starts the real program in a real X window under Xvfb with a window manager,
# checks its title and size, and closes it as a desktop user would.
#   xvfb_window_test.sh CARCOLOR_BINARY
set -euo pipefail
binary=$(realpath "$1")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The X libraries keep allocations to the end; leaks of the program's own
# are checked by the window tests, which run without a display server.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# Xvfb picks a free display and writes its number to the pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display <&3 || fail "Xvfb did not start"
export DISPLAY=":$display"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

wait_for_window() {  # NAME -> window id
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_for_exit() {  # PID -> its exit status
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  fail "the program did not end"
}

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
#    shows the window and then ends by itself.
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
[ "$status" -eq 0 ] || fail "exit status $status after Can't Get Path"
echo "ok: a path that cannot be looked up ends the program after its message"
