#!/usr/bin/env bash
# Regenerates doc/report-screenshot.png: the HTML report of the example
# database, as headless Chromium shows it (the same browser the tests drive).
# Usage: scripts/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target scan-report
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/scan-report --html "$work/report.html" examples/scanner_devices.json >/dev/null
/usr/bin/python3 - "$work/report.html" "${1:-doc/report-screenshot.png}" "$work/profile" <<'PY'
import sys
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
page, output, profile = sys.argv[1:4]
options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--window-size=1366,900", "--hide-scrollbars",
             "--force-prefers-reduced-motion"):
    options.add_argument(flag)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.get("file://" + page)
    driver.execute_script("return document.fonts.ready")
    driver.save_screenshot(output)
finally:
    driver.quit()
print("wrote", output)
PY
