#!/usr/bin/env python3
"""Cross-checks the JSON export against the other outputs of the same run.

For each database: one run writes the console report, the CSV and the JSON.
The JSON must parse (Python's json module, strictly, and jq when given), every
device must equal the CSV row in the same place field by field, and for the
example and a generated database the console report, rendered afresh from the
JSON's "database" and "statistics", must equal the console output byte for byte.
A second run with "--json -" must put the same document, and nothing else, on
standard output, with status 0. Last, a comparison of the example with an edited
copy: "changes" must agree with the console block and with the devices it lists.

usage: json_crosscheck_test.py SCAN_REPORT_BINARY SOURCE_DIR [JQ]
"""
import csv
import json
import os
import subprocess
import sys
import tempfile

from json_schema_check import schema_errors

# The white space that cleanString trims (the CSV's System_Description).
WHITE = "\t\n\v\f\r \u0085\u00a0\u1680" + "".join(chr(c) for c in range(0x2000, 0x200B)) + \
    "\u2028\u2029\u202f\u205f\u3000"


def clean(text):
    return text.replace("\n", " ").replace("\r", " ").replace('"', "'").strip(WHITE)


def csv_time(rfc3339):
    """The CSV's "YYYY-MM-DD hh:mm:ss" of a JSON date-time: the same clock reading."""
    return rfc3339[:10] + " " + rfc3339[11:19]


def reject_constant(name):
    raise ValueError("not JSON: %s" % name)


def parse_document(data):
    """The document, parsed strictly and valid against the published schema."""
    if not data.endswith(b"\n"):
        raise AssertionError("the document does not end in a line feed")
    document = json.loads(data.decode("utf-8"), parse_constant=reject_constant)
    errors = schema_errors(document)
    if errors:
        raise AssertionError("not valid against the schema: " + "; ".join(errors))
    return document


def check_devices(doc, rows, failures, label):
    devices = doc["devices"]
    if len(devices) != len(rows):
        failures.append("%s: %d devices, %d CSV rows" % (label, len(devices), len(rows)))
    for number, (d, row) in enumerate(zip(devices, rows), start=1):
        expected = [
            d["primary_ip"], ";".join(d["all_ips"]), d["vendor"], d["device_type"], d["model"],
            d["serial_number"], d["system_name"], clean(d["system_description"]),
            None if d["first_seen"] is None else csv_time(d["first_seen"]),
            None if d["last_seen"] is None else csv_time(d["last_seen"]),
            str(d["scan_count"]), str(d["confidence_score"]), d["detection_method"],
            "true" if d["snmp_enabled"] else "false", ";".join(d["mac_addresses"]),
            str(d["interface_count"])]
        for column, (want, got) in enumerate(zip(expected, row)):
            # A null time is an empty or unreadable one, which the CSV keeps as
            # stored; it can never look like a readable one.
            if want is None:
                if len(got) == 19 and got[4] == "-" and got[13] == ":":
                    failures.append("%s device %d column %d: null for %r" % (label, number, column, got))
            elif want != got:
                failures.append("%s device %d column %d: JSON %r, CSV %r" % (label, number, column, want, got))
        for key in ("scan_count", "confidence_score", "interface_count"):
            if type(d[key]) is not int:
                failures.append("%s device %d: %s is not an integer" % (label, number, key))


def pct(count, total):
    return "0.0%" if total == 0 else "%.1f%%" % (count / total * 100)


def shorten(name):
    raw = name.encode("utf-8")
    if len(raw) <= 25:
        return name
    cut = 22
    while cut > 0 and (raw[cut] & 0xC0) == 0x80:
        cut -= 1
    return raw[:cut].decode("utf-8") + "..."


def fixed(value, decimals):
    return "%.*f" % (decimals, value)


