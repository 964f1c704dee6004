#!/usr/bin/env bash
# Installs, from Debian's packages, what building scan-report needs. Safe to run
# again; installs only what is missing.
# Usage: scripts/install-deps.sh [--tool | --package]
#   (no option)  the developer set: everything scripts/test.sh needs (tests,
#                sanitizers, fuzzing, the manual page's lint)
#   --tool       only what building and installing the tool and its manual
#                page needs (configure with -DSCAN_REPORT_TESTS=OFF)
#   --package    the tool set plus what scripts/package.sh needs for the .deb
set -euo pipefail

# Developer set. Add a package a test or a script needs here.
packages=(cmake ninja-build g++ libgtest-dev python3 groff-base dpkg-dev clang libclang-rt-14-dev)
# The JSON export's tests read its documents with jq as well as Python.
packages+=(jq)
# The HTML report's browser checks: headless Chromium driven by Selenium.
packages+=(chromium chromium-driver python3-selenium)
# The page script's syntax check and its logic tests run under node.
packages+=(nodejs)

# Tool set: compiler and build system only; no test, clang or fuzzing packages.
tool_packages=(cmake ninja-build g++)
# Package set: the tool set, and dpkg-shlibdeps for the .deb's dependencies.
package_packages=("${tool_packages[@]}" dpkg-dev)

case "${1:-}" in
  "") ;;
  --tool) packages=("${tool_packages[@]}") ;;
  --package) packages=("${package_packages[@]}") ;;
  *)
    echo "usage: $0 [--tool | --package]" >&2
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
