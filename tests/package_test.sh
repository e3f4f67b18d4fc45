#!/usr/bin/env bash
# The archives in build/dist/ as a person gets them: unpacked into a fresh folder
# outside the build, each program runs from there and does its typical job
# (the window under Xvfb, and under wine for Windows, writes colors.txt into
# its own folder); the Windows exes need no DLL beside them; the desktop
# entry and the manual pages pass their checkers; packaging again gives the
# same bytes, built again from nothing in another folder; ./dev install and
# ./dev uninstall leave nothing behind.
#   package_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
source "$source_dir/tests/x_session.sh"
export LANG=C.UTF-8 WINEPREFIX="$source_dir/build/windows/wineprefix" WINEDEBUG=-all
dist="$source_dir/build/dist"
version=$("$source_dir/build/program/carcolor-report" --version | cut -d ' ' -f 2)
linux_archive="$dist/carcolor-$version-linux-x86_64.tar.gz"
windows_archive="$dist/carcolor-$version-windows-x64.zip"
sample_report="$source_dir/examples/sample-colors.txt"

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "the checksums do not match the archives"
tar -xzf "$linux_archive" -C "$work"
linux="$work/carcolor-$version"
mkdir "$work/windows"
unzip -q "$windows_archive" -d "$work/windows"
windows="$work/windows"
for file in carcolor carcolor-report carcolor-diff carcolor-patch carcolor.html README.md carcolor.png carcolor.desktop \
  carcolor.bash-completion \
  man/man1/carcolor.1 man/man1/carcolor-report.1 man/man1/carcolor-diff.1 man/man1/carcolor-patch.1 \
  examples/sample.cclatain examples/sample.carcolor examples/sample.carinfo examples/sample-colors.txt \
  examples/next/sample.carinfo; do
  [ -f "$linux/$file" ] || fail "the Linux archive has no $file"
done
for file in carcolor.exe carcolor-report.exe carcolor-diff.exe carcolor-patch.exe carcolor.html README.txt \
  examples/sample.cclatain examples/sample.carcolor examples/sample.carinfo examples/sample-colors.txt \
  examples/next/sample.carinfo; do
  [ -f "$windows/$file" ] || fail "the Windows archive has no $file"
done
grep -q $'\r$' "$windows/README.txt" && ! grep -q $'[^\r]$' "$windows/README.txt" || fail "README.txt lacks CR LF"
! grep -a -q -r "$source_dir" "$linux" "$windows" || fail "a build path in the archives"
for page in "$linux/carcolor.html" "$windows/carcolor.html"; do
  cmp "$page" "$dist/carcolor-$version-web.html" || fail "$page is not the released page"
done
grep -q "carcolor-$version-web.html" "$dist/SHA256SUMS" || fail "the page has no checksum"
echo "ok: both archives unpack with what they should hold, the page beside them and in both, checksums match, no build path in them"

# Each archive's README is for its users: the Windows one in their words,
# with command prompt lines, and the manual pages rendered whole; the Linux
# one the user's README, not the repository's.
readme=$(tr -d '\r' <"$windows/README.txt" | tr -s ' \n' '  ')
for phrase in "Windows 10 or later, 64-bit" 'C:\Program Files' "inside the zip" "Pick textfile" "*.cclatain" \
  "CCOL00" "without asking" 'carcolor-report.exe -f csv -o colors.csv examples\sample.cclatain' \
  "65001: Unicode (UTF-8)" "LibreOffice Calc" "carcolor.html" "No such file or directory" \
  "the program folder's colors.txt" "carcolor $version" "carcolor-diff.exe -f html -o changes.html" \
  "CARCOLOR-DIFF(1)" "patience sorting" 'carcolor-patch.exe -v -o mine examples\next mine.json' \
  "CARCOLOR-PATCH(1)" "with no temporary file"; do
  grep -q -F -- "$phrase" <<<"$readme" || fail "README.txt does not say: $phrase"
done
for phrase in "Debian" "foldercolors.txt" '$ carcolor-report' "Unpack the folder"; do
  ! grep -q -F -- "$phrase" <<<"$readme" || fail "README.txt says: $phrase"
done
cmp "$linux/README.md" "$source_dir/docs/README-linux.md" || fail "the Linux archive's README is not the user's"
echo "ok: each archive's README is written for its users"

