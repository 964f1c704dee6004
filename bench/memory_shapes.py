#!/usr/bin/env python3
"""Peak memory of scan-report against the size of its input, on hostile shapes of a
database (the ones that cost the most memory per byte of file) and on a realistic one.

Each shape is written once into the cache (SCAN_REPORT_BENCH_CACHE, default
~/.cache/scan-report-bench), then `scan-report FILE out.csv` runs under the small
launcher (measure_run.cpp) and the table shows its peak resident memory as a multiple
of the file's size. Give several binaries to see them side by side.

usage: memory_shapes.py --launcher PATH [--megabytes 30] BINARY [BINARY...]
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.environ.get("SCAN_REPORT_BENCH_CACHE", os.path.expanduser("~/.cache/scan-report-bench"))


def repeated(out, head, item, tail, size):
    """Writes head, then `item` (a comma-separated run) until the file holds about
    `size` bytes, then tail."""
    out.write(head)
    chunk = ",".join([item] * 4096)
    written = len(head) + len(tail)
    first = True
    while written < size:
        out.write(chunk if first else "," + chunk)
        written += len(chunk) + 1
        first = False
    out.write(tail)


def device_with_snmp(value_head, item, value_tail):
    head = '{"devices": {"d": {"sys_name": "sw", "snmp_data_by_ip": {"10.0.0.1": ' + value_head
    return head, item, value_tail + "}}}}"


SHAPES = {
    # One SNMP value: an array of small numbers.
    "snmp-zeros": lambda size, out: repeated(out, *device_with_snmp("[", "0", "]"), size),
    # One SNMP value: an array of empty objects.
    "snmp-empty-objects": lambda size, out: repeated(out, *device_with_snmp("[", "{}", "]"), size),
    # One SNMP value: an object naming one member over and over.
    "snmp-repeated-members": lambda size, out: repeated(
        out, *device_with_snmp("{", '"k":0', "}"), size),
    # One device: its snmp_data_by_ip names one address over and over.
    "snmp-repeated-addresses": lambda size, out: repeated(
        out, '{"devices": {"d": {"snmp_data_by_ip": {', '"10.0.0.1":0', "}}}}", size),
    # A flood of null device entries, each a record of its own.
    "null-devices": lambda size, out: out.write(
        '{"devices": {' + ",".join('"%d":null' % i for i in range(size // 15)) + "}}"),
    # A flood of the smallest devices with content: one number each.
    "small-devices": lambda size, out: out.write(
        '{"devices": {' + ",".join('"%d":{"scan_count":1}' % i for i in range(size // 22)) +
        "}}"),
    # One device listing the empty text over and over.
    "empty-addresses": lambda size, out: repeated(
        out, '{"devices": {"d": {"all_ips": [', '""', "]}}}", size),
    # A flood of empty scan sessions.
    "empty-sessions": lambda size, out: repeated(out, '{"sessions": [', "{}", "]}", size),
}


def shape_file(name, megabytes):
    os.makedirs(CACHE, exist_ok=True)
    path = os.path.join(CACHE, "shape-%s-%dM.json" % (name, megabytes))
    if not os.path.exists(path):
        tmp = path + ".tmp"
        with open(tmp, "w") as out:
            SHAPES[name](megabytes << 20, out)
        os.rename(tmp, path)
    return path


def realistic_file(devices):
    path = os.path.join(CACHE, "realistic-%d.json" % devices)
    if not os.path.exists(path):
        os.makedirs(CACHE, exist_ok=True)
        subprocess.run([sys.executable, os.path.join(HERE, "generate_db.py"), str(devices),
                        path + ".tmp"], check=True)
        os.rename(path + ".tmp", path)
    return path


def peak(launcher, binary, path, csv):
    line = subprocess.run([launcher, binary, path, csv], check=True, capture_output=True,
                          text=True).stdout
    wall, rss, status = line.split()[:3]
    if int(status) != 0:
        raise SystemExit("%s failed on %s (status %s)" % (binary, path, status))
    return int(rss), float(wall)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--megabytes", type=int, default=30)
    parser.add_argument("--devices", type=int, default=100000)
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    files = [(name, shape_file(name, args.megabytes)) for name in SHAPES]
    files.append(("realistic-%d" % args.devices, realistic_file(args.devices)))
    header = "| shape | file MiB |" + "".join(" %s peak MiB (x file) |" % b for b in args.binaries)
    print(header)
    print("|---|---|" + "---|" * len(args.binaries))
    with tempfile.TemporaryDirectory() as scratch:
        csv = os.path.join(scratch, "out.csv")
        for name, path in files:
            size = os.path.getsize(path)
            cells = []
            for binary in args.binaries:
                rss, wall = peak(args.launcher, binary, path, csv)
                cells.append(" %.0f (%.1fx, %.2f s) |" % (rss / 2**20, rss / size, wall))
            print("| %s | %.1f |%s" % (name, size / 2**20, "".join(cells)), flush=True)


if __name__ == "__main__":
    main()
