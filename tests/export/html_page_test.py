#!/usr/bin/python3
"""Reads the HTML report's charts from the page's bytes, without a browser, and
checks every figure and every drawn length against the CSV and the console of
the same run: each bar chart's entries in order with their value texts, each
bar's width in the chart's own units (the greatest count is 400 wide, the others
in proportion), each timeline column's count (recounted from the CSV's first-seen
dates within the column's days), height (the greatest count is 160 high, standing
on the axis at 184), place and width, and the summary and changes figures.

Fast enough to run on every database of the tests; the browser checks
(html_browser_test.py) add what only a browser can show.

usage: html_page_test.py SCAN_REPORT_BINARY SOURCE_DIR
"""
import collections
import csv
import datetime
import html.parser
import os
import re
import subprocess
import sys
import tempfile

from page_expectations import as_shown, confidence_label, percent, ranked, subnet_key

BAR_LEFT, BAR_FULL = 204.0, 400.0
COLUMN_LEFT, COLUMN_RIGHT, COLUMN_TOP, COLUMN_FULL = 8.0, 712.0, 24.0, 160.0
INFRASTRUCTURE = ["Network Infrastructure", "End User Equipment", "Management Systems"]
# Each drawn number has two decimals.
TOLERANCE = 0.0051

# (database, older database for --compare or None), relative to the source folder.
RUNS = [
    ("examples/scanner_devices.json", None),
    ("tests/export/testdata/export_db.json", None),
    ("tests/export/testdata/hostile_db.json", "examples/scanner_devices.json"),
    ("tests/report/fixtures/empty.json", None),
    ("tests/e2e/testdata/compare_newer.json", "tests/e2e/testdata/compare_older.json"),
]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Charts(html.parser.HTMLParser):
    """Each <svg id=...>'s entries: title text, value text and the bar's
    attributes; its other value texts; and the text of each element with a
    class "figure" under an element with an id."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.charts = {}
        self.figures = {}
        self.chart = None
        self.entry = None
        self.texts = []  # [(kind, element attributes, text)] being collected
        self.ids = []  # the ids of the open elements, innermost last

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        self.ids.append(attrs.get("id"))
        if tag == "svg" and attrs.get("id"):
            self.chart = {"entries": [], "values": []}
            self.charts[attrs["id"]] = self.chart
        elif self.chart is not None and tag == "g" and "entry" in classes:
            self.entry = {"title": "", "value": "", "bar": None}
            self.chart["entries"].append(self.entry)
        elif self.chart is not None and tag == "rect" and "bar" in classes and self.entry:
            self.entry["bar"] = {k: float(attrs[k]) for k in ("x", "y", "width", "height")}
        if tag == "title" and self.entry is not None:
            self.texts.append(["title", attrs, ""])
        elif tag == "text" and "value" in classes and self.chart is not None:
            self.texts.append(["value", attrs, ""])
        elif "figure" in classes:
            owner = next((i for i in reversed(self.ids[:-1]) if i), None)
            self.texts.append(["figure:%s" % owner, attrs, ""])
        else:
            self.texts.append(None)

    def handle_endtag(self, tag):
        if self.ids:
            self.ids.pop()
        done = self.texts.pop() if self.texts else None
        if done:
            kind, attrs, text = done
            if kind == "title":
                self.entry["title"] = text
            elif kind == "value" and self.entry is not None:
                self.entry["value"] = text
                self.entry["value_x"] = float(attrs["x"])
            elif kind == "value":
                self.chart["values"].append(text)
            elif kind.startswith("figure:"):
                self.figures[kind[len("figure:"):]] = text
        if tag == "g":
            self.entry = None
        elif tag == "svg":
            self.chart = None

    def handle_data(self, data):
        for item in reversed(self.texts):
            if item:
                item[2] += data
                break


def near(got, want):
    return abs(got - want) <= TOLERANCE


def check_bars(name, chart, expected, total):
    """`expected`: [(label, count)] in drawing order."""
    if not check(chart is not None, "%s: chart missing" % name):
        return
    entries = chart["entries"]
    got = [(e["title"], e["value"]) for e in entries]
    want = [(as_shown(label), "%d (%s)" % (count, percent(count, total)))
            for label, count in expected]
    check(got == want, "%s: bars %r, expected %r" % (name, got[:8], want[:8]))
    greatest = max([count for _, count in expected] + [0])
    for (label, count), entry in zip(expected, entries):
        bar = entry["bar"]
        width = BAR_FULL * count / greatest if greatest else 0.0
        check(bar is not None and near(bar["width"], width) and near(bar["x"], BAR_LEFT) and
              near(entry["value_x"], BAR_LEFT + width + 6),
              "%s: bar of %r is %r with its value at %r, expected width %.2f" %
              (name, label, bar, entry.get("value_x"), width))


def console_block(report, heading):
    lines = report.split("\n")
    start = next((i for i, line in enumerate(lines) if heading in line), None)
    if start is None:
        return []
    block = []
    for line in lines[start + 1:]:
        if not line:
            break
        block.append(line)
    return block


def day(text):
    return datetime.date.fromisoformat(text)


def check_timeline(chart, rows):
    dated = [day(row[8][:10]) for row in rows
             if re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", row[8])
             and row[8] != "0001-01-01 00:00:00"]
    if not rows:
        check(chart is None or not chart["entries"], "a timeline without devices")
        return
    if not check(chart is not None and chart["entries"], "timeline missing"):
        return
    entries = chart["entries"]
    counts = []
    for i, entry in enumerate(entries):
        found = re.fullmatch(r"(\d{4}-\d\d-\d\d)(?: to (\d{4}-\d\d-\d\d))?: (\d+) devices",
                             entry["title"])
        if not check(found, "timeline column %d titled %r" % (i, entry["title"])):
            return
        first = day(found.group(1))
        last = day(found.group(2)) if found.group(2) else first
        count = int(found.group(3))
        recounted = sum(1 for d in dated if first <= d <= last)
        check(count == recounted, "timeline column %s says %d devices, the CSV dates %d there" %
              (found.group(1), count, recounted))
        counts.append(count)
    check(sum(counts) == len(dated),
          "timeline counts %d devices, the CSV dates %d" % (sum(counts), len(dated)))
    greatest = max(counts)
    check(chart["values"] == ["Highest: %d devices" % greatest],
          "timeline value texts %r, the greatest column %d" % (chart["values"], greatest))
    slot = (COLUMN_RIGHT - COLUMN_LEFT) / len(entries)
    gap = 1.0 if slot > 4 else 0.0
    for i, (count, entry) in enumerate(zip(counts, entries)):
        bar = entry["bar"]
        height = COLUMN_FULL * count / greatest if greatest else 0.0
        want = {"x": COLUMN_LEFT + i * slot, "y": COLUMN_TOP + COLUMN_FULL - height,
                "width": slot - gap, "height": height}
        check(bar is not None and all(near(bar[k], want[k]) for k in want),
              "timeline column %d (%d devices) is %r, expected %r" % (i, count, bar, want))


def check_run(binary, source, database, older, folder):
    page = os.path.join(folder, "report.html")
    export = os.path.join(folder, "devices.csv")
    command = [binary, "--html", page] + (["--compare", os.path.join(source, older)]
                                          if older else [])
    run = subprocess.run(command + [os.path.join(source, database), export],
                         capture_output=True, check=False)
    if not check(run.returncode == 0, "%s: status %d: %r" % (database, run.returncode,
                                                               run.stderr)):
        return
    report = run.stdout.decode("utf-8", "replace")
    with open(export, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))[1:]
    rows = [[field.replace("\0", "\ufffd") for field in row] for row in rows]
    parser = Charts()
    with open(page, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    charts = parser.charts
    before = len(failures)

    total = len(rows)
    check(parser.figures.get("total-devices") == str(total),
          "summary total %r, the CSV has %d rows" % (parser.figures.get("total-devices"), total))
    vendors = collections.Counter(row[2] if row[2] not in ("", "unknown") else "unknown"
                                  for row in rows)
    types = collections.Counter(row[3] or "unknown" for row in rows)
    subnets = collections.Counter(subnet_key(row[0]) for row in rows)
    confidence = collections.Counter(confidence_label(row[11]) for row in rows)
    check_bars("chart-vendors", charts.get("chart-vendors"), ranked(vendors), total)
    check_bars("chart-device-types", charts.get("chart-device-types"), ranked(types), total)
    check_bars("chart-subnets", charts.get("chart-subnets"), ranked(subnets), total)
    check_bars("chart-confidence", charts.get("chart-confidence"),
               [(label, confidence[label]) for label in
                ("High (80-100%)", "Medium (50-79%)", "Low (0-49%)")] if total else [], total)
    if total:
        analysis = "\n".join(console_block(report, "SCAN PERFORMANCE"))
        infrastructure = [(name, int(re.search(name + r": (\d+) devices", analysis).group(1)))
                          for name in INFRASTRUCTURE]
        check_bars("chart-infrastructure", charts.get("chart-infrastructure"), infrastructure,
                   total)
    else:
        check("chart-infrastructure" not in charts, "an analysis chart without devices")
    check_timeline(charts.get("chart-timeline"), rows)
    if older:
        counts = re.search(r"New: (\d+), Gone: (\d+), Changed: (\d+), Unchanged: (\d+)", report)
        shown = [parser.figures.get("changes-" + name)
                 for name in ("new", "gone", "changed", "unchanged")]
        check(counts and shown == list(counts.groups()),
              "changes block shows %s, the console %s" % (shown, counts and counts.groups()))
    for i in range(before, len(failures)):
        failures[i] = "%s: %s" % (database, failures[i])
    print("%s: %d devices, %d charts read" % (database, total, len(charts)))


def main():
    binary, source = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        for database, older in RUNS:
            check_run(binary, source, database, older, folder)
    if failures:
        sys.exit("\n".join(failures))
    print("all checks passed")


if __name__ == "__main__":
    main()
