#!/usr/bin/env bash
# The tools' bash completion as a user meets it: bash's own completion
# functions loaded, our file sourced, and a line typed up to the cursor
# completed as Tab would complete it.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1")
loader=/usr/share/bash-completion/bash_completion
[ -f "$loader" ] || { echo "SKIP: bash-completion is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/1.0" "$work/2.0" "$work/examples"
touch "$work/changes.json" "$work/1.0/set.carinfo"

# What Tab offers after LINE (the cursor at its end), one per line, sorted.
complete_line() {
  (cd "$work" && bash --norc --noprofile -c '
    source "$1"; source "$2"
    compopt() { :; }  # there is no completion under way to set options of
    line=$3
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    _carcolor "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]:-}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' _ "$loader" "$completion" "$1")
}

failures=0
check() {  # LINE EXPECTED...
  local line=$1
  shift
  local got expected
  got=$(complete_line "$line")
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line' completes to:"
    sed 's/^/  /' <<<"$got"
    echo "  not to:"
    sed 's/^/  /' <<<"$expected"
    failures=$((failures + 1))
  fi
}

check "carcolor-report --f" --format=
check "carcolor-report -f " text html csv json
check "carcolor-diff --format=j" json
check "carcolor-diff -f h" html
check "carcolor-report --" --output= --help --version --format=
check "carcolor-patch --" --output= --help --version --reject-file= --dry-run --verbose
check "carcolor-patch --d" --dry-run
check "carcolor-patch -f" ""
# Files and folders for what the tools take, folders alone for a new set.
check "carcolor-diff 1.0/ " 1.0 2.0 changes.json examples
check "carcolor-report 1.0/s" 1.0/set.carinfo
check "carcolor-patch 1.0 changes.json -o " 1.0 2.0 examples
check "carcolor-report -o c" changes.json
[ "$failures" -eq 0 ] || exit 1
echo "ok: each tool's options, -f's formats, files and folders complete as typed"
