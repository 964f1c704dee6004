#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/sanitize, the build the sanitizer tests
# share (scripts/sanitize-build.sh), and runs it for the given number of
# seconds (default 60) over the seed corpus, with the dictionary of database
# keys; "-fork=2" among the extra flags runs two fuzzing jobs at once.
# New interesting inputs collect in build/fuzz/corpus; crashes in
# build/fuzz/artifacts/. libFuzzer's progress goes to build/fuzz/fuzz.log; the
# console shows its summary, or the finding.
# Usage: scripts/fuzz.sh [seconds] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
shift || true
scripts/sanitize-build.sh fuzz_scan_report
mkdir -p build/fuzz/corpus build/fuzz/artifacts
# Seeds: the fuzz corpus, the example database and every JSON fixture of the tests.
find tests examples -name '*.json' -size -64k -exec cp -n {} build/fuzz/corpus/ \; 2>/dev/null || true
cp -n tests/fuzz/corpus/* build/fuzz/corpus/ 2>/dev/null || true
# libFuzzer's progress lines go to the log; the console gets the summary, or
# the report of what it found.
log=build/fuzz/fuzz.log
echo "fuzzing for ${seconds} s; progress in $log"
status=0
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  build/sanitize/fuzz_scan_report build/fuzz/corpus \
  -dict=tests/fuzz/json_keys.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -max_len=65536 -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$@" \
  >"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  grep -E '^(INFO: seed corpus|#[0-9]+ +DONE|Done [0-9]+ runs|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' "$log" | tail -n 8 || true
  echo "fuzzing found nothing"
else
  # The finding: the sanitizer's or libFuzzer's report and the saved input.
  sed -n '/^==[0-9]*==\|^ALARM\|^ERROR\|^SUMMARY\|^INFO: a leak/,$p' "$log" | grep -v '^#[0-9]' | tail -n 80
  echo "fuzzing failed with status $status; the whole log is $log"
fi
exit "$status"