# The tools: the sample report byte for byte, and the version.
(cd "$linux/examples" && "$linux/carcolor-report" sample.cclatain sample.carcolor sample.carinfo) >"$work/out"
cmp "$work/out" "$sample_report" || fail "the Linux carcolor-report's sample report"
[ "$("$linux/carcolor-report" --version)" = "carcolor-report $version" ] || fail "the Linux version"
(cd "$windows/examples" && wine "$windows/carcolor-report.exe" sample.cclatain sample.carcolor sample.carinfo) \
  >"$work/out"
cmp "$work/out" "$sample_report" || fail "the Windows carcolor-report's sample report"
[ "$(wine "$windows/carcolor-report.exe" --version | tr -d '\r')" = "carcolor-report $version" ] ||
  fail "the Windows version"
samples=("$linux/examples/sample.cclatain" "$linux/examples/sample.carcolor" "$linux/examples/sample.carinfo")
status=0
"$linux/carcolor-diff" "${samples[@]}" "${samples[@]}" >"$work/out" || status=$?
[ "$status" -eq 0 ] && [ "$(tr -d '\r' <"$work/out")" = "cars: 0 added, 0 removed, 0 changed, 0 moved; colours: 0 changed, \
0 added, 0 removed" ] || fail "the Linux carcolor-diff of the sample with itself: status $status"
(cd "$windows/examples" && wine "$windows/carcolor-diff.exe" sample.cclatain sample.carcolor sample.carinfo \
  sample.cclatain sample.carcolor sample.carinfo) >"$work/windows-out" || fail "the Windows carcolor-diff"
cmp "$work/out" "$work/windows-out" || fail "the Windows carcolor-diff's output"
[ "$("$linux/carcolor-diff" --version)" = "carcolor-diff $version" ] || fail "the Linux carcolor-diff's version"
[ "$("$linux/carcolor-patch" --version)" = "carcolor-patch $version" ] || fail "the Linux carcolor-patch's version"
[ "$(wine "$windows/carcolor-patch.exe" --version | tr -d '\r')" = "carcolor-patch $version" ] ||
  fail "the Windows carcolor-patch's version"
echo "ok: carcolor-report and carcolor-diff from each archive write the sample's documents; the tools say their version"

# Each README's examples, run as written where its reader runs them.
python3 "$source_dir/tests/readme_examples.py" "$linux/README.md" "$linux" "$linux" || fail "the Linux README's examples"
python3 "$source_dir/tests/readme_examples.py" "$windows/README.txt" "$windows" "$windows" --wine ||
  fail "the Windows README's examples"

# No DLL beside the exes: each imports only what every Windows has.
! find "$windows" -iname '*.dll' | grep -q . || fail "a DLL in the Windows archive"
for exe in carcolor.exe carcolor-report.exe carcolor-diff.exe carcolor-patch.exe; do
  imports=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
optional = pe + 24
directories = optional + 112  # PE32+
import_rva = struct.unpack_from("<I", data, directories + 8)[0]
sections = optional + struct.unpack_from("<H", data, pe + 20)[0]
def offset(rva):
    for i in range(struct.unpack_from("<H", data, pe + 6)[0]):
        size, address, _, raw = struct.unpack_from("<IIII", data, sections + 40 * i + 8)
        if address <= rva < address + size:
            return rva - address + raw
at = offset(import_rva)
while struct.unpack_from("<I", data, at + 12)[0]:
    name = offset(struct.unpack_from("<I", data, at + 12)[0])
    print(data[name:data.index(b"\0", name)].decode().lower())
    at += 20' "$windows/$exe")
  for dll in $imports; do
    case $dll in
      kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | shell32.dll | msvcrt.dll) ;;
      *) fail "$exe needs $dll" ;;
    esac
  done
done
echo "ok: the Windows exes import only system DLLs"

# The desktop entry, as shipped, and the manual pages, each finding the
# other that it refers to beside it.
desktop-file-validate "$linux/carcolor.desktop" || fail "the desktop entry"
(cd "$linux/man/man1" && mandoc -T lint -W warning carcolor.1 carcolor-report.1 carcolor-diff.1 carcolor-patch.1) ||
  fail "the manual pages"
