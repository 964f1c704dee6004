#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, whose run includes the
# browser checks of the HTML page, and a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer where any report fails (scripts/sanitize-build.sh),
# whose run checks that its pages are the release build's byte for byte instead
# of opening a browser again. The same sanitizer build fuzzes the whole tool
# for 15 s on every core (scripts/fuzz.sh), failing on any finding; the
# sanitizer tests come last so their summary closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

scripts/sanitize-build.sh --reference "$PWD/build/release/scan-report"

# 15 s of fuzzing on every core over the seed corpus and the tests'
# fixtures; any crash, hang, leak or sanitizer report fails the run.
# On two cores, 15 s run 13,600 to 24,900 inputs to 18,780 features; 30 s
# ran 3,135 inputs to 18,440 features while each run started its threads
# afresh, which under the sanitizers took most of an input's time.
scripts/fuzz.sh 15 -fork="$jobs"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
