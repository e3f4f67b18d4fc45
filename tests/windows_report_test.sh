#!/usr/bin/env bash
# carcolor-report.exe under wine: byte for byte the output the Linux build is
# tested against, the same messages and exit codes, any path a Windows user
# can have, and the command line as on Linux.
#   windows_report_test.sh CARCOLOR_REPORT_EXE SOURCE_DIR HOLD_FILE_EXE
set -euo pipefail
tool=$1
source_dir=$2
holder=$3
export LANG=C.UTF-8  # wine passes the arguments on in the locale's encoding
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

# The set given as its folder, with a file marked hidden that would be a
# second carinfo file, and a folder that holds no set.
mkdir "$work/set"
cp "${sample[@]}" "$work/set/"
cp "${sample[2]}" "$work/set/hidden.carinfo"
wine attrib +h "$(winepath -w "$work/set/hidden.carinfo")" >/dev/null 2>&1
wine "$tool" "$work/set" >"$work/out" || fail "the set as its folder: exit status $?"
cmp "$work/out" "$source_dir/examples/sample-colors.txt" || fail "the report of the set as its folder"
wine attrib -h "$(winepath -w "$work/set/hidden.carinfo")" >/dev/null 2>&1
wine "$tool" "$work/set" >/dev/null 2>"$work/err" && fail "a folder with two carinfo files"
[ "$(tr -d '\r' <"$work/err")" = "$work/set - not a set: 2 carinfo files. Found: colordata sample.carcolor; carinfo \
hidden.carinfo, sample.carinfo; without a signature sample.cclatain." ] || fail "said \"$(cat "$work/err")\""
echo "ok: a set given as its folder, a file marked hidden not counted"

# The command lines of wine's server and programs, from /proc (no ps on a
# minimal system).
wine_processes() {
  local cmdline
  for cmdline in /proc/[0-9]*/cmdline; do tr '\0' ' ' <"$cmdline" 2>/dev/null && echo; done |
    sed 's/ *$//' | grep -E '^[^ ]*(wineserver[0-9]*|\.exe)( |$)' | tr '\n' ';'
}

# What the program printed to standard error, without the C run-time's
# text-mode line ends.
fails_with() {  # STATUS MESSAGE ARGUMENTS...
  local expected_status=$1 message=$2 status=0
  shift 2
  wine "$tool" "$@" >"$work/out" 2>"$work/err" || status=$?
  # Wine may not have run the program at all: say everything that came out,
  # and which of wine's processes were running.
  [ "$status" -eq "$expected_status" ] || fail "exit status $status for $*: \"$(cat "$work/err")\" on standard \
error, $(wc -c <"$work/out") bytes on standard output ($(head -c 200 "$work/out")); running: $(wine_processes)"
  # A message that did not get out at all can be a full disk: say how full.
  [ "$(tr -d '\r' <"$work/err")" = "$message" ] || fail "said \"$(cat "$work/err")\" ($(wc -c <"$work/err") bytes, \
$(df -h --output=avail "$work" | tail -n 1 | tr -d ' ') free there), not \"$message\""
}
fails_with 1 "$work/missing - File Open Error: File not found" "$work/missing" "${sample[1]}" "${sample[2]}"
fails_with 1 "$work - File Open Error: Access denied" "${sample[0]}" "$work" "${sample[2]}"
fails_with 1 "${sample[1]} - Unknown File Type" "${sample[0]}" "${sample[1]}" "${sample[1]}"
fails_with 1 "$work/no-such/out - File Create Error: Path not found" -o "$work/no-such/out" "${sample[@]}"
printf 'CCOL00\0\0\x0c\0' >"$work/colordata"
printf 'CAR\0' >"$work/carinfo"
: >"$work/colortext"
fails_with 1 "The colordata file is inconsistent at car 1 of 2: the car's colour-list offset lies outside the file. \
Standard output is empty." "$work/colortext" "$work/colordata" "$work/carinfo"
echo "ok: open, create, type and data failures give their messages and the system's reason"

# Runs at once: while another run holds an input as the tool's routines
# hold one, the tool reads it too; while one holds it as an output, for
# writing, the tool is refused, and so is the holder's own output to another
# run.
held_while() {  # MODE FILE COMMAND...: COMMAND's status while FILE is held in MODE
  local mode=$1 file=$2 status=0
  shift 2
  rm -f "$work/hold-in"
  mkfifo "$work/hold-in"
  wine "$holder" "$mode" "$file" <"$work/hold-in" >"$work/hold-out" 2>&1 &
  local holding=$!
  exec 3>"$work/hold-in"
  for _ in $(seq 600); do grep -q held "$work/hold-out" 2>/dev/null && break; sleep 0.02; done
  grep -q held "$work/hold-out" || fail "the holder never had $file: $(cat "$work/hold-out")"
  "$@" || status=$?
  exec 3>&-
  wait "$holding" || fail "the holder ended badly: $(cat "$work/hold-out")"
  return "$status"
}
cp "${sample[0]}" "$work/shared.cclatain"
held_while read "$work/shared.cclatain" wine "$tool" -o "$work/shared.txt" "$work/shared.cclatain" "${sample[1]}" \
  "${sample[2]}" || fail "an input another run reads could not be read"