def render_console(doc):
    """The console report from "DATABASE OVERVIEW" to the end of the analysis, as
    the report prints it, built only from the JSON document."""
    db, s = doc["database"], doc["statistics"]
    total = s["total_devices"]
    out = ["📊 DATABASE OVERVIEW",
           "   File: " + os.path.basename(db["file"]),
           "   Last Updated: " + ("" if db["last_updated"] is None else csv_time(db["last_updated"])),
           "   Database Version: " + db["version"], "",
           "🔍 DEVICE SUMMARY",
           "   Total Devices: %d" % total,
           "   Known Vendors: %d (%s)" % (s["known_vendors"], pct(s["known_vendors"], total)),
           "   Unknown Devices: %d (%s)" % (s["unknown_vendors"], pct(s["unknown_vendors"], total)),
           "   SNMP Enabled: %d (%s)" % (s["snmp_enabled"], pct(s["snmp_enabled"], total)), ""]
    for heading, key, limit, width in (("🏢 VENDOR BREAKDOWN", "vendors", 10, 15),
                                       ("🔧 DEVICE TYPE BREAKDOWN", "device_types", 8, 20),
                                       ("🌐 SUBNET DISTRIBUTION (Top 10)", "subnets", 10, 18)):
        out.append(heading)
        for e in s[key][:limit]:
            out.append("   %-*s: %3d devices (%s)" % (width, e["name"], e["count"], pct(e["count"], total)))
        out.append("")
    out.append("📈 CONFIDENCE DISTRIBUTION")
    for label, key in (("High (80-100%)", "high"), ("Medium (50-79%)", "medium"), ("Low (0-49%)", "low")):
        count = s["confidence"][key]
        out.append("   %-15s: %3d devices (%s)" % (label, count, pct(count, total)))
    out += ["", "🔄 MOST FREQUENTLY SCANNED DEVICES (Top 10)"]
    for i, d in enumerate(s["most_scanned"][:10], start=1):
        host = d["system_name"] or d["primary_ip"]
        out.append("   %2d. %-15s %-25s %-10s (%d scans)" % (i, d["primary_ip"], shorten(host), d["vendor"],
                                                          d["scan_count"]))
    out.append("")
    c = s["configuration"]
    if c is not None:
        out += ["⚙️  DATABASE CONFIGURATION", "   Max Devices: %d" % c["max_devices"],
                "   Max Sessions: %d" % c["max_sessions"],
                "   Auto Cleanup: %s" % str(c["auto_cleanup"]).lower(),
                "   Backups Enabled: %s" % str(c["backup_enabled"]).lower()]
        if c["backup_enabled"]:
            out.append("   Backup Count: %d" % c["backup_count"])
        out.append("")
    out.append("🚀 SCAN PERFORMANCE & NETWORK ANALYSIS")
    a = s["analysis"]
    if a is None:
        return "\n".join(out + ["   No device data available for analysis", "", ""])
    p = a["discovery_period"]
    if p is not None:
        out += ["   Discovery Period: %s to %s" % (p["first"][:10] + " " + p["first"][11:16],
                                                   p["last"][:10] + " " + p["last"][11:16]),
                "   Total Discovery Timespan: " + p["timespan"]]
    out += ["   Total Unique Devices: %d" % a["total_devices"],
            "   Active Subnets: %d" % a["active_subnets"],
            "   Network Density: %s devices per /24 subnet" % fixed(a["density"], 1),
            "   Network Classification: " + a["classification"],
            "   Scanning Characteristics: " + a["scanning_characteristics"],
            "   Most Populated: %s (%d devices)" % (a["most_populated"]["name"], a["most_populated"]["count"])]
    least = a["least_populated"]
    if least is not None:
        out.append("   Least Populated: %s (%d device%s)" % (least["name"], least["count"],
                                                            "" if least["count"] == 1 else "s"))
    out += ["   SNMP Enabled Devices: %d (%s)" % (a["snmp_enabled"]["count"], fixed(a["snmp_enabled"]["percent"], 1) + "%"),
            "   Known Vendor Devices: %d (%s)" % (a["known_vendors"]["count"], fixed(a["known_vendors"]["percent"], 1) + "%"),
            "   Infrastructure Breakdown:"]
    for label, key in (("Network Infrastructure", "network_infrastructure"),
                       ("End User Equipment", "end_user_equipment"), ("Management Systems", "management_systems")):
        share = a["infrastructure"][key]
        out.append("     %s: %d devices (%s%%)" % (label, share["count"], fixed(share["percent"], 1)))
    r = a["recommendations"]
    out += ["   Optimization Recommendations:", "     Recommended Concurrency: " + r["concurrency"],
            "     Recommended Timeout: " + r["timeout"], "     Rationale: " + r["rationale"],
            "     SNMP Strategy: " + r["snmp_strategy"],
            "   Performance Estimates (based on your 16.9 IPs/sec optimal rate):"]
    for e in a["estimates"]:
        minutes = e["seconds"] / 60
        if minutes < 1:
            took = fixed(e["seconds"], 0) + " seconds"
        elif minutes < 60:
            took = fixed(minutes, 1) + " minutes"
        else:
            took = fixed(minutes / 60, 1) + " hours"
        out.append("     %s subnet (%d hosts): %s, ~%d devices expected" % (e["network"], e["hosts"], took,
                                                                          e["expected_devices"]))
    return "\n".join(out + ["", ""])


