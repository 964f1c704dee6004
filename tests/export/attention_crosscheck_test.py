#!/usr/bin/env python3
"""The attention list in all three outputs of one run, against each other.

1. The before/after fixture pair (one of every kind): a run with --attention,
   --compare, --json and --html. Every JSON document is valid against the
   schema; the JSON's lists are the expected ones, the HTML page lists the
   same devices in the same order, and the console block lists the first ten
   of each with "... and N more" for the rest.
2. A database of 30 stale devices of unknown vendor: the JSON lists all 30,
   the console the first ten and "... and 20 more", the page the first
   twenty and a line of 10 more that names where the full list is.
3. The example: the attention section is the page's first section, right
   after the header.
4. A generated database of 100,000 devices: the number of address collisions
   equals the number of merged records (unnamed records plus distinct trimmed
   system names, counted here from the file) minus the number of devices; the
   page's lists are the JSON's first twenty of each kind, with the rest
   counted.
5. The README's five queries, each run as written on the example.

usage: attention_crosscheck_test.py SCAN_REPORT_BINARY SOURCE_DIR [DATABASE_100K]
(DATABASE_100K: bench/generate_db.py's database of 100,000 devices, generated
here when not given)
"""
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile

from json_schema_check import schema_errors

KINDS = [  # (JSON key, console label)
    ("address_collisions", "Address collisions"),
    ("stale", "Stale"),
    ("unknown_vendor", "Unknown vendor"),
    ("new", "New"),
    ("gone", "Gone"),
    ("silent", "Silent"),
    ("no_longer_hidden", "No longer hidden"),
]
SHOWN = 10  # devices of each kind in the console block
ON_PAGE = 20  # and on the HTML page


def run(binary, args, **kw):
    return subprocess.run([binary] + args, capture_output=True, check=False, **kw)


def document(data, failures, label):
    doc = json.loads(data)
    for error in schema_errors(doc):
        failures.append("%s: schema: %s" % (label, error))
    return doc


def json_lists(doc):
    lists = {}
    for key, _ in KINDS:
        entries = doc["attention"][key]
        if entries is None:
            continue
        lists[key] = [e["hidden"]["primary_ip"] if key == "address_collisions" else e["primary_ip"]
                      for e in entries]
    return lists


class AttentionPage(html.parser.HTMLParser):
    """The data-ip of every list item under each <details id="attention-KEY">,
    its data-count, the data-more of its "more" line and that line's text, and
    the ids of the page's sections in order."""

    def __init__(self):
        super().__init__()
        self.lists = {}
        self.counts = {}
        self.more = {}
        self.more_text = {}
        self.sections = []
        self.current = None
        self.in_more = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "section":
            self.sections.append(attrs.get("id"))
        if tag == "details" and (attrs.get("id") or "").startswith("attention-"):
            self.current = attrs["id"][len("attention-"):]
            self.lists[self.current] = []
            self.counts[self.current] = int(attrs["data-count"])
        if tag == "li" and self.current is not None:
            self.lists[self.current].append(attrs.get("data-ip"))
        if tag == "p" and self.current is not None and "more" in (attrs.get("class") or "").split():
            self.more[self.current] = int(attrs["data-more"])
            self.more_text[self.current] = ""
            self.in_more = True

    def handle_data(self, data):
        if self.in_more:
            self.more_text[self.current] += data

    def handle_endtag(self, tag):
        if tag == "details":
            self.current = None
        if tag == "p":
            self.in_more = False


