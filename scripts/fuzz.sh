#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for the given number of seconds
# (default 60) over the seed corpus, with the dictionary of database keys.
# New interesting inputs collect in build/fuzz/corpus; crashes in build/fuzz/.
# Usage: scripts/fuzz.sh [seconds] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
shift || true
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSCAN_REPORT_FUZZ=ON -DSCAN_REPORT_TESTS=OFF >/dev/null
cmake --build build/fuzz --target fuzz_scan_report
mkdir -p build/fuzz/corpus build/fuzz/artifacts
# Seeds: the fuzz corpus, the example database and every JSON fixture of the tests.
find tests examples -name '*.json' -size -64k -exec cp -n {} build/fuzz/corpus/ \; 2>/dev/null || true
cp -n tests/fuzz/corpus/* build/fuzz/corpus/ 2>/dev/null || true
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  build/fuzz/fuzz_scan_report build/fuzz/corpus \
  -dict=tests/fuzz/json_keys.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -max_len=65536 -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$@"