COMPARED = ["primary_ip", "all_ips", "vendor", "device_type", "model", "serial_number", "system_name",
            "system_description", "mac_addresses", "interface_count", "snmp_enabled"]


def check_changes(binary, example, folder, failures):
    """Compares the example with an edited copy: the JSON's "changes" must agree
    with the console block's counts, with both databases' device counts, and
    every changed pair must list exactly the members whose values differ."""
    with open(example, encoding="utf-8") as f:
        db = json.load(f)
    names = list(db["devices"])
    del db["devices"][names[3]]
    db["devices"][names[5]]["vendor"] = "Replaced Vendor"
    db["devices"][names[7]]["all_ips"] = ["10.99.0.7"]
    db["devices"][names[7]]["primary_ip"] = "10.99.0.7"
    db["devices"]["added"] = {"primary_ip": "10.99.0.1", "sys_name": "added-1", "mac_addresses": ["x"]}
    newer = os.path.join(folder, "newer.json")
    with open(newer, "w", encoding="utf-8") as f:
        json.dump(db, f)
    out_json = os.path.join(folder, "changes.json")
    r = run(binary, ["--compare", example, "--json", out_json, newer])
    if r.returncode != 0:
        failures.append("compare: status %d, %r" % (r.returncode, r.stderr))
        return
    with open(out_json, "rb") as f:
        doc = parse_document(f.read())
    c = doc["changes"]
    console = r.stdout.decode("utf-8")
    summary = "   New: %d, Gone: %d, Changed: %d, Unchanged: %d\n" % (
        len(c["new"]), len(c["gone"]), len(c["changed"]), c["unchanged"])
    if "🔀 CHANGES SINCE scanner_devices.json\n" + summary not in console:
        failures.append("compare: the console block does not say %r" % summary)
    if c["compared_with"] != example:
        failures.append("compare: compared_with %r" % c["compared_with"])
    if len(c["new"]) + len(c["changed"]) + c["unchanged"] != len(doc["devices"]):
        failures.append("compare: new + changed + unchanged is not the newer device count")
    old_total = run(binary, ["--json", "-", example])
    old_devices = parse_document(old_total.stdout)["devices"]
    if len(c["gone"]) + len(c["changed"]) + c["unchanged"] != len(old_devices):
        failures.append("compare: gone + changed + unchanged is not the older device count")
    if not c["new"] or not c["gone"] or not c["changed"]:
        failures.append("compare: the edits should give new, gone and changed devices: %r" % summary)
    for group in ("new", "gone"):
        ips = [d["primary_ip"].encode("utf-8") for d in c[group]]
        if ips != sorted(ips):
            failures.append("compare: %s is not in address order" % group)
    for pair in c["changed"]:
        differing = [m for m in COMPARED if (sorted(set(pair["old"][m])) != sorted(set(pair["new"][m]))
                                             if isinstance(pair["old"][m], list)
                                             else pair["old"][m] != pair["new"][m])]
        if pair["fields"] != differing:
            failures.append("compare: %s lists %r, the values differ in %r" %
                            (pair["new"]["primary_ip"], pair["fields"], differing))


