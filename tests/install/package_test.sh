#!/usr/bin/env bash
# Builds the Debian package from the build into a scratch folder and checks it
# as a packager would: the package carries the license and the changelog, and
# Debian's package checker, with informational and pedantic tags on, reports
# nothing above "pedantic" (errors, warnings, information: missing hardening,
# needless sections, an override that no longer matches). What the checker
# should not report is silenced only by cmake/scan-report.lintian-overrides,
# each override with its reason.
# usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB -B "$scratch" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" ||
  { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/scan-report_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "cpack made no package"; cat "$scratch/cpack.log"; exit 1; }

contents=$(dpkg-deb --contents "$deb")
for file in copyright changelog.gz; do
  grep -q " \./usr/share/doc/scan-report/$file\$" <<<"$contents" ||
    { echo "the package has no /usr/share/doc/scan-report/$file"; exit 1; }
done

# The exit status says whether the checker ran; its tags are judged here.
tags=$(lintian --display-info --pedantic --fail-on none "$deb" 2>"$scratch/lintian.err") ||
  { cat "$scratch/lintian.err"; exit 1; }
[ -z "$tags" ] || echo "$tags"
if grep -q '^[EWI]:' <<<"$tags"; then
  echo "lintian reports the tags above; mend the package, or override a tag that is no"
  echo "fault of the package in cmake/scan-report.lintian-overrides with the reason"
  exit 1
fi
echo "package ok"
