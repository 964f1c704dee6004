#!/usr/bin/env python3
"""Whole-process speed and memory of scan-report, measured side by side with reading
the file, a bare parse by a fast JSON parser, and jq.

Wall time on a shared virtual machine moves by a factor of three from run to run,
and much of a run's cost can be the kernel's first touch of fresh memory rather than
the program's own work. So each command runs twice per round: once with plain pages
and once with glibc's huge-page tunable (GLIBC_TUNABLES=glibc.malloc.hugetlb=1), and
the table gives, for each, the median wall time, the median CPU time (user + system),
the median minor page faults and the largest peak resident memory. Rounds are
interleaved: every round runs every command in both page modes, in an order that
rotates from round to round. A ratio is the median, over the rounds, of the ratio
measured within one round, so both sides of it ran side by side.

Judge a code change by CPU time, faults and instruction counts (bench/instructions.py),
not by wall time.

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
HUGE = "glibc.malloc.hugetlb=1"
MODES = ("plain", "huge")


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


def measure(launcher, argv, mode):
    """One run of argv, started by the small launcher (measure_run.cpp) so that this
    interpreter's memory stays out of it: a dict of wall and CPU seconds, peak RSS in
    bytes and minor faults. In the "huge" mode glibc's malloc takes huge pages."""
    env = dict(os.environ)
    env.pop("GLIBC_TUNABLES", None)
    if mode == "huge":
        env["GLIBC_TUNABLES"] = HUGE
    line = subprocess.run([launcher] + argv, check=True, capture_output=True, text=True,
                          env=env).stdout
    wall, peak, status, user, system, faults = line.split()
    if int(status) != 0:
        raise SystemExit("command failed (status %s): %s" % (status, " ".join(argv)))
    return {"wall": float(wall), "cpu": float(user) + float(system), "rss": int(peak),
            "faults": int(faults)}


def supports_threads(binary):
    """Whether the binary takes --threads (older builds do not)."""
    out = subprocess.run([binary, "--help"], capture_output=True, text=True)
    return "--threads" in out.stdout + out.stderr


def ratio(rounds, a, b, what):
    """The median over the rounds where both a and b ran of a's figure over b's."""
    values = [r[a][what] / r[b][what] for r in rounds if a in r and b in r and r[b][what] > 0]
    return statistics.median(values) if values else float("nan")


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
    threads = supports_threads(args.binary)

    PLAIN = "scan-report db.json out.csv"
    PARSE = "simdjson parse"
    JQ = "jq '.devices | length'"
    T1 = "scan-report --threads 1 db.json out.csv"
    T2 = "scan-report --threads 2 db.json out.csv"
    tables = []
    for n in [int(s) for s in args.sizes.split(",")]:
        db = database(n)
        older = database(n, "older", seed=2)
        size = os.path.getsize(db)
        commands = [
            (PLAIN, [args.binary, db, csv_path]),
            ("scan-report --json out.json db.json out.csv",
             [args.binary, "--json", json_path, db, csv_path]),
            ("scan-report --compare older.json db.json out.csv",
             [args.binary, "--compare", older, db, csv_path]),
            ("scan-report --html out.html db.json out.csv",
             [args.binary, "--html", html_path, db, csv_path]),
            ("cat db.json > /dev/null", ["cat", db]),
            (PARSE, [args.parser, db]),
            (JQ, ["jq", ".devices | length", db]),
        ]
        if threads:
            commands += [(T1, [args.binary, "--threads", "1", db, csv_path]),
                         (T2, [args.binary, "--threads", "2", db, csv_path])]
        jobs = [(name, argv, mode) for name, argv in commands for mode in MODES]
        jq_runs = args.runs if n <= 100000 else 1  # jq on the largest file takes minutes
        rounds = []
        for i in range(args.runs):
            # The order rotates from round to round, so no command always runs right
            # after the same neighbour: a process that just freed a lot of memory
            # slows the first touches of fresh memory by the next one.
            k = i % len(jobs)
            done = {}
            for name, argv, mode in jobs[k:] + jobs[:k]:
                if name == JQ and i >= jq_runs:
                    continue
                done[(name, mode)] = measure(args.launcher, argv, mode)
            rounds.append(done)
        tables.append((n, size, commands, rounds))

    print("| devices | file MB | command | pages | median wall s | median CPU s | median minor faults"
          " | peak RSS MB | RSS / file | wall / parse | CPU / parse | runs |")
    print("|---:|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for n, size, commands, rounds in tables:
        for name, _ in commands:
            for mode in MODES:
                runs = [r[(name, mode)] for r in rounds if (name, mode) in r]
                med = lambda what: statistics.median(x[what] for x in runs)
                peak = max(x["rss"] for x in runs)
                print("| %d | %.1f | %s | %s | %.3f | %.3f | %d | %.1f | %.2f | %.2f | %.2f | %d |" % (
                    n, size / 1e6, name, mode, med("wall"), med("cpu"), med("faults"), peak / 1e6,
                    peak / size, ratio(rounds, (name, mode), (PARSE, mode), "wall"),
                    ratio(rounds, (name, mode), (PARSE, mode), "cpu"), len(runs)))

    print("\nRatios, each the median of the ratios within one round:")
    for n, size, commands, rounds in tables:
        names = [name for name, _ in commands]
        for mode in MODES:
            print("- %d devices, %s pages: CPU scan-report / simdjson parse %.2f; "
                  "CPU jq / scan-report %.1f; wall jq / scan-report %.1f" % (
                      n, mode, ratio(rounds, (PLAIN, mode), (PARSE, mode), "cpu"),
                      ratio(rounds, (JQ, mode), (PLAIN, mode), "cpu"),
                      ratio(rounds, (JQ, mode), (PLAIN, mode), "wall")))
            for name in names[1:4]:
                print("  - %s / without: wall %.2fx, CPU %.2fx" % (
                    name.split()[1], ratio(rounds, (name, mode), (PLAIN, mode), "wall"),
                    ratio(rounds, (name, mode), (PLAIN, mode), "cpu")))
            if T2 in names:
                print("  - --threads 2 / --threads 1: wall %.2f, CPU %.2f, peak RSS %.2f" % (
                    ratio(rounds, (T2, mode), (T1, mode), "wall"),
                    ratio(rounds, (T2, mode), (T1, mode), "cpu"),
                    ratio(rounds, (T2, mode), (T1, mode), "rss")))
    for (small, _, _, r_small), (large, _, _, r_large) in zip(tables, tables[1:]):
        time = lambda rounds, what: statistics.median(r[(PLAIN, "huge")][what] for r in rounds)
        print("scan-report %d -> %d devices (huge pages): wall %.2fx, CPU %.2fx" % (
            small, large, time(r_large, "wall") / time(r_small, "wall"),
            time(r_large, "cpu") / time(r_small, "cpu")))
    if os.path.exists(html_path):
        print("HTML file %.1f MB, CSV %.1f MB at %d devices: %.2fx" % (
            os.path.getsize(html_path) / 1e6, os.path.getsize(csv_path) / 1e6, tables[-1][0],
            os.path.getsize(html_path) / os.path.getsize(csv_path)))


if __name__ == "__main__":
    main()
