#!/usr/bin/env bash
# The Debian package as a user meets it: lintian finds nothing to warn of,
# it holds what it should, apt installs it on a machine that lacks it, each
# tool runs from PATH on the sample set, its manual page reads, its menu
# entry passes its checker, and apt's purge leaves no file of it behind.
#   deb_test.sh SOURCE_DIR    (as root, on a machine without carcolor)
set -euo pipefail
source_dir=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing the package needs root"; exit 0; }
version=$("$source_dir/build/program/carcolor-report" --version | cut -d ' ' -f 2)
deb="$source_dir/build/dist/carcolor_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
! dpkg-query -W -f='${Status}' carcolor 2>/dev/null | grep -q "ok installed" ||
  fail "carcolor is installed already: this test installs it and removes it"

lintian --fail-on error,warning "$deb" 2>/dev/null ||
  fail "lintian: $(lintian "$deb" 2>&1)"
expected=(./usr/bin/carcolor-diff ./usr/bin/carcolor-patch ./usr/bin/carcolor-report
  ./usr/share/applications/carcolor.desktop ./usr/share/bash-completion/completions/carcolor-diff
  ./usr/share/bash-completion/completions/carcolor-patch ./usr/share/bash-completion/completions/carcolor-report
  ./usr/share/carcolor/carcolor.html ./usr/share/doc/carcolor/changelog.gz ./usr/share/doc/carcolor/copyright
  ./usr/share/icons/hicolor/128x128/apps/carcolor.png ./usr/share/lintian/overrides/carcolor
  ./usr/share/man/man1/carcolor-diff.1.gz ./usr/share/man/man1/carcolor-patch.1.gz
  ./usr/share/man/man1/carcolor-report.1.gz)
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[ "$files" = "$(printf '%s\n' "${expected[@]}")" ] || fail "the package holds: $files"
cmp <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/carcolor/carcolor.html) \
  "$source_dir/build/dist/carcolor-$version-web.html" || fail "the page is not the released page"
echo "ok: lintian is content, the package holds the tools, their pages and completion, the page and its entry"

work=$(mktemp -d)
purge() { apt-get purge -y -qq carcolor >/dev/null 2>&1 || true; rm -rf "$work"; }
trap purge EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install"; }

cp -R "$source_dir/examples" "$work/examples"
cd "$work"
for tool in carcolor-report carcolor-diff carcolor-patch; do
  [ "$(command -v "$tool")" = "/usr/bin/$tool" ] || fail "$tool is not /usr/bin/$tool on PATH"
done
carcolor-report examples/ >colors.txt || fail "carcolor-report examples/"
cmp colors.txt examples/sample-colors.txt || fail "the installed carcolor-report's report"
status=0
carcolor-diff -f json -o changes.json examples/ examples/changed/ || status=$?
[ "$status" -eq 1 ] || fail "carcolor-diff of two sets that differ ended $status"
carcolor-patch -o patched examples/next/ changes.json || fail "carcolor-patch"
[ "$(ls patched)" = "$(printf 'sample.carcolor\nsample.carinfo\nsample.cclatain')" ] || fail "patched/ holds $(ls patched)"
man -P cat carcolor-report 2>/dev/null | grep -q "A SET AS ITS FOLDER" || fail "man carcolor-report"
desktop-file-validate /usr/share/applications/carcolor.desktop || fail "the installed desktop entry"
echo "ok: installed by apt, each tool runs from PATH, man carcolor-report reads, the menu entry is valid"

installed=$(dpkg -L carcolor | sort)
apt-get purge -y -qq carcolor >/dev/null
! dpkg-query -W -f='${Status}' carcolor 2>/dev/null | grep -q "installed" || fail "carcolor is still installed"
left=$(while IFS= read -r path; do
  if [ -L "$path" ] || { [ -e "$path" ] && [ ! -d "$path" ]; }; then echo "$path"; fi
done <<<"$installed")
for folder in /usr/share/carcolor /usr/share/doc/carcolor; do [ ! -e "$folder" ] || left+=" $folder"; done
[ -z "$left" ] || fail "left behind by the purge: $left"
echo "ok: apt purge takes every file of it away"
