#!/usr/bin/env bash
# Instruction counts: builds the optimised binary and the bare-parse yardstick,
# then counts the instructions each executes on a generated database under
# valgrind's cachegrind, with the busiest functions of each. Unlike wall time,
# the counts do not move from run to run: judge a code change by them.
# Usage: scripts/instructions.sh [devices, default 20000] [threads to count too, default none]
set -euo pipefail
usage="usage: $0 [devices, a count >= 1] [threads, a count >= 1]"
devices=${1:-20000}
threads=${2:-0}
if ! [[ $devices =~ ^[1-9][0-9]*$ ]] || ! [[ $threads =~ ^[0-9]+$ ]] || [ $# -gt 2 ]; then
  echo "$usage" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target scan-report
mkdir -p build/bench
# No -march=native: valgrind cannot run every extension; the parser's library
# still picks its fastest kernel at run time.
g++ -O3 -std=c++17 bench/simdjson_parse.cpp -o build/bench/simdjson_parse_portable -lsimdjson
python3 bench/instructions.py --binary build/release/scan-report \
  --parser build/bench/simdjson_parse_portable --devices "$devices" --threads "$threads"
