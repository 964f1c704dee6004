#!/usr/bin/env python3
"""Exports a database with the built binary and reads the CSV back with Python's
csv module, an independent reader of the format: every field must come back as
the value the export meant to write. With --safe-csv, every text field that
begins with a formula character must come back behind one apostrophe, and every
other field unchanged.

usage: csv_roundtrip_test.py SCAN_REPORT_BINARY DATABASE_JSON
(the database is tests/export/testdata/export_db.json)
"""
import csv
import os
import subprocess
import sys
import tempfile

HEADER = ["Primary_IP", "All_IPs", "Vendor", "Device_Type", "Model", "Serial_Number",
          "System_Name", "System_Description", "First_Seen", "Last_Seen", "Scan_Count",
          "Confidence_Score", "Detection_Method", "SNMP_Enabled", "MAC_Addresses",
          "Interface_Count"]

EXPECTED = [
    ["", "", "", "", "", "", "", "", "", "", "0", "0", "", "false", "", "0"],
    ["10.0.0.10", "10.0.0.10;192.168.1.10", "Acme, Inc.", "switch", 'AX "Pro" 24', "SN-10",
     " core-sw1", "Acme 'AX' switch rev 2", "2024-01-08 09:12:44", "2024-06-03 14:02:11", "42",
     "95", "snmp", "true", "aa:bb:cc:00:00:10", "2"],
    ["10.0.0.9", "", "", "unknown", "\\.", "\u00a0SN-9", "   ", "", "yesterday", "", "-3", "0",
     "", "false", "", "0"],
    ["10.0.1.2", "10.0.1.1;10.0.1.2;10.0.1.254", "Northwind Networks", "router", "NR-1", "NW-1",
     "edge-rtr ", "Northwind NR-1, firmware 7.2", "2024-01-01 00:00:00", "2024-05-02 00:00:00",
     "12", "90", "fingerprint", "true", "00:00:00:00:01:01;00:00:00:00:01:02", "3"],
    ["192.168.0.1", "192.168.0.1", "\tTabbed", "\u3000wide", "line1\nline2",
     "\u200bzero-width", "ap\r1", "\\.", "2024-05-06 07:08:09", "2024-05-06 07:08:09",
     "9223372036854775807", "-1", "a\rb", "true", 'aa,bb;cc"dd', "1"],
]


NUMBER_COLUMNS = {"Scan_Count", "Confidence_Score", "Interface_Count"}
FORMULA_STARTS = ("=", "+", "-", "@", "\t", "\r")


def guarded(record):
    return [field if name in NUMBER_COLUMNS or not field.startswith(FORMULA_STARTS)
            else "'" + field for name, field in zip(HEADER, record)]


def export(binary, database, options):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.csv")
        run = subprocess.run([binary, *options, database, out], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, check=False)
        if run.returncode != 0:
            sys.exit("export failed with status %d: %s" % (run.returncode, run.stderr))
        with open(out, newline="", encoding="utf-8") as f:
            return list(csv.reader(f, strict=True))


def compare(rows, expected, label):
    failures = []
    if rows[:1] != [HEADER]:
        failures.append("header: %r" % (rows[:1],))
    if len(rows) - 1 != len(expected):
        failures.append("%d records, expected %d" % (len(rows) - 1, len(expected)))
    for number, (got, want) in enumerate(zip(rows[1:], expected), start=1):
        if len(got) != 16:
            failures.append("record %d has %d fields" % (number, len(got)))
        for column, (g, w) in enumerate(zip(got, want)):
            if g != w:
                failures.append("record %d, %s: got %r, expected %r" %
                                (number, HEADER[column], g, w))
    return [label + failure for failure in failures]


def main():
    binary, database = sys.argv[1], sys.argv[2]
    failures = []
    failures += compare(export(binary, database, []), EXPECTED, "")
    failures += compare(export(binary, database, ["--safe-csv"]),
                        [guarded(record) for record in EXPECTED], "--safe-csv: ")
    if failures:
        sys.exit("\n".join(failures))
    print("%d records read back unchanged, plain and guarded" % len(EXPECTED))


if __name__ == "__main__":
    main()
