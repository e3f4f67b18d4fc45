# Sourced by the X window tests: a temporary folder, Xvfb on a free display
# with a window manager, and helpers. Sets `work`, `pids`, DISPLAY.
work=$(mktemp -d)
pids=()
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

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
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_until_gone() {  # NAME
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# The titles of the windows the window manager shows, one a line.
managed_windows() {
  wmctrl -l | sed -E 's/^[^ ]+ +[^ ]+ +[^ ]+ //'
}

wait_for_exit() {  # PID -> its exit status
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  fail "the program did not end"
}

# Drops FOLDER on WINDOW as a file manager does, by the X drag-and-drop
# protocol, clicks Extract Colors and waits for REPORT to be EXPECTED;
# says what went wrong otherwise.
drop_and_extract() {  # WINDOW FOLDER REPORT EXPECTED
  /usr/bin/python3 "$tests_dir/xdnd_drop.py" "$1" "$2" || { echo "the window did not take the drop" >&2; return 1; }
  sleep 0.5
  xdotool mousemove --window "$1" 145 52 click 1  # Extract Colors
  for _ in $(seq 100); do
    cmp -s "$3" "$4" && return 0
    sleep 0.1
  done
  cmp "$3" "$4" >&2 || { echo "$3 after the drop" >&2; return 1; }
}
