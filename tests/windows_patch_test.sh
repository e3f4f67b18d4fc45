#!/usr/bin/env bash
# carcolor-patch.exe under wine against the Linux carcolor-patch on generated
# pairs of sets: the comparison of each pair, which the Linux carcolor-diff
# writes, carried onto its old set (every change applies) and onto its new
# set (every change is there already); the new set's files byte for byte,
# the exit status and what each says; and into the set's own folder, which
# is refused.
#   windows_patch_test.sh CARCOLOR_PATCH_EXE LINUX_TOOLS_DIR SOURCE_DIR
set -euo pipefail
exe=$1
linux=$2
source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
python3 "$source_dir/tests/diff_pairs.py" "$work" 20 11
pairs=0
for pair in "$work"/pair*; do
  status=0
  (cd "$pair" && "$linux/carcolor-diff" -f json -o changes.json old.cclatain old.carcolor old.carinfo new.cclatain \
    new.carcolor new.carinfo) || status=$?
  [ "$status" -le 1 ] || fail "$pair: carcolor-diff's status $status"
  for target in old new; do
    linux_status=0 windows_status=0
    (cd "$pair" && "$linux/carcolor-patch" -v -o "linux-$target" "$target.cclatain" "$target.carcolor" \
      "$target.carinfo" changes.json >"linux-$target.said" 2>&1) || linux_status=$?
    (cd "$pair" && wine "$exe" -v -o "windows-$target" "$target.cclatain" "$target.carcolor" "$target.carinfo" \
      changes.json >"windows-$target.said" 2>&1) || windows_status=$?
    [ "$windows_status" -eq "$linux_status" ] || fail "$pair onto $target: status $windows_status, on Linux $linux_status"
    [ "$linux_status" -eq 0 ] || fail "$pair onto $target: status $linux_status: $(cat "$pair/linux-$target.said")"
    tr -d '\r' <"$pair/windows-$target.said" | cmp - "$pair/linux-$target.said" || fail "$pair onto $target: what it says"
    for file in "$target.cclatain" "$target.carcolor" "$target.carinfo"; do
      cmp "$pair/windows-$target/$file" "$pair/linux-$target/$file" || fail "$pair onto $target: $file"
    done
  done
  # Onto the old set, the new one's documents.
  (cd "$pair/linux-old" && "$linux/carcolor-diff" old.cclatain old.carcolor old.carinfo ../new.cclatain \
    ../new.carcolor ../new.carinfo >/dev/null) || fail "$pair: the patched set is not the new one"
  # Into the set's own folder: refused, as the files it would write are its inputs.
  sums=$(cd "$pair" && md5sum old.*)
  status=0
  (cd "$pair" && wine "$exe" -o . old.cclatain old.carcolor old.carinfo changes.json >/dev/null 2>"$pair/over.said") ||
    status=$?
  [ "$status" -eq 2 ] || fail "$pair: written over its inputs, status $status"
  grep -q "is the colortext input file; nothing was written" "$pair/over.said" || fail "$pair: $(cat "$pair/over.said")"
  [ "$(cd "$pair" && md5sum old.*)" = "$sums" ] || fail "$pair: an input changed"
  pairs=$((pairs + 1))
done
[ "$pairs" -eq 20 ] || fail "only $pairs pairs"
echo "ok: carcolor-patch.exe writes the new set of $pairs pairs as the Linux program does"
