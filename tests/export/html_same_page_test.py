#!/usr/bin/python3
"""The sanitizer build's outputs, byte for byte the release build's: each run of
the tested binary and of the reference binary (the release build, whose pages
the browser checks opened and whose attention lists the attention cross-check
read) on the same database and arguments must write the same HTML page, JSON
document, CSV file and console output. So what the release run checked is what
the instrumented build writes, and the sanitizers see every path that writes
it.

usage: html_same_page_test.py TESTED_BINARY REFERENCE_BINARY SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

# (database, older database for --compare or None, more options), relative to
# the source folder; "generate:N" is a database of N devices from
# bench/generate_db.py.
RUNS = [
    ("examples/scanner_devices.json", None, []),
    ("tests/report/fixtures/empty.json", None, []),
    ("tests/export/testdata/hostile_db.json", "examples/scanner_devices.json", ["--attention"]),
    ("tests/e2e/testdata/compare_newer.json", "tests/e2e/testdata/compare_older.json", []),
    ("tests/report/fixtures/attention_after.json", "tests/report/fixtures/attention_before.json",
     ["--attention"]),
    ("generate:20000", "examples/scanner_devices.json", ["--attention"]),
]


def outputs(binary, database, older, options, folder):
    page = os.path.join(folder, "report.html")
    document = os.path.join(folder, "report.json")
    export = os.path.join(folder, "devices.csv")
    command = [binary, "--html", page, "--json", document] + options
    command += ["--compare", older] if older else []
    run = subprocess.run(command + [database, export], capture_output=True, check=False,
                         cwd=folder)
    files = []
    for path in (page, document, export):
        with open(path, "rb") as f:
            files.append(f.read())
        os.unlink(path)
    return (run.returncode, run.stdout, run.stderr) + tuple(files)


def main():
    tested, reference, source = sys.argv[1:4]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for database, older, options in RUNS:
            if database.startswith("generate:"):
                path = os.path.join(folder, "generated.json")
                subprocess.run([sys.executable, os.path.join(source, "bench/generate_db.py"),
                                database.split(":")[1], path], check=True)
                database = path
            else:
                database = os.path.join(source, database)
            older = os.path.join(source, older) if older else None
            got = outputs(tested, database, older, options, folder)
            want = outputs(reference, database, older, options, folder)
            for name, a, b in zip(("status", "console", "errors", "page", "JSON document", "CSV"),
                                  got, want):
                if a != b:
                    failures.append("%s: the %s differs from the reference build's" %
                                    (database, name))
            if got[0] != 0:
                failures.append("%s: status %d: %r" % (database, got[0], got[2]))
            print("%s: page %d bytes" % (database, len(got[3])))
    if failures:
        sys.exit("\n".join(failures))
    print("all pages the same")


if __name__ == "__main__":
    main()
