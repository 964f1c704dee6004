#!/usr/bin/env bash
# Speed benchmark: builds the optimised binary and the bare-parse yardstick,
# then prints a table of median wall time, CPU time, minor page faults and peak
# memory per database size, side by side with cat, a fast JSON parser and jq,
# each with plain pages and with glibc's huge-page tunable, in interleaved
# rounds (bench/compare.py). Instruction counts: scripts/instructions.sh. Generated databases are cached in
# ~/.cache/scan-report-bench (override with SCAN_REPORT_BENCH_CACHE); they take
# about 0.9 kB per device: 9 MB, 90 MB and 900 MB for the default sizes.
# Usage: scripts/bench.sh [sizes, default 10000,100000,1000000] [runs, default 5]
#
# The micro-benchmarks of the reader, the deduplication and the CSV writer
# (Google Benchmark, on generated databases in memory) are built apart:
#   cmake -S . -B build/micro -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAN_REPORT_BENCH=ON
#   cmake --build build/micro --target micro_benchmarks && build/micro/bench/micro_benchmarks
set -euo pipefail
usage="usage: $0 [sizes, comma-separated device counts such as 10000,100000] [runs, a count >= 1]"
sizes=${1:-10000,100000,1000000}
runs=${2:-5}
if ! [[ $sizes =~ ^[1-9][0-9]*(,[1-9][0-9]*)*$ ]] || ! [[ $runs =~ ^[1-9][0-9]*$ ]] || [ $# -gt 2 ]; then
  echo "$usage" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target scan-report
mkdir -p build/bench
g++ -O3 -march=native -std=c++17 bench/simdjson_parse.cpp -o build/bench/simdjson_parse -lsimdjson
g++ -O2 -std=c++17 bench/measure_run.cpp -o build/bench/measure_run
python3 bench/compare.py --binary build/release/scan-report --parser build/bench/simdjson_parse \
  --launcher build/bench/measure_run --sizes "$sizes" --runs "$runs"
