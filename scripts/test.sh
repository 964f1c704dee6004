#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, and a debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer where any report fails. In
# between it fuzzes the whole tool for a minute (scripts/fuzz.sh), failing on
# any finding; the sanitizer tests come last so their summary closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

# A minute of fuzzing over the seed corpus and the tests' fixtures; any crash,
# hang, leak or sanitizer report fails the run.
scripts/fuzz.sh 60

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCAN_REPORT_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