def page_of(path, attention_only=False):
    """The page read by AttentionPage; with `attention_only`, only up to the end of
    its attention section, which opens the page (the 20 MB of a large page take
    seconds to parse)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if attention_only:
        end = text.find("</section>")
        text = text[:end + len("</section>")] if end >= 0 else text
    page = AttentionPage()
    page.feed(text)
    return page


def check_page_lists(page, lists, failures, label):
    """The page lists each kind's first ON_PAGE devices of the JSON list, in its
    order; its count is the list's length, and a "more" line, present only
    when some are left out, counts the rest and says where they are."""
    nonempty = {key: ips for key, ips in lists.items() if ips}
    if set(page.lists) != set(nonempty):
        failures.append("%s: the page lists the kinds %r, the JSON %r"
                        % (label, sorted(page.lists), sorted(nonempty)))
    for key, ips in nonempty.items():
        rest = len(ips) - ON_PAGE
        if page.lists.get(key) != ips[:ON_PAGE] or page.counts.get(key) != len(ips):
            failures.append("%s: page %s lists %d (%r...) and counts %r; JSON %d (%r...)" % (
                label, key, len(page.lists.get(key) or []), (page.lists.get(key) or [])[:3],
                page.counts.get(key), len(ips), ips[:3]))
        if rest > 0:
            want = ("%d more, not listed here: the JSON export (--json) lists every one under "
                    "attention.%s." % (rest, key))
            if page.more.get(key) != rest or page.more_text.get(key) != want:
                failures.append("%s: page %s more line %r (%r), expected %r"
                                % (label, key, page.more.get(key), page.more_text.get(key), want))
        elif key in page.more:
            failures.append("%s: page %s has a more line for a short list" % (label, key))


def console_lists(console):
    """The device addresses under each heading of the console block, and the
    "... and N more" counts."""
    start = console.index("🚩 NEEDS ATTENTION\n")
    block = console[start:console.index("\n\n", start)].split("\n")
    labels = dict((label, key) for key, label in KINDS)
    lists, more, current = {}, {}, None
    for line in block[1:]:
        heading = re.match(r"^   ([A-Za-z ]+?)( \(not seen for more than \d+ days\))?:$", line)
        if heading and heading.group(1) in labels:
            current = labels[heading.group(1)]
            lists[current] = []
        elif line.startswith("     ... and "):
            more[current] = int(line.split()[2])
        elif line.startswith("     ") and current:
            lists[current].append(line.split()[0])
    counts = dict((labels[m.group(1)], int(m.group(2)))
                  for m in re.finditer(r"([A-Za-z ]+?): (\d+)(?:, |$)", block[2].strip()))
    return lists, more, counts


def check_three_outputs(binary, source, folder, failures):
    fixtures = os.path.join(source, "tests", "report", "fixtures")
    before = os.path.join(fixtures, "attention_before.json")
    after = os.path.join(fixtures, "attention_after.json")
    out_json, out_html = os.path.join(folder, "a.json"), os.path.join(folder, "a.html")
    r = run(binary, ["--attention", "--compare", before, "--json", out_json, "--html", out_html, after])
    if r.returncode != 0:
        failures.append("pair: status %d %r" % (r.returncode, r.stderr))
        return
    with open(out_json, "rb") as f:
        doc = document(f.read(), failures, "pair")
    lists = json_lists(doc)
    expected = {
        "address_collisions": ["10.0.0.20"],
        "stale": ["10.0.0.10", "10.0.0.40"],
        "unknown_vendor": ["10.0.0.30"],
        "new": ["10.0.0.30"],
        "gone": ["10.0.0.3"],
        "silent": ["10.0.0.10", "10.0.0.2", "10.0.0.40"],
        "no_longer_hidden": ["10.0.0.9"],
    }
    if lists != expected:
        failures.append("pair: JSON lists %r, expected %r" % (lists, expected))
    collision = doc["attention"]["address_collisions"][0]
    if (collision["hidden"]["system_name"], collision["kept"]["system_name"]) != ("laptop-1", "guest-phone"):
        failures.append("pair: collision %r" % collision)
    # Per-device facts agree with the lists.
    stale = [d["primary_ip"] for d in doc["devices"] if d["stale"]]
    unknown = [d["primary_ip"] for d in doc["devices"] if not d["vendor_known"]]
    if stale != lists["stale"] or unknown != lists["unknown_vendor"]:
        failures.append("pair: device facts %r %r disagree with the lists" % (stale, unknown))
    check_page_lists(page_of(out_html), lists, failures, "pair")
    shown, more, counts = console_lists(r.stdout.decode("utf-8"))
    if counts != {k: len(v) for k, v in lists.items()}:
        failures.append("pair: console counts %r, JSON %r" % (counts, lists))
    for key, ips in lists.items():
        if shown.get(key, []) != ips[:SHOWN] or more.get(key, 0) != max(0, len(ips) - SHOWN):
            failures.append("pair: console %s %r (+%r), JSON %r" % (key, shown.get(key), more.get(key), ips))


def check_capped_lists(binary, folder, failures):
    """Thirty stale devices of unknown vendor: the JSON lists all thirty, the
    console ten and "20 more", the page twenty and "10 more"."""
    db = {"last_updated": "2024-06-01T00:00:00Z", "devices": {
        "d%d" % i: {"primary_ip": "10.0.0.%d" % (10 + i), "last_seen": "2024-01-01T00:00:00Z"}
        for i in range(30)}}
    path = os.path.join(folder, "thirty.json")
    with open(path, "w") as f:
        json.dump(db, f)
    out_html = os.path.join(folder, "thirty.html")
    r = run(binary, ["--attention", "--html", out_html, "--json", os.path.join(folder, "t.json"), path])
    with open(os.path.join(folder, "t.json"), "rb") as f:
        lists = json_lists(document(f.read(), failures, "thirty"))
    shown, more, _ = console_lists(r.stdout.decode("utf-8"))
    for key in ("stale", "unknown_vendor"):
        if len(lists[key]) != 30:
            failures.append("thirty: JSON %s lists %d" % (key, len(lists[key])))
        if shown.get(key) != lists[key][:10] or more.get(key) != 20:
            failures.append("thirty: console %s %r +%r" % (key, shown.get(key), more.get(key)))
    page = page_of(out_html)
    check_page_lists(page, lists, failures, "thirty")
    if page.more.get("stale") != 10:
        failures.append("thirty: the page's stale list says %r more" % page.more.get("stale"))


def check_section_first(binary, source, folder, failures):
    out_html = os.path.join(folder, "example.html")
    r = run(binary, ["--html", out_html, os.path.join(source, "examples", "scanner_devices.json")])
    with open(out_html, encoding="utf-8") as f:
        text = f.read()
    page = AttentionPage()
    page.feed(text)
    if r.returncode != 0 or not page.sections or page.sections[0] != "attention":
        failures.append("example: sections %r" % page.sections[:3])
    if not re.search(r"</header>\s*<main>\s*<section id=\"attention\">", text):
        failures.append("example: the attention section does not follow the header")


def trimmed(name):
    return (name or "").strip(" \t\n\v\f\r\u0085\u00a0")


def check_collision_count(binary, source, folder, failures, path=None):
    if path is None:
        path = os.path.join(folder, "100k.json")
        subprocess.run([sys.executable, os.path.join(source, "bench", "generate_db.py"), "100000", path],
                       check=True, stdout=subprocess.DEVNULL)
    with open(path, encoding="utf-8") as f:
        records = list(json.load(f)["devices"].values())
    names = set()
    unnamed = 0
    for record in records:
        name = trimmed(record.get("sys_name"))
        if name:
            names.add(name)
        else:
            unnamed += 1
    merged = unnamed + len(names)
    out_html = os.path.join(folder, "100k.html")
    r = run(binary, ["--html", out_html, "--json", os.path.join(folder, "100k-out.json"), path])
    if r.returncode != 0:
        failures.append("100k: status %d %r" % (r.returncode, r.stderr))
        return
    with open(os.path.join(folder, "100k-out.json"), "rb") as f:
        doc = document(f.read(), failures, "100k")
    check_page_lists(page_of(out_html, attention_only=True), json_lists(doc), failures, "100k")
    collisions = len(doc["attention"]["address_collisions"])
    devices = len(doc["devices"])
    if collisions != merged - devices or collisions == 0:
        failures.append("100k: %d collisions, %d merged records, %d devices" % (collisions, merged, devices))
    print("100,000 records: %d merged records, %d devices, %d address collisions" %
          (merged, devices, collisions))


def check_readme_queries(binary, source, failures):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    block = readme[readme.index("<!-- attention-queries"):]
    block = block[block.index("```\n") + 4:]
    block = block[:block.index("```\n")]
    commands = [line for line in block.split("\n") if line.startswith("scan-report ")]
    if len(commands) != 5:
        failures.append("README: %d queries, expected 5" % len(commands))
        return
    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(binary)) + os.pathsep + os.environ["PATH"])
    outputs = []
    for command in commands:
        r = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=os.path.join(source, "examples"),
                           env=env, capture_output=True, check=False)
        if r.returncode != 0:
            failures.append("README: %r: status %d %r" % (command, r.returncode, r.stderr))
        outputs.append(r.stdout.decode("utf-8").split())
    example = json.loads(run(binary, ["--json", "-", os.path.join(source, "examples", "scanner_devices.json")]).stdout)
    devices = example["devices"]
    subnets = {}
    for d in devices:
        subnets[d["subnet"]] = subnets.get(d["subnet"], 0) + 1
    expected = [
        [d["primary_ip"] for d in devices if d["vendor"] in ("", "unknown")],
        [d["primary_ip"] for d in devices if not d["snmp_enabled"]],
        " ".join("%s %d" % (k, v) for k, v in sorted(subnets.items())).split(),
        ["10.20.0.250"],  # last seen 2024-05-02, 32 days before the last update
        ["192.168.50.26"],  # ws-eng-03, new in week 2
    ]
    for command, got, want in zip(commands, outputs, expected):
        if got != want or not got:
            failures.append("README: %r gives %r, expected %r" % (command, got, want))


def main():
    binary, source = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        check_three_outputs(binary, source, folder, failures)
        check_capped_lists(binary, folder, failures)
        check_section_first(binary, source, folder, failures)
        check_readme_queries(binary, source, failures)
        check_collision_count(binary, source, folder, failures, sys.argv[3] if len(sys.argv) > 3 else None)
    if failures:
        sys.exit("\n".join(failures))
    print("attention lists agree in the JSON, the HTML page and the console")


if __name__ == "__main__":
    main()
