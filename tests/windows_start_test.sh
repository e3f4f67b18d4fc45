#!/usr/bin/env bash
# carcolor.exe and carcolor-report.exe as Windows starts them: the window is
# a windowed program (no console beside it) that Explorer's way of starting
# it, `start`, shows as the one window; the program's icon is there for the
# system to show; the dialog frame draws no icon in its title bar; both exes
# carry their manifest and version.
#   windows_start_test.sh CARCOLOR_EXE CARCOLOR_REPORT_EXE VERSION
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
cp "$1" "$work/carcolor.exe"
cp "$2" "$work/carcolor-report.exe"

# The subsystem field of the PE optional header: 2 windowed, 3 console.
subsystem() {  # EXE
  python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0"
print(struct.unpack_from("<H", data, pe + 24 + 68)[0])' "$1"
}
[ "$(subsystem "$work/carcolor.exe")" = 2 ] || fail "carcolor.exe is not a windowed program"
[ "$(subsystem "$work/carcolor-report.exe")" = 3 ] || fail "carcolor-report.exe is not a console program"
echo "ok: carcolor.exe is windowed, carcolor-report.exe a console program"

# Each exe holds its manifest: themed common controls, DPI awareness per
# monitor, long paths, UTF-8 as the code page; and its version.
for exe in carcolor carcolor-report; do
  manifest=$(grep -a -o '<assembly .*</assembly>' "$work/$exe.exe" | tr -d '\r\n' || true)
  [ -n "$manifest" ] || manifest=$(tr -d '\r\n' <"$work/$exe.exe" | grep -a -o '<assembly .*</assembly>' || true)
  for setting in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '<dpiAware[^>]*>true/pm</dpiAware>' \
    '<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>' '<longPathAware[^>]*>true</longPathAware>' \
    '<activeCodePage[^>]*>UTF-8</activeCodePage>'; do
    grep -q -E "$setting" <<<"$manifest" || fail "the manifest of $exe.exe lacks $setting"
  done
  # The version resource keeps its strings in UTF-16.
  python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
for text in ("ProductName", "carcolor", "FileVersion", sys.argv[2]):
    assert text.encode("utf-16-le") in data, text' "$work/$exe.exe" "$3" || fail "$exe.exe has no version resource"
done
echo "ok: both exes carry the manifest's four settings and the version"

# Started as Explorer starts it: one window, the form, and the process ends
# with status 0 when the form is closed.
status_file="$work/start-status"
(
  status=0
  wine start /wait /unix "$work/carcolor.exe" >"$work/start.log" 2>&1 || status=$?
  echo "$status" >"$status_file"
) &
pids+=($!)
window=$(wait_for_window " Zolvar carcolor extractor") || fail "no main window"
sleep 2  # a console would have come up by now
windows=$(managed_windows)
[ "$windows" = " Zolvar carcolor extractor" ] || fail "windows shown: $(tr '\n' '|' <<<"$windows")"
echo "ok: started with start, the form is the one window"

# The program's icon, the red car of MAINICON, is what the system shows for
# the window in task bars and window switchers.
icon=$(xprop -id "$window" -notype 32c _NET_WM_ICON | tr -d ' ' | cut -d = -f 2 | tr ',' '\n')
[ "$(sed -n 1,2p <<<"$icon" | tr '\n' x)" = "32x32x" ] || fail "the window offers no 32 x 32 icon"
grep -q -x 4294901760 <<<"$icon" && grep -q -x 4278255615 <<<"$icon" || fail "the window's icon is not the red car"
echo "ok: the window offers the program's icon to the system"

wmctrl -i -c "$window"
for _ in $(seq 100); do
  [ -s "$status_file" ] && break
  sleep 0.1
done
[ "$(cat "$status_file" 2>/dev/null)" = 0 ] || fail "exit status '$(cat "$status_file" 2>/dev/null)' after closing"
echo "ok: closing the form ends the program with status 0"

# The frame as the system itself draws it, in wine's own desktop: the title
# bar holds the caption text and the buttons, and no icon.
wine explorer /desktop=frame,480x320 "$work/carcolor.exe" >"$work/desktop.log" 2>&1 &
pids+=($!)
desktop=$(wait_for_window "frame - Wine desktop") || fail "no wine desktop"
# Until the window is drawn the picture says "not yet" (status 3).
for _ in $(seq 50); do
  sleep 0.2
  import -window "$desktop" "$work/frame.png"
  convert "$work/frame.png" -depth 8 "rgb:$work/frame.rgb"
  status=0
  python3 - "$work/frame.rgb" 480 320 >"$work/frame.txt" 2>&1 <<'EOF' || status=$?
# Finds the window on the plain desktop, its title bar (the rows of its top
# that are mostly of one coloured colour), and looks for the icon's colours
# at the title bar's left end, where an icon would stand.
import sys
data = open(sys.argv[1], "rb").read()
width, height = int(sys.argv[2]), int(sys.argv[3])
pixel = lambda x, y: data[3 * (y * width + x):3 * (y * width + x) + 3]
background = pixel(0, 0)
inside = [(x, y) for y in range(height) for x in range(width) if pixel(x, y) != background]
def not_yet(why):
    print(why)
    sys.exit(3)
if not inside:
    not_yet("no window yet")
left, right = min(x for x, _ in inside), max(x for x, _ in inside)
top, bottom = min(y for _, y in inside), max(y for _, y in inside)
def main_colour(y):
    counts = {}
    for x in range(left, right + 1):
        counts[pixel(x, y)] = counts.get(pixel(x, y), 0) + 1
    colour, count = max(counts.items(), key=lambda item: item[1])
    return colour, count / (right - left + 1)
# The title bar is coloured; the frame around it and the client area are grey.
coloured = lambda colour: max(colour) - min(colour) > 48
candidates = [colour for colour, share in (main_colour(y) for y in range(top, top + 24)) if share > 0.6 and
              coloured(colour)]
if not candidates:
    not_yet("no title bar yet")
caption = candidates[0]
rows = [y for y in range(top, bottom) if main_colour(y)[0] == caption]
if len(rows) < 8:
    not_yet("no title bar yet")
icon_colours = {bytes.fromhex(rgb) for rgb in ("ff0000", "800000", "00ffff", "ffff00", "808080", "c0c0c0")}
marks = [(x, y) for y in rows for x in range(left, left + 24) if pixel(x, y) in icon_colours]
text = [x for y in rows for x in range(left, right) if pixel(x, y) not in (caption,) and x < left + 60]
print(f"window {left},{top}-{right},{bottom}, title bar rows {rows[0]}-{rows[-1]}, icon pixels {len(marks)}")
if marks:
    sys.exit(f"an icon in the title bar: {marks[:5]}")
if not text:
    sys.exit("no caption text at the title bar's left")
EOF
  [ "$status" -eq 3 ] || break
done
cat "$work/frame.txt"
[ "$status" -eq 0 ] || fail "the title bar: $(cat "$work/frame.txt")"
echo "ok: the dialog frame's title bar shows no icon"