def run(binary, args):
    return subprocess.run([binary] + args, capture_output=True, check=False)


def main():
    binary, source = sys.argv[1], sys.argv[2]
    jq = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        generated = os.path.join(folder, "generated.json")
        subprocess.run([sys.executable, os.path.join(source, "bench", "generate_db.py"), "3000", generated,
                        "--seed", "7"], check=True)
        databases = [  # (label, path, whether the console is rendered from the JSON)
            ("example", os.path.join(source, "examples", "scanner_devices.json"), True),
            ("generated", generated, True),
            ("empty", os.path.join(source, "tests", "report", "fixtures", "empty.json"), True),
            ("export fixture", os.path.join(source, "tests", "export", "testdata", "export_db.json"), False),
            ("hostile names", os.path.join(source, "tests", "export", "testdata", "hostile_names.json"), False),
        ]
        for label, database, render in databases:
            out_json = os.path.join(folder, "out.json")
            out_csv = os.path.join(folder, "out.csv")
            r = run(binary, ["--json", out_json, database, out_csv])
            if r.returncode != 0 or r.stderr:
                failures.append("%s: status %d, %r" % (label, r.returncode, r.stderr))
                continue
            with open(out_json, "rb") as f:
                data = f.read()
            try:
                doc = parse_document(data)
            except (ValueError, AssertionError) as e:
                failures.append("%s: %s" % (label, e))
                continue
            if jq and subprocess.run([jq, "-e", ".format == \"scan-report\"", out_json],
                                     stdout=subprocess.DEVNULL).returncode != 0:
                failures.append("%s: jq does not read the document" % label)
            if (doc["format"], doc["format_version"]) != ("scan-report", 1):
                failures.append("%s: format %r" % (label, (doc["format"], doc["format_version"])))
            with open(out_csv, newline="", encoding="utf-8") as f:
                rows = list(csv.reader(f, strict=True))[1:]
            check_devices(doc, rows, failures, label)
            if "changes" in doc:
                failures.append("%s: \"changes\" without --compare" % label)
            if doc["statistics"]["total_devices"] != len(doc["devices"]):
                failures.append("%s: total_devices is not the number of devices" % label)
            if render:
                console = r.stdout.decode("utf-8")
                start = console.find("📊 DATABASE OVERVIEW")
                end = console.find("💡 To export") if "💡" in console else console.find("📁 Exporting")
                expected = render_console(doc)
                if start < 0 or end < 0:
                    failures.append("%s: the console lacks its blocks:\n%s" % (label, console))
                elif console[start:end] != expected:
                    failures.append("%s: console differs from the JSON:\n--- console\n%s--- from JSON\n%s" %
                                    (label, console[start:end], expected))

            # The same document, alone, on standard output; the CSV as before.
            with open(out_csv, "rb") as f:
                csv_bytes = f.read()
            r = run(binary, ["--json", "-", database, out_csv])
            if r.returncode != 0 or r.stderr:
                failures.append("%s --json -: status %d, %r" % (label, r.returncode, r.stderr))
            if r.stdout != data:
                failures.append("%s --json -: standard output is not the document alone" % label)
            with open(out_csv, "rb") as f:
                if f.read() != csv_bytes:
                    failures.append("%s --json -: the CSV changed" % label)
        check_changes(binary, databases[0][1], folder, failures)
    if failures:
        sys.exit("\n".join(failures))
    print("%d databases and a comparison cross-checked" % len(databases))


if __name__ == "__main__":
    main()
