#!/usr/bin/env bash
# Builds scan-report (optimised) and runs it on the bundled example database.
# Extra arguments (options, a CSV file name) are passed on; a relative CSV path
# is taken from the folder the script was called from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target scan-report
exec "$root/build/release/scan-report" "$root/examples/scanner_devices.json" "$@"
