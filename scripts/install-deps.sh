#!/usr/bin/env bash
# Installs, from Debian's packages, what building scan-report needs. Safe to run
# again; installs only what is missing.
# Usage: scripts/install-deps.sh [--tool | --package | --bench]
#   (no option)  the developer set: everything scripts/test.sh needs (tests,
#                sanitizers, fuzzing, the manual page's lint)
#   --bench      the developer set plus the yardsticks and counters of bench/
#                (scripts/bench.sh, scripts/instructions.sh)
#   --tool       only what building and installing the tool and its manual
#                page needs (configure with -DSCAN_REPORT_TESTS=OFF)
#   --package    the tool set plus what scripts/package.sh needs for the .deb
set -euo pipefail

# Developer set. Add a package a test or a script needs here.
packages=(cmake ninja-build g++ libgtest-dev python3 groff-base dpkg-dev clang libclang-rt-14-dev)
# The install tests check the Debian package with Debian's package checker.
packages+=(lintian)
# The JSON export's tests read its documents with jq as well as Python.
packages+=(jq)
# The format check: every C++ file as .clang-format lays it out.
packages+=(clang-format)
# Every JSON document the tests write is validated against doc/scan-report.schema.json.
packages+=(python3-jsonschema)
# The HTML report's browser checks: headless Chromium driven by Selenium.
packages+=(chromium chromium-driver python3-selenium)
# The page script's syntax check and its logic tests run under node; the
# browser checks print the page to PDF and read it back with pdftotext, and run
# the Nu HTML checker (npm's vnu-jar, below) on a Java runtime.
packages+=(nodejs poppler-utils default-jre-headless)
# Debian's node comes without npm; a node that brings its own keeps it.
command -v npm >/dev/null || packages+=(npm)

# Bench set: the parser and jq the tool is measured against, Google Benchmark
# for the micro-benchmarks, and valgrind for instruction counts.
bench_packages=("${packages[@]}" libsimdjson-dev jq libbenchmark-dev valgrind)

# Tool set: compiler and build system only; no test, clang or fuzzing packages.
tool_packages=(cmake ninja-build g++)
# Package set: the tool set, and dpkg-shlibdeps for the .deb's dependencies.
package_packages=("${tool_packages[@]}" dpkg-dev)

developer=true
case "${1:-}" in
  "") ;;
  --bench) packages=("${bench_packages[@]}") ;;
  --tool) packages=("${tool_packages[@]}") developer=false ;;
  --package) packages=("${package_packages[@]}") developer=false ;;
  *)
    echo "usage: $0 [--tool | --package | --bench]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# The Nu HTML checker, at one pinned version, into npm's global folder (where
# tests/export/html_browser_test.py looks for it); skipped when it is there.
vnu_version=26.10.12
if $developer; then
  vnu_package="$(npm root -g)/vnu-jar/package.json"
  if ! grep -q "\"version\": \"$vnu_version\"" "$vnu_package" 2>/dev/null; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd npm install -g --ignore-scripts --no-audit --no-fund --loglevel=error \
      "vnu-jar@$vnu_version"
  fi
fi
