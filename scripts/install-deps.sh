#!/usr/bin/env bash
# Installs, from Debian's packages, everything that building and testing
# scan-report needs. Safe to run again; installs only what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev python3 groff-base dpkg-dev clang libclang-rt-14-dev)
# The JSON export's tests read its documents with jq as well as Python.
packages+=(jq)
# The HTML report's browser checks: headless Chromium driven by Selenium.
packages+=(chromium chromium-driver python3-selenium)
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
