#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and runs the installed binary on the
# example database; checks that the manual page is installed where man looks,
# with the binary's version and a date; that the license and the changelog are
# installed as documents; that the bash completion is installed
# where bash-completion looks and completes options and file names; and that
# the uninstall target removes every installed file.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix /usr/local >/dev/null
bin="$scratch/usr/local/bin/scan-report"
page="$scratch/usr/local/share/man/man1/scan-report.1.gz"
completion="$scratch/usr/local/share/bash-completion/completions/scan-report"
[ -x "$bin" ] || { echo "no installed binary at $bin"; exit 1; }
[ -s "$page" ] || { echo "no manual page at $page"; exit 1; }
[ -s "$completion" ] || { echo "no bash completion at $completion"; exit 1; }
out=$("$bin" "$source/examples/scanner_devices.json")
grep -q "NETWORK SCANNER REPORT" <<<"$out" || { echo "installed binary printed no report"; exit 1; }
grep -q "To export to CSV, run:" <<<"$out" || { echo "installed binary printed no export hint"; exit 1; }

# The page's title line names the version the binary prints, and a date.
version=$("$bin" --version)
title=$(gzip -dc "$page" | head -n 1)
expected_title="^\.TH SCAN-REPORT 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"$version\" \"User Commands\"\$"
[[ $title =~ $expected_title ]] || { echo "manual page title '$title' does not match '$version'"; exit 1; }

# The license and the changelog are installed with the package's documents:
# the changelog as it is, compressed; the license as a machine-readable
# copyright file that carries LICENSE's text after its copyright line.
docs="$scratch/usr/local/share/doc/scan-report"
cmp -s "$docs/scan-report.schema.json" "$source/doc/scan-report.schema.json" ||
  { echo "$docs/scan-report.schema.json is not doc/scan-report.schema.json"; exit 1; }
gzip -dc "$docs/changelog.gz" | cmp -s - "$source/CHANGELOG.md" ||
  { echo "$docs/changelog.gz is not CHANGELOG.md"; exit 1; }
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$docs/copyright" ||
  { echo "$docs/copyright does not name LICENSE's holders"; exit 1; }
diff <(sed -n '/^License:/,$ { /^License:/d; s/^ //; s/^\.$//; p; }' "$docs/copyright") \
  <(awk 'blank >= 2; /^$/ { blank++ }' "$source/LICENSE") ||
  { echo "$docs/copyright does not carry LICENSE's text"; exit 1; }

# Completion, as bash calls it: the words so far, the index of the current one.
complete_words() {
  (
    cd "$scratch/files"
    # shellcheck source=/dev/null
    source "$completion"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _scan_report
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  )
}
expect_completion() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$expected" ] || { echo "completing '$*': got '$got', expected '$expected'"; exit 1; }
}
mkdir -p "$scratch/files/sub"
touch "$scratch/files/db.json" "$scratch/files/old.json" "$scratch/files/out.csv" \
  "$scratch/files/notes.txt" "$scratch/files/page.html"
expect_completion "--safe-csv --stale-days " scan-report --s
expect_completion "--exit-code " scan-report --e
expect_completion "--help --html " scan-report --h
expect_completion "db.json old.json sub " scan-report ""
expect_completion "db.json " scan-report --safe-csv d
expect_completion "out.csv sub " scan-report db.json ""
expect_completion "out.csv sub " scan-report --json - db.json ""
expect_completion "old.json " scan-report db.json --compare o
expect_completion "page.html sub " scan-report --html ""
expect_completion "" scan-report db.json out.csv ""
# After "--" a word that begins with '-' is a file name, not an option.
expect_completion "" scan-report -- --s

# The uninstall target removes every installed file, and nothing else.
DESTDIR="$scratch" cmake --build "$build" --target uninstall >/dev/null
left=$(find "$scratch/usr" -type f)
[ -z "$left" ] || { echo "uninstall left: $left"; exit 1; }
echo "install ok"
