#!/usr/bin/env bash
# carcolor-report.exe under wine: byte for byte the output the Linux build is
# tested against, and the same messages and exit codes.
#   windows_report_test.sh CARCOLOR_REPORT_EXE SOURCE_DIR
set -euo pipefail
tool=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
sample=("$source_dir/examples/sample.cclatain" "$source_dir/examples/sample.carcolor" "$source_dir/examples/sample.carinfo")

same_output() {  # FORMAT EXPECTED_FILE
  wine "$tool" --format "$1" "${sample[@]}" >"$work/out" 2>"$work/err" || fail "$1: exit status $?: $(cat "$work/err")"
  cmp "$work/out" "$2" || fail "$1 on standard output differs from $2"
  wine "$tool" --format "$1" -o "$work/report" "${sample[@]}" || fail "$1 -o: exit status $?"
  cmp "$work/report" "$2" || fail "$1 in a file differs from $2"
}
same_output text "$source_dir/examples/sample-colors.txt"
for format in html csv json; do same_output "$format" "$source_dir/tests/data/sample-colors.$format"; done
echo "ok: the sample set in each format, on standard output and in a file"

fails_with() {  # MESSAGE ARGUMENTS...
  local message=$1 status=0
  shift
  wine "$tool" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "exit status $status for $*"
  # The C run-time writes its text-mode line ends to standard error.
  [ "$(tr -d '\r' <"$work/err")" = "$message" ] || fail "said \"$(cat "$work/err")\", not \"$message\""
}
fails_with "$work/missing - File Open Error" "$work/missing" "${sample[1]}" "${sample[2]}"
fails_with "$work - File Open Error" "${sample[0]}" "$work" "${sample[2]}"
fails_with "${sample[1]} - Unknown File Type" "${sample[0]}" "${sample[1]}" "${sample[1]}"
printf 'CCOL00\0\0\x0c\0' >"$work/colordata"
printf 'CAR\0' >"$work/carinfo"
: >"$work/colortext"
fails_with "The colordata file is inconsistent at car 1 of 2: the car's colour-list offset lies outside the file." \
  "$work/colortext" "$work/colordata" "$work/carinfo"
echo "ok: open, type and data failures give their messages"
