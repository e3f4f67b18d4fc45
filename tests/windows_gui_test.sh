#!/usr/bin/env bash
# A test program that opens windows, under wine on a virtual display, once at
# each of the screen resolutions given (dots per inch).
#   windows_gui_test.sh TEST_EXE DPI...
set -euo pipefail
test_exe=$1
shift
source "$(dirname "$0")/x_session.sh"
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
trap 'set_dpi 96; cleanup' EXIT
for dpi in "$@"; do
  echo "== $dpi dpi"
  set_dpi "$dpi"
  CARCOLOR_EXPECTED_DPI=$dpi wine "$test_exe" || fail "$(basename "$test_exe") at $dpi dpi"
done
