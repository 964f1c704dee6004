#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, whose run includes the
# browser checks of the HTML page, and a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer where any report fails (scripts/sanitize-build.sh),
# whose run checks that its pages are the release build's byte for byte instead
# of opening a browser again. The same sanitizer build fuzzes the whole tool
# for half a minute on every core (scripts/fuzz.sh), failing on any finding;
# the sanitizer tests come last so their summary closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

scripts/sanitize-build.sh --reference "$PWD/build/release/scan-report"

# Half a minute of fuzzing on every core over the seed corpus and the tests'
# fixtures; any crash, hang, leak or sanitizer report fails the run.
scripts/fuzz.sh 30 -fork="$jobs"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
