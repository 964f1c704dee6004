#!/usr/bin/env bash
# Builds the optimised binary and a Debian package of it in build/release/.
# Install it with: sudo dpkg -i build/release/scan-report_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target scan-report manpage
(cd build/release && cpack -G DEB)
