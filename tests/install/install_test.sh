#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and runs the installed binary on the
# example database; checks that the manual page is installed where man looks.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix /usr/local >/dev/null
bin="$scratch/usr/local/bin/scan-report"
page="$scratch/usr/local/share/man/man1/scan-report.1.gz"
[ -x "$bin" ] || { echo "no installed binary at $bin"; exit 1; }
[ -s "$page" ] || { echo "no manual page at $page"; exit 1; }
out=$("$bin" "$source/examples/scanner_devices.json")
grep -q "NETWORK SCANNER REPORT" <<<"$out" || { echo "installed binary printed no report"; exit 1; }
grep -q "To export to CSV, run:" <<<"$out" || { echo "installed binary printed no export hint"; exit 1; }
gzip -dc "$page" | grep -q '^\.TH SCAN-REPORT 1' || { echo "manual page does not decompress"; exit 1; }
echo "install ok"