grep -q "carcolor $version" "$linux/man/man1/carcolor-report.1" || fail "the manual page's version"
echo "ok: the desktop entry and the manual pages pass their checkers"

# The window started from the unpacked folder: the three sample files loaded
# through its open dialog, Extract Colors, and colors.txt in that folder.
# Runs COMMAND... with program_dir, examples and path_for (how the dialog is
# given a path) set by the caller.
run_window() {  # COMMAND...
  "$@" >"$work/window.log" 2>&1 &
  local app=$!
  pids+=($app)
  local window
  window=$(wait_for_window " Zolvar carcolor extractor") || { cat "$work/window.log" >&2; fail "no window for $*"; }
  local step title keys
  for step in "Pick colortext file::sample.cclatain" "Pick colordata file:Tab:sample.carcolor" \
    "Pick carinfo file:Tab:sample.carinfo"; do
    IFS=: read -r title keys file <<<"$step"
    xdotool windowactivate --sync "$window"
    sleep 0.3
    [ -n "$keys" ] && xdotool key "$keys"
    sleep 0.3
    xdotool key space
    local dialog
    dialog=$(wait_for_window "$title") || fail "no dialog \"$title\" for $*"
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 10 "$($path_for "$examples/$file")"
    xdotool key Return
    wait_until_gone "$title" || fail "dialog \"$title\" stayed open for $*"
  done
  xdotool windowactivate --sync "$window"
  sleep 0.3
  xdotool key shift+Tab
  sleep 0.3
  xdotool key space
  for _ in $(seq 100); do
    cmp -s "$program_dir/colors.txt" "$sample_report" && break
    sleep 0.1
  done
  cmp "$program_dir/colors.txt" "$sample_report" || fail "colors.txt beside $*"
  wmctrl -i -c "$window"
  local status=0
  wait_for_exit "$app" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status of $*"
}
same_path() { echo "$1"; }
windows_path() { winepath -w "$1"; }

cd "$work"  # not the program's folder: the report still goes beside the program
program_dir=$linux examples="$linux/examples" path_for=same_path run_window "$linux/carcolor"
echo "ok: the Linux carcolor from its unpacked folder writes colors.txt there"
wineserver -k 2>/dev/null || true  # a server of this test's own, on its display
wineserver -p
wineboot --init >/dev/null 2>&1 || true
program_dir=$windows examples="$windows/examples" path_for=windows_path run_window wine "$windows/carcolor.exe"
wineserver -k || true
echo "ok: the Windows carcolor.exe from its unpacked folder writes colors.txt there"

# Built again from nothing, in another folder of the build tree, the same
# sources give the same bytes.
again="$source_dir/build/reproduced"
rm -rf "$again"
"$source_dir/dev" package "$again" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; fail "the second ./dev package"; }
cmp "$dist/SHA256SUMS" "$again/dist/SHA256SUMS" || fail "a second build gave other archives"
rm -rf "$again"
echo "ok: a second build from nothing gives the same archives"

# Installed for a user and removed again: the program in their menu with its
# icon, then nothing left.
home="$work/home"
mkdir "$home"
HOME=$home XDG_DATA_HOME='' "$source_dir/dev" install >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "./dev install"; }
entry="$home/.local/share/applications/carcolor.desktop"
desktop-file-validate "$entry" || fail "the installed desktop entry"
grep -qx "Exec=\"$home/.local/opt/carcolor/carcolor\"" "$entry" || fail "the installed entry starts $(grep Exec "$entry")"
[ -f "$home/.local/share/icons/hicolor/128x128/apps/carcolor.png" ] || fail "no icon for the menu"
for tool in carcolor-report carcolor-diff carcolor-patch; do
  [ -f "$home/.local/share/bash-completion/completions/$tool" ] || fail "no completion for $tool"
done
[ "$("$home/.local/opt/carcolor/carcolor-report" --version)" = "carcolor-report $version" ] || fail "the installed tool"
HOME=$home XDG_DATA_HOME='' "$source_dir/dev" uninstall >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log" >&2; fail "./dev uninstall"; }
left=$(find "$home" -mindepth 1)
[ -z "$left" ] || fail "left behind: $left"
echo "ok: ./dev install puts carcolor in the menu, ./dev uninstall leaves nothing behind"
