#!/usr/bin/env bash
# carcolor-diff.exe under wine against the Linux carcolor-diff on generated
# pairs of sets: every document byte for byte, and the exit status.
#   windows_diff_test.sh CARCOLOR_DIFF_EXE LINUX_CARCOLOR_DIFF SOURCE_DIR
set -euo pipefail
exe=$1
linux=$2
source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
python3 "$source_dir/tests/diff_pairs.py" "$work" 20 7
pairs=0
for pair in "$work"/pair*; do
  files=("$pair/old.cclatain" "$pair/old.carcolor" "$pair/old.carinfo" "$pair/new.cclatain" "$pair/new.carcolor"
    "$pair/new.carinfo")
  for format in text html csv json; do
    linux_status=0 windows_status=0
    # Named as the files are in the folder, so that the JSON and the page name them alike.
    (cd "$pair" && "$linux" -f "$format" -o linux.out old.cclatain old.carcolor old.carinfo new.cclatain new.carcolor \
      new.carinfo) || linux_status=$?
    (cd "$pair" && wine "$exe" -f "$format" -o windows.out old.cclatain old.carcolor old.carinfo new.cclatain \
      new.carcolor new.carinfo) || windows_status=$?
    [ "$windows_status" -eq "$linux_status" ] || fail "$pair $format: status $windows_status, on Linux $linux_status"
    cmp "$pair/windows.out" "$pair/linux.out" || fail "$pair $format differs from the Linux program's"
  done
  pairs=$((pairs + 1))
done
[ "$pairs" -eq 20 ] || fail "only $pairs pairs"
echo "ok: carcolor-diff.exe writes every document of $pairs pairs as the Linux program does"