cmp "$work/shared.txt" "$source_dir/examples/sample-colors.txt" || fail "the report of an input another run reads"
status=0
held_while write "$work/shared.cclatain" wine "$tool" "$work/shared.cclatain" "${sample[1]}" "${sample[2]}" \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "^$work/shared.cclatain - File Open Error" "$work/err" ||
  fail "an input another run writes: status $status, \"$(cat "$work/err")\""
status=0
held_while read "$work/shared.cclatain" wine "$tool" -o "$work/shared.cclatain" "${sample[@]}" \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "^$work/shared.cclatain - File Create Error" "$work/err" ||
  fail "an output another run reads: status $status, \"$(cat "$work/err")\""
cmp "$work/shared.cclatain" "${sample[0]}" || fail "the held file was written"
echo "ok: runs at once share what they read and hold what they write"

# The command line behaves as on Linux.
try_help="Try 'carcolor-report --help' for more information."
fails_with 2 "carcolor-report: unrecognized option '--bogus'
$try_help" --bogus "${sample[@]}"
fails_with 2 "carcolor-report: invalid option -- 'v'
$try_help" -v "${sample[@]}"
fails_with 2 "carcolor-report: expected 3 input files or a folder, got 2
$try_help" "${sample[0]}" "${sample[1]}"
fails_with 2 "carcolor-report: option requires an argument -- 'o'
$try_help" "${sample[@]}" -o
rm -f "$work/report"
wine "$tool" "${sample[0]}" "${sample[1]}" -o "$work/report" "${sample[2]}" || fail "an option between the files"
cmp "$work/report" "$source_dir/examples/sample-colors.txt" || fail "the report of options between the files"
cp "${sample[2]}" "$work/input.carinfo"
fails_with 1 "$work/./input.carinfo is the carinfo input file; nothing was written" \
  -o "$work/./input.carinfo" "${sample[0]}" "${sample[1]}" "$work/input.carinfo"
cmp "$work/input.carinfo" "${sample[2]}" || fail "the input was written over"
echo "ok: usage errors, options between the files, and an input never written over"

# Folders named in other scripts and a path longer than the old limit of 260
# characters: the sample set there, a report written there, and a message
# that names the path as it was typed.
long="$work/long"
for _ in $(seq 8); do long="$long/$(printf 'folder%.0s' $(seq 8))"; done
for folder in "$work/日本" "$work/Ελληνικά" "$work/Café" "$long"; do
  mkdir -p "$folder"
  cp "${sample[@]}" "$folder/"
  inputs=("$folder/sample.cclatain" "$folder/sample.carcolor" "$folder/sample.carinfo")
  wine "$tool" "${inputs[@]}" >"$work/out" 2>"$work/err" || fail "in $folder: $(cat "$work/err")"
  cmp "$work/out" "$source_dir/examples/sample-colors.txt" || fail "the report of the set in $folder"
  wine "$tool" -o "$folder/colors.txt" "${inputs[@]}" 2>"$work/err" || fail "-o in $folder: $(cat "$work/err")"
  cmp "$folder/colors.txt" "$source_dir/examples/sample-colors.txt" || fail "the report written in $folder"
  fails_with 1 "$folder/missing.carinfo - File Open Error: File not found" "${inputs[0]}" "${inputs[1]}" \
    "$folder/missing.carinfo"
done
[ ${#long} -gt 300 ] || fail "the long path is only ${#long} characters"
echo "ok: every path a user can have, ${#long} characters among them"

# Relative paths, short as typed, whose full form is longer than 260
# characters, from a current folder halfway down the long path: the inputs
# and the output.
here=$work/long
for _ in $(seq 4); do here="$here/$(printf 'folder%.0s' $(seq 8))"; done
relative=${long#"$here/"}
[ ${#relative} -lt 200 ] && [ $((${#here} + 1 + ${#relative})) -gt 300 ] || fail "the relative path is not as it should be"
cd "$here"
wine "$tool" -o "$relative/relative.txt" "$relative/sample.cclatain" "$relative/sample.carcolor" \
  "$relative/sample.carinfo" 2>"$work/err" || fail "relative paths: $(cat "$work/err")"
cmp "$long/relative.txt" "$source_dir/examples/sample-colors.txt" || fail "the report written at a relative path"
fails_with 1 "$relative/sample.carinfo is the carinfo input file; nothing was written" \
  -o "$relative/sample.carinfo" "${sample[0]}" "${sample[1]}" "$long/sample.carinfo"
cmp "$long/sample.carinfo" "${sample[2]}" || fail "the input was written over"
cd - >/dev/null
echo "ok: relative paths of ${#relative} characters whose full form is ${#long}, in and out"
