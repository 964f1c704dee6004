#!/usr/bin/env bash
# Configures build/sanitize and builds the given targets (all when none are
# given): clang with AddressSanitizer and UndefinedBehaviorSanitizer, where any
# report fails, and libFuzzer's coverage in every library. One build serves the
# fuzz target (scripts/fuzz.sh) and the sanitizer run of every test
# (scripts/test.sh), so the libraries are compiled once for both; -O1 keeps
# the sanitizers' reports exact and the fuzzer fast, and assertions stay on.
# The reports name files, lines and inlined calls from the line tables alone
# (-gline-tables-only): the rest of the debugging information cost this build
# about 10% of its CPU time (180.7 s against 163.2 s from scratch).
# The libraries are compiled as unity builds here (their files in batches of
# eight), which cuts this build's CPU time by about 40% (256 s of CPU against
# 158 s from scratch, the test programs being unity builds in both); so the
# files of one library keep their internal names distinct, or this build
# stops with a redefinition. The optimised build compiles them file by file,
# as they are shipped.
# Each test program runs as one test, in one process: starting a process
# costs a sanitizer build about 0.1 s of CPU, and a failure still names its
# test in the program's output, which ctest shows (tests/CMakeLists.txt).
# With --reference BINARY, the browser checks give way to a comparison of
# this build's pages with those BINARY writes, and the checks that read only
# the sources (formatting, the page script under node) are left to the
# release run (tests/CMakeLists.txt).
# Usage: scripts/sanitize-build.sh [--reference BINARY] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
reference=()
if [ "${1:-}" = "--reference" ]; then
  reference=(-DSCAN_REPORT_REFERENCE_BINARY="$2")
  shift 2
fi
CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_UNITY_BUILD=ON -DSCAN_REPORT_FUZZ=ON \
  -DSCAN_REPORT_TESTS_PER_PROGRAM=ON "${reference[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
# clang takes its memory from malloc, which glibc's tunable puts in transparent
# huge pages: a unity file of this build compiled with 11,000 page faults
# instead of 52,000 and in 7-10% less CPU time (interleaved, twice each).
# The compiled objects do not depend on it.
GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}" \
  cmake --build build/sanitize -j "$(nproc)" "${targets[@]}"
