#!/usr/bin/env bash
# Builds the optimised binary, its manual page and compressed changelog, and a
# Debian package of them with the license, in build/package/, with the tests
# off, so only the tool's build dependencies are installed.
# Install with: sudo dpkg -i build/package/scan-report_*.deb
# Remove with:  sudo dpkg -r scan-report
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAN_REPORT_TESTS=OFF >/dev/null
cmake --build build/package --target scan-report manpage changelog
(cd build/package && cpack -G DEB)
