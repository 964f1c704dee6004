#!/usr/bin/env bash
# Rewrites every golden file from what the current build prints, for a change
# that is meant to alter the report or the CSV file:
#   tests/report/golden/*.txt             the report tests' goldens
#   tests/e2e/golden/example_report.txt   the example's report, with the path of
#                                         the binary as the @PROGRAM@ placeholder
#   tests/e2e/golden/example_export.csv   the example's CSV file
#   tests/export/testdata/export_expected.csv  the export fixture's CSV file
#   tests/e2e/golden/compare.json         the JSON document of a small comparison
#   README.md                             the report excerpt (same number of lines)
# Review the result with `git diff` before committing it: the goldens pin the
# report and the CSV file byte for byte, so every changed byte shows there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target scan-report report_tests
bin="$root/build/release/scan-report"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

build/release/tests/report_tests --gtest_filter='ReportGolden.*' --update-goldens >/dev/null

# The example, run from the repository's root as the end-to-end test runs it.
"$bin" examples/scanner_devices.json "$scratch/export.csv" >/dev/null
cp "$scratch/export.csv" tests/e2e/golden/example_export.csv
"$bin" examples/scanner_devices.json >"$scratch/report.txt"
"$bin" tests/export/testdata/export_db.json "$scratch/fixture.csv" >/dev/null
cp "$scratch/fixture.csv" tests/export/testdata/export_expected.csv
# Relative paths, as the end-to-end test runs it from the repository's root.
"$bin" --compare tests/e2e/testdata/compare_older.json --json - \
  tests/e2e/testdata/compare_newer.json >tests/e2e/golden/compare.json

# The hint names the binary by the path it was started with: the placeholder
# stands for it. Then the README's excerpt takes the golden's first lines.
python3 - "$bin" "$scratch/report.txt" <<'PY'
import sys
binary, report = sys.argv[1], sys.argv[2]
text = open(report, encoding="utf-8").read()
hint = "   " + binary + " "
assert text.count(hint) == 1, "the export hint does not name the binary once"
text = text.replace(hint, "   @PROGRAM@ ")
open("tests/e2e/golden/example_report.txt", "w", encoding="utf-8").write(text)

readme = open("README.md", encoding="utf-8").read()
marker = readme.index("<!-- example-output")
start = readme.index("```text\n", marker) + len("```text\n")
end = readme.index("```\n", start)
lines = readme[start:end].count("\n")
excerpt = "".join(text.splitlines(keepends=True)[:lines])
open("README.md", "w", encoding="utf-8").write(readme[:start] + excerpt + readme[end:])
PY
git status --short -- tests/report/golden tests/e2e/golden tests/export/testdata README.md
