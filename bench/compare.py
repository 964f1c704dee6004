#!/usr/bin/env python3
"""Whole-process speed and memory of scan-report, measured side by side with reading
the file, a bare parse by a fast JSON parser, and jq.

For each size: generates (or reuses) a cached database, then runs each command at
least --runs times in turn (in a rotating order) and prints the median wall time, the
peak resident memory and the ratio to the bare parse. Ratios measured in one run are
what count: these machines are noisy.

usage: compare.py --binary PATH --parser PATH --launcher PATH [--sizes 10000,100000] [--runs 5]
"""
import argparse
import glob
import hashlib
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.environ.get("SCAN_REPORT_BENCH_CACHE", os.path.expanduser("~/.cache/scan-report-bench"))


def database(n, kind="db", seed=1):
    """The cached database of n devices, generated first if the cache lacks it. The
    name carries a digest of the generator, so a changed generator never reuses a
    stale file; stale files of the same size and kind are removed (the largest is
    900 MB). The kind "older" is the older database of a comparison: the same
    generator with another seed, so most devices reappear by name with other
    addresses and fields, some are new and some gone."""
    os.makedirs(CACHE, exist_ok=True)
    generator = os.path.join(HERE, "generate_db.py")
    with open(generator, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:12]
    path = os.path.join(CACHE, "%s-%d-%s.json" % (kind, n, digest))
    for stale in glob.glob(os.path.join(CACHE, "%s-%d-*.json" % (kind, n))):
        if stale != path:
            os.remove(stale)
    if not os.path.exists(path):
        print("generating %s ..." % path, file=sys.stderr, flush=True)
        tmp = path + ".tmp"
        subprocess.run([sys.executable, generator, str(n), tmp, "--seed", str(seed)], check=True)
        os.rename(tmp, path)
    return path


def measure(launcher, argv):
    """Wall seconds and peak RSS in bytes of one run of argv, started by the small
    launcher (measure_run.cpp) so that this interpreter's memory stays out of it."""
    line = subprocess.run([launcher] + argv, check=True, capture_output=True, text=True).stdout
    wall, peak, status = line.split()
    if int(status) != 0:
        raise SystemExit("command failed: %s" % " ".join(argv))
    return float(wall), int(peak)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--parser", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    csv_path = os.path.join(CACHE, "out.csv")
    json_path = os.path.join(CACHE, "out.json")
    html_path = os.path.join(CACHE, "out.html")

    rows = []
    for n in [int(s) for s in args.sizes.split(",")]:
        db = database(n)
        older = database(n, "older", seed=2)
        size = os.path.getsize(db)
        commands = [
            ("scan-report db.json out.csv", [args.binary, db, csv_path]),
            ("scan-report --json out.json db.json out.csv",
             [args.binary, "--json", json_path, db, csv_path]),
            ("scan-report --compare older.json db.json out.csv",
             [args.binary, "--compare", older, db, csv_path]),
            ("scan-report --html out.html db.json out.csv",
             [args.binary, "--html", html_path, db, csv_path]),
            ("cat db.json > /dev/null", ["cat", db]),
            ("simdjson parse", [args.parser, db]),
            ("jq '.devices | length'", ["jq", ".devices | length", db]),
        ]
        runs = {name: [] for name, _ in commands}
        peaks = {name: 0 for name, _ in commands}
        jq_runs = args.runs if n <= 100000 else 1  # jq on the largest file takes minutes
        for i in range(args.runs):
            # The order rotates from run to run, so no command always runs right
            # after the same neighbour: a process that just freed a lot of memory
            # slows the first touches of fresh memory by the next one.
            for name, argv in commands[i % len(commands):] + commands[:i % len(commands)]:
                if name.startswith("jq") and i >= jq_runs:
                    continue
                wall, rss = measure(args.launcher, argv)
                runs[name].append(wall)
                peaks[name] = max(peaks[name], rss)
        base = statistics.median(runs["simdjson parse"])
        for name, _ in commands:
            median = statistics.median(runs[name])
            rows.append((n, size, name, median, peaks[name], median / base, len(runs[name])))

    print("| devices | file MB | command | median s | peak RSS MB | RSS / file | time / simdjson | runs |")
    print("|---:|---:|---|---:|---:|---:|---:|---:|")
    for n, size, name, median, peak, ratio, count in rows:
        print("| %d | %.1f | %s | %.3f | %.1f | %.2f | %.2f | %d |" % (
            n, size / 1e6, name, median, peak / 1e6, peak / size, ratio, count))
    by = {(n, name): median for n, _, name, median, _, _, _ in rows}
    sizes = sorted({n for n, *_ in rows})
    for small, large in zip(sizes, sizes[1:]):
        key = "scan-report db.json out.csv"
        print("\nscan-report time ratio %d -> %d devices: %.2f" % (small, large, by[(large, key)] / by[(small, key)]))
    for n in sizes:
        print("--json / without at %d devices: %.2fx" % (
            n, by[(n, "scan-report --json out.json db.json out.csv")] / by[(n, "scan-report db.json out.csv")]))
    for n in sizes:
        print("--compare / without at %d devices: %.2fx" % (
            n, by[(n, "scan-report --compare older.json db.json out.csv")] / by[(n, "scan-report db.json out.csv")]))
        print("--html / without at %d devices: %.2fx" % (
            n, by[(n, "scan-report --html out.html db.json out.csv")] / by[(n, "scan-report db.json out.csv")]))
    if os.path.exists(html_path):
        print("HTML file %.1f MB, CSV %.1f MB at %d devices: %.2fx" % (
            os.path.getsize(html_path) / 1e6, os.path.getsize(csv_path) / 1e6, sizes[-1],
            os.path.getsize(html_path) / os.path.getsize(csv_path)))
    for n in sizes:
        print("jq / scan-report at %d devices: %.1fx" % (
            n, by[(n, "jq '.devices | length'")] / by[(n, "scan-report db.json out.csv")]))


if __name__ == "__main__":
    main()
