#!/usr/bin/env python3
"""Instructions executed by scan-report and by a bare parse of the same file, counted
by valgrind's cachegrind: a measure of the program's own work that, unlike wall time,
does not move from run to run on a shared machine and leaves the kernel's page
faults out. Prints each command's total, its instructions per byte of the file, and
the functions that execute the most (the profile that decides where to cut).

The parser must be built without -march=native (valgrind does not run every
instruction set extension; scripts/instructions.sh builds it so).

usage: instructions.py --binary PATH --parser PATH [--devices 20000] [--top 15] [--threads N]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import database  # noqa: E402


def count(argv, top):
    """The instruction total of one run of argv and the cg_annotate lines of its
    `top` busiest functions."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cachegrind.out")
        subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no",
                        "--cachegrind-out-file=" + out] + argv,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            summary = [line for line in f if line.startswith("summary:")]
        total = int(summary[-1].split()[1])
        annotated = subprocess.run(["cg_annotate", "--auto=no", out], check=True,
                                   capture_output=True, text=True).stdout
    lines = []
    for line in annotated.splitlines():
        m = re.match(r"^\s*([\d,]+)\s+(?:\(\s*[\d.]+%\)\s+)?(\S.*)$", line)
        if m and ":" in m.group(2) and "PROGRAM TOTALS" not in line:
            lines.append((int(m.group(1).replace(",", "")), m.group(2)))
    return total, lines[:top]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--parser", required=True)
    parser.add_argument("--devices", type=int, default=20000)
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--threads", type=int, default=0,
                        help="also count scan-report --threads N (the sum over all threads)")
    args = parser.parse_args()
    db = database(args.devices)
    size = os.path.getsize(db)
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "out.csv")
        commands = [("scan-report db.json out.csv", [args.binary, db, csv]),
                    ("simdjson parse", [args.parser, db])]
        if args.threads:
            commands.insert(1, ("scan-report --threads %d db.json out.csv" % args.threads,
                                [args.binary, "--threads", str(args.threads), db, csv]))
        results = [(name, count(argv, args.top)) for name, argv in commands]
    print("%d devices, file %.1f MB\n" % (args.devices, size / 1e6))
    print("| command | instructions (M) | per byte |")
    print("|---|---:|---:|")
    for name, (total, _) in results:
        print("| %s | %.1f | %.1f |" % (name, total / 1e6, total / size))
    for name, (total, lines) in results:
        print("\n%s: busiest functions" % name)
        for ir, where in lines:
            print("  %7.1f M %5.1f%%  %s" % (ir / 1e6, 100.0 * ir / total, where[:120]))


if __name__ == "__main__":
    main()
