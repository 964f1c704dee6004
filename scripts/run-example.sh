#!/usr/bin/env bash
# Builds scan-report (optimised) and runs it on the bundled example database.
# Extra arguments (such as a CSV file name) are passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target scan-report
exec build/release/scan-report examples/scanner_devices.json "$@"
