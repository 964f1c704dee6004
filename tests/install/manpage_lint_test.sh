#!/usr/bin/env bash
# The manual page must render without a single warning.
# usage: manpage_lint_test.sh PAGE
set -euo pipefail
warnings=$(groff -man -ww -z "$1" 2>&1)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "CSV COLUMNS" "DATABASE KEYS" "EXIT STATUS" DIAGNOSTICS FILES EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$1" || { echo "missing section $section"; exit 1; }
done
echo "manual page ok"
