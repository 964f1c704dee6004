#!/usr/bin/python3
"""Opens the HTML reports of several databases in turn in one headless Chromium
(driven by Selenium) and checks each against the console report and the CSV of
the same run: no console errors and no network requests, every chart present
with bars that match the counts, one table row per merged device across pages,
sorting, filtering, the layout at two widths and in print, the table without
scripts, and that nothing from hostile texts runs. Beside the browser, one run
of the Nu HTML checker validates the pages' markup.

The pages (PAGES): the example; the empty database; a hostile database compared
with the example, both under hostile file names (the page's changes block must
show the console's counts); and a generated database of 100,000 devices, which
gets every browser check but, being 20 MB, not the markup checker. The checker
reads instead the page of a generated database of 2,000 devices compared with a
changed copy of itself and the page of the attention fixtures (every kind of
attention list): the test asserts that these hold every element the large page
has and every branch of the writer's markup (the lists' and charts' "more" lines,
every chart, the comparison's tables), so no markup goes unchecked.

Every failure names its page; a check that stops on an exception (a timeout)
names the page and the step, and the other pages are still checked.

usage: html_browser_test.py SCAN_REPORT_BINARY SOURCE_DIR [--large-database DB] [PAGE...]
(DB: bench/generate_db.py's database of 100,000 devices, generated here when not
given; PAGE: the names of the pages to open, all by default)
"""
import base64
import collections
import copy
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from page_expectations import as_shown, confidence_label, percent, ranked, subnet_key

CHROMIUM_FLAGS = ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--window-size=1366,900")
PAGE_SIZE = 100
CHART_ENTRIES = 20
COLUMNS = ["Primary_IP", "All_IPs", "Vendor", "Device_Type", "Model", "Serial_Number",
           "System_Name", "System_Description", "First_Seen", "Last_Seen", "Scan_Count",
           "Confidence_Score", "Detection_Method", "SNMP_Enabled", "MAC_Addresses",
           "Interface_Count"]
VNU_JAR = os.environ.get("VNU_JAR") or subprocess.run(
    ["npm", "root", "-g"], capture_output=True, text=True, check=False).stdout.strip() + \
    "/vnu-jar/build/dist/vnu.jar"


def column_kinds():
    """How the page sorts each CSV column, from the program's one column table
    (its rows are {"Csv_Name", "json_key", ColumnKind::kKind}, one a line)."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "model",
                          "device_columns.h")
    with open(header, encoding="utf-8") as table:
        rows = re.findall(r'^\s*\{"\w+", "\w+", ColumnKind::k(\w+)\},$', table.read(), re.M)
    if len(rows) != 16:
        sys.exit(f"expected 16 rows in {header}, found {len(rows)}")
    return [kind.lower() for kind in rows]


# How the page sorts each CSV column (the page's th data-kind attributes say the same).
KINDS = column_kinds()
INFRASTRUCTURE = ["Network Infrastructure", "End User Equipment", "Management Systems"]
# The drawn length of the greatest count, in the chart's viewBox units: a bar's
# width, a timeline column's height.
BAR_FULL, COLUMN_FULL = 400.0, 160.0

failures = []
current_page = "setup"  # the page being checked, which every failure names


def check(condition, message):
    if not condition:
        failures.append("%s: %s" % (current_page, message))
    return condition


def start_browser(folder):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(dir=folder))
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    # Paging through 100,000 rows in one script takes minutes on a loaded
    # machine; the default 30 s would fail a correct page.
    driver.set_script_timeout(600)
    return driver


class Stop(Exception):
    """A page whose checks cannot go on; the message says why."""


def run_tool(binary, database, folder, compare=None):
    """The page, the CSV and the console report of one run, in `folder`."""
    page = os.path.join(folder, "report.html")
    export = os.path.join(folder, "devices.csv")
    command = [binary, "--html", page] + (["--compare", compare] if compare else [])
    run = subprocess.run(command + [database, export], capture_output=True, check=False)
    if run.returncode != 0:
        raise Stop("scan-report failed with status %d: %s" % (run.returncode, run.stderr))
    return page, export, run.stdout.decode("utf-8", "replace")


def known(text):
    return text if text not in ("", "unknown") else "unknown"


def chart_entries(driver, chart_id):
    """[label, value text, bar width] of each entry, in drawing order; None when absent."""
    return driver.execute_script("""
        var svg = document.getElementById(arguments[0]);
        if (!svg) return null;
        return Array.from(svg.querySelectorAll('g.entry')).map(function (g) {
          var value = g.querySelector('text.value');
          return [g.querySelector('title').textContent, value ? value.textContent : '',
                  Number(g.querySelector('rect.bar').getAttribute(
                      svg.classList.contains('columns') ? 'height' : 'width'))];
        });""", chart_id)


def check_bar_chart(driver, chart_id, expected, total):
    """`expected`: [(label, count)] in the order the chart must draw them. The chart
    draws the first CHART_ENTRIES, then one "N more" line; every entry is in the
    full table under it."""
    entries = chart_entries(driver, chart_id)
    if not check(entries is not None, "%s: chart missing" % chart_id):
        return
    expected, left_out = expected[:CHART_ENTRIES], expected[CHART_ENTRIES:]
    more = driver.execute_script("""
        var g = document.querySelector('#' + arguments[0] + ' g.more');
        return g ? Array.from(g.querySelectorAll('text')).map(function (t) {
          return t.textContent; }) : null;""", chart_id)
    full = driver.execute_script("""
        var table = document.getElementById(arguments[0] + '-all');
        return table ? Array.from(table.tBodies[0].rows).map(function (tr) {
          return [tr.cells[0].textContent, Number(tr.cells[1].textContent)]; }) : null;""",
                                 chart_id)
    if left_out:
        want_more = ["%d more" % len(left_out),
                     "%d (%s)" % (sum(n for _, n in left_out),
                                  percent(sum(n for _, n in left_out), total))]
        check(more == want_more, "%s: more line %r, expected %r" % (chart_id, more, want_more))
        check(full == [[as_shown(label), n] for label, n in expected + left_out],
              "%s: the full table differs from the ranking" % chart_id)
    else:
        check(more is None and full is None, "%s: a more line or table for a short list"
              % chart_id)
    got = [(label, value) for label, value, _ in entries]
    want = [(as_shown(label), "%d (%s)" % (count, percent(count, total)))
            for label, count in expected]
    check(got == want, "%s: bars %r, expected %r" % (chart_id, got[:12], want[:12]))
    # In the chart's own units: the greatest count is BAR_FULL wide.
    greatest = max([count for _, count in expected] + [1])
    for (label, count), (_, _, width) in zip(expected, entries):
        check(abs(width - BAR_FULL * count / greatest) < 0.006,
              "%s: bar of %r is %.2f wide, expected %.2f" %
              (chart_id, label, width, BAR_FULL * count / greatest))


def console_lines(report, heading):
    """The lines of one console block, from its heading to the next empty line."""
    lines = report.split("\n")
    start = next(i for i, line in enumerate(lines) if heading in line)
    block = []
    for line in lines[start + 1:]:
        if not line:
            break
        block.append(line)
    return block


def check_charts(driver, rows, report):
    total = len(rows)
    vendors = collections.Counter(known(row[2]) for row in rows)
    types = collections.Counter(row[3] or "unknown" for row in rows)
    subnets = collections.Counter(subnet_key(row[0]) for row in rows)
    check_bar_chart(driver, "chart-vendors", ranked(vendors), total)
    check_bar_chart(driver, "chart-device-types", ranked(types), total)
    check_bar_chart(driver, "chart-subnets", ranked(subnets), total)
    confidence = collections.Counter(confidence_label(row[11]) for row in rows)
    check_bar_chart(driver, "chart-confidence",
                    [(label, confidence[label]) for label in
                     ("High (80-100%)", "Medium (50-79%)", "Low (0-49%)")] if total else [],
                    total)
    # The console report prints the first ten vendors: the chart starts with them.
    if total:
        # A name with a line break spans console lines: those are left out.
        console = [m.groups() for m in
                   (re.match(r"   (.*?) *: +(\d+) devices \((.*)\)$", line)
                    for line in console_lines(report, "VENDOR BREAKDOWN")) if m]
        drawn = [(label, value) for label, value, _ in chart_entries(driver, "chart-vendors")]
        drawn = [entry for entry in drawn[:10] if not re.search("[\u240a\u240d]", entry[0])]
        check([(as_shown(name), "%s (%s)" % (count, share)) for name, count, share in console] ==
              drawn[:len(console)], "vendor chart differs from the console: %r" % console)
        analysis = "\n".join(console_lines(report, "SCAN PERFORMANCE"))
        infrastructure = [(name, int(re.search(name + r": (\d+) devices", analysis).group(1)))
                          for name in INFRASTRUCTURE]
        check_bar_chart(driver, "chart-infrastructure", infrastructure, total)
    else:
        check(chart_entries(driver, "chart-infrastructure") is None,
              "an analysis chart without devices")
    # Timeline: every device with a readable first-seen time in one column.
    dated = [row[8][:10] for row in rows
             if re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", row[8])
             and row[8] != "0001-01-01 00:00:00"]
    columns = chart_entries(driver, "chart-timeline")
    if total == 0:
        check(columns is None, "a timeline without devices")
        return
    if not check(columns is not None, "timeline missing"):
        return
    counts = [int(re.search(r": (\d+) devices$", label).group(1)) for label, _, _ in columns]
    check(sum(counts) == len(dated), "timeline counts %d devices, the CSV dates %d" %
          (sum(counts), len(dated)))
    greatest = max(counts + [1])
    for (label, _, height), count in zip(columns, counts):
        check(abs(height - COLUMN_FULL * count / greatest) < 0.006,
              "timeline column %r is %.2f high, expected %.2f" %
              (label, height, COLUMN_FULL * count / greatest))
    if columns and " to " not in columns[0][0]:  # a column per day
        per_day = {label.split(":")[0]: count for (label, _, _), count in zip(columns, counts)}
        check({day: n for day, n in per_day.items() if n} == dict(collections.Counter(dated)),
              "timeline per day differs from the CSV")


def check_changes(driver, report):
    """The changes block's four counts are the console's, from the same run."""
    counts = re.search(r"New: (\d+), Gone: (\d+), Changed: (\d+), Unchanged: (\d+)", report)
    if not check(counts, "no changes line in the console report"):
        return
    shown = [driver.find_element(By.CSS_SELECTOR, "#changes-%s .figure" % name).text
             for name in ("new", "gone", "changed", "unchanged")]
    check(shown == list(counts.groups()),
          "changes block shows %s, the console %s" % (shown, list(counts.groups())))


def check_no_errors_or_requests(driver, page):
    for entry in driver.get_log("browser"):
        check(entry["level"] not in ("SEVERE", "WARNING"), "console: %s" % entry["message"])
    page_url = "file://" + page
    for entry in driver.get_log("performance"):
        message = entry["message"]
        if '"Network.requestWillBeSent"' in message:
            url = re.search(r'"url":"([^"]*)"', message)
            check(url is not None and url.group(1) == page_url,
                  "request: %s" % (url.group(1) if url else message[:200]))
    resources = driver.execute_script("return performance.getEntriesByType('resource').length")
    check(resources == 0, "%d resources loaded" % resources)


def table_rows(driver):
    return driver.execute_script("""
        return Array.from(document.querySelectorAll('#device-table tbody tr')).map(
            function (tr) { return Array.from(tr.cells).map(function (td) {
              return td.textContent; }); });""")


def all_pages(driver, first_column_only, size=PAGE_SIZE):
    """Every row shown, page after page of `size` rows (clicking Next in the page
    itself); then back to pages of PAGE_SIZE."""
    return driver.execute_script("""
        var next = document.getElementById('page-next'), rows = [], firstOnly = arguments[0];
        var sizes = document.getElementById('page-size');
        function pagesOf(size) {
          sizes.value = String(size);
          sizes.dispatchEvent(new Event('change'));
        }
        pagesOf(arguments[1]);
        document.getElementById('page-first').click();
        while (true) {
          document.querySelectorAll('#device-table tbody tr').forEach(function (tr) {
            rows.push(firstOnly ? tr.cells[0].textContent :
                      Array.from(tr.cells).map(function (td) { return td.textContent; }));
          });
          if (next.disabled) {
            pagesOf(%d);
            return rows;
          }
          next.click();
        }""" % PAGE_SIZE, first_column_only, size)


def status_text(driver):
    return driver.find_element(By.ID, "table-status").text


def sort_key(kind, text):
    if kind == "number":
        return (0, int(text)) if re.fullmatch(r"-?\d+", text) else (1, text.encode("utf-8"))
    if kind == "address":
        parts = re.fullmatch(r"(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})", text.split(";")[0])
        if parts and all(int(p) <= 255 for p in parts.groups()):
            value = 0
            for p in parts.groups():
                value = value * 256 + int(p)
            return (0, value)
        return (1, text.encode("utf-8"))
    return (0, text.encode("utf-8"))


def click_header(driver, column):
    before = driver.find_element(By.ID, "device-table").get_attribute("data-sorted")
    button = driver.find_elements(By.CSS_SELECTOR, "#device-table thead th button")[column]
    # Centred, as a reader would scroll to it: at the left edge the sticky first
    # column would cover it.
    driver.execute_script("arguments[0].scrollIntoView({block: 'center', inline: 'center'})",
                          button)
    button.click()
    WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.ID, "device-table").get_attribute("data-sorted") != before,
        "a click on the header of %s did not sort the table within 60 s" % COLUMNS[column])


def check_sorting(driver, rows):
    # Ties keep the map's order, which is the CSV's; a second click reverses.
    for column, name in ((10, "Scan_Count"), (0, "Primary_IP"), (2, "Vendor"), (6, "System_Name")):
        for descending in (False, True):
            click_header(driver, column)
            want = sorted(rows, key=lambda row: sort_key(KINDS[column], row[column]),
                          reverse=descending)[:PAGE_SIZE]
            check(table_rows(driver) == want, "sorted by %s%s: first page differs" %
                  (name, " descending" if descending else ""))
            order = driver.find_elements(By.CSS_SELECTOR, "#device-table thead th")[column]
            check(order.get_attribute("aria-sort") == ("descending" if descending else "ascending"),
                  "aria-sort of %s" % name)


def check_filter(driver, rows, needle):
    box = driver.find_element(By.ID, "table-filter")
    box.clear()
    box.send_keys(needle)
    want = [row for row in rows if needle.lower() in "\0".join(row).lower()]
    expected = ("No rows" if not want else "Rows 1\u2013%d of %d" %
                (min(PAGE_SIZE, len(want)), len(want)))
    if len(want) != len(rows):
        expected += " (filtered from %d)" % len(rows)
    try:
        WebDriverWait(driver, 30).until(lambda d: status_text(d) == expected)
    except Exception:  # pylint: disable=broad-except
        check(False, "filter %r: status %r, expected %r" % (needle, status_text(driver), expected))
        return
    shown = all_pages(driver, first_column_only=False)
    check(sorted(shown) == sorted(want), "filter %r: rows differ" % needle)
    box.clear()
    box.send_keys(" ")  # an input event; then back to no filter
    box.clear()
    driver.execute_script(
        "document.getElementById('table-filter').dispatchEvent(new Event('input'))")
    WebDriverWait(driver, 30).until(lambda d: "filtered" not in status_text(d),
                                    "the table was still filtered 30 s after clearing the filter")


def start_html_checker(pages):
    """One run of the Nu HTML checker on every page of `pages` ({name: path}),
    beside the browser checks. The pages are small (none of 20 MB any more), so
    the JVM's quick compiler alone does: on the pages checked here it takes 5.0 s of
    CPU where the default two compilers take 7.8 s (measured three times each,
    interleaved, on the loaded two-core machine)."""
    return subprocess.Popen(["java", "-Xss16m", "-XX:TieredStopAtLevel=1", "-jar", VNU_JAR,
                             "--errors-only", "--format", "json"] + list(pages.values()),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def check_valid_html(checker, pages):
    """The Nu HTML checker finds no error in any page; each error is reported
    under the name of its page."""
    global current_page
    _, output = checker.communicate()  # its report goes to standard error
    current_page = "HTML checker"
    try:
        # The JVM may say something of its own first (JAVA_TOOL_OPTIONS).
        messages = json.loads(output[output.find('{"'):])["messages"]
    except (ValueError, KeyError, TypeError):
        check(False, "no report (status %d): %s" % (checker.returncode, output[:3000]))
        return
    names = {os.path.realpath(path): name for name, path in pages.items()}
    for message in messages[:50]:
        url = message.get("url", "")
        path = urllib.parse.unquote(url[len("file:"):]) if url.startswith("file:") else url
        current_page = names.get(os.path.realpath(path), "HTML checker")
        check(False, "the HTML checker rejects the page: line %s: %s: %s [%s]" % (
            message.get("lastLine"), message.get("type"), message.get("message"),
            message.get("extract", "")))
    current_page = "HTML checker"
    check(messages or checker.returncode == 0,
          "status %d without a message: %s" % (checker.returncode, output[:3000]))


# Every element of a page as the markup checker sees it: its name, its
# attributes' names, its id (digits as N) and its class.
START_TAG = re.compile(r"<([a-zA-Z][a-zA-Z0-9]*)((?:\s[^>]*)?)>")
ATTRIBUTE = re.compile(r'([^\s=/]+)(?:="([^"]*)")?')


def element_shapes(text):
    text = re.sub(r"<script>.*?</script>", "", text, flags=re.S)
    shapes = set()
    for tag in START_TAG.finditer(text):
        attributes = dict(ATTRIBUTE.findall(tag.group(2)))
        shapes.add((tag.group(1), tuple(sorted(attributes)),
                    re.sub(r"\d+", "N", attributes.get("id", "")), attributes.get("class", "")))
    return shapes


def attention_lists(text):
    """{kind: whether its list has a "more" line} of the page's attention section."""
    return {kind: 'class="more"' in body for kind, body in re.findall(
        r'<details id="attention-(\w+)" data-count="\d+">(.*?)</details>', text, re.S)}


def write_markup_pages(binary, source, folder):
    """The pages the markup checker reads in place of the large one: the
    attention fixtures' page (one device of every kind of list) and the page of
    a generated database of MARKUP_DEVICES devices compared with a copy of
    itself with devices taken away, added and changed, and an earlier update.
    {name: path}."""
    pages = {}
    fixtures = os.path.join(source, "tests", "report", "fixtures")
    pages["attention fixtures"], _, _ = run_tool(
        binary, os.path.join(fixtures, "attention_after.json"), make_folder(folder, "attention"),
        os.path.join(fixtures, "attention_before.json"))
    here = make_folder(folder, "markup")
    newer, older = os.path.join(here, "newer.json"), os.path.join(here, "older.json")
    generate(source, MARKUP_DEVICES, newer)
    with open(newer, encoding="utf-8") as f:
        database = json.load(f)
    devices = database["devices"]
    unnamed = [key for key, d in devices.items() if not d.get("sys_name")]
    named = collections.Counter(d.get("sys_name") for d in devices.values())
    alone = [key for key, d in devices.items() if named[d.get("sys_name")] == 1]
    old = copy.deepcopy(database)
    old["last_updated"] = "2024-05-20T00:00:00Z"
    for key in unnamed[:30]:  # new in the newer database
        del old["devices"][key]
    for key in alone[:30]:  # changed
        old["devices"][key]["serial_number"] = "OLD-" + key
        old["devices"][key]["vendor"] = "Older Vendor"
    for n in range(30):  # gone from it
        gone = copy.deepcopy(devices[alone[-1]])
        gone.update(id="gone-%d" % n, primary_ip="192.168.200.%d" % (n + 1),
                    all_ips=["192.168.200.%d" % (n + 1)], sys_name="gone-%d" % n)
        old["devices"]["gone-%d" % n] = gone
    with open(older, "w", encoding="utf-8") as f:
        json.dump(old, f)
    pages["%d devices compared" % MARKUP_DEVICES], _, _ = run_tool(binary, newer, here, older)
    return pages


def check_markup_coverage(pages, large_page):
    """What the markup checker reads holds every branch of the page's markup: the
    attention fixtures' page a list of every kind, the compared page every chart,
    the "more" lines of the lists and of a chart with the chart's full table, and
    the comparison's tables; and the two hold every element the large page has."""
    global current_page
    texts = {}
    for name, path in pages.items():
        with open(path, encoding="utf-8") as f:
            texts[name] = f.read()
    current_page = "attention fixtures"
    kinds = attention_lists(texts[current_page])
    check(sorted(kinds) == sorted(["address_collisions", "stale", "unknown_vendor", "new",
                                   "gone", "silent", "no_longer_hidden"]),
          "the checked page lists only %r" % sorted(kinds))
    current_page = "%d devices compared" % MARKUP_DEVICES
    text = texts[current_page]
    kinds = attention_lists(text)
    short = sorted(kind for kind in ("address_collisions", "stale", "unknown_vendor", "new",
                                     "gone", "silent") if not kinds.get(kind))
    check(not short, "the checked page has no \"more\" line in the attention lists %r" % short)
    for chart in ("vendors", "device-types", "subnets", "confidence", "timeline",
                  "infrastructure"):
        drawn = re.search(r'<svg class="chart \w+" id="chart-%s".*?</svg>' % chart, text, re.S)
        check(drawn and '<g class="entry">' in drawn.group(0),
              "the checked page has no drawn chart-%s" % chart)
    subnets = re.search(r'<svg class="chart \w+" id="chart-subnets".*?</svg>', text, re.S)
    check(subnets and '<g class="more">' in subnets.group(0) and 'id="chart-subnets-all"' in text,
          "the checked page has no chart with a \"more\" line and its full table")
    for part in ('<section id="changes">', '<section id="changed-devices">',
                 'id="changes-new-devices"', 'id="changes-gone-devices"',
                 'id="changes-changed-devices"', '<ul class="field-changes">',
                 '<section id="configuration">'):
        check(part in text, "the checked page lacks %s" % part)
    if large_page:
        current_page = "100k_devices"
        with open(large_page, encoding="utf-8") as f:
            large = element_shapes(f.read())
        covered = set().union(*(element_shapes(text) for text in texts.values()))
        missing = sorted(large - covered)
        check(not missing, "elements the pages of the markup checker lack: %r" % missing[:10])


def check_order_and_contents(driver, compare):
    """Header, attention, changes, summary, charts, then the device table; every link of the
    table of contents leads to a section; no heading needs an emoji font."""
    ids = driver.execute_script(
        "return Array.from(document.querySelectorAll('main > section')).map("
        "function (s) { return s.id; })")
    first = ["attention"] + (["changes"] if compare else []) + ["summary", "vendors", "device-types", "subnets",
                                                "confidence", "devices"]
    check(ids[:len(first)] == first, "sections in the order %r" % ids)
    broken = driver.execute_script("""
        return Array.from(document.querySelectorAll('nav.toc a')).filter(function (a) {
          return !document.getElementById(a.getAttribute('href').slice(1)); }).map(
          function (a) { return a.getAttribute('href'); });""")
    links = driver.execute_script("return document.querySelectorAll('nav.toc a').length")
    check(links >= 6 and not broken, "table of contents: %d links, broken %r" % (links, broken))
    headings = driver.execute_script(
        "return Array.from(document.querySelectorAll('h1, h2, h3')).map("
        "function (h) { return h.textContent; })")
    emoji = [h for h in headings if re.search("[\U0001F000-\U0001FFFF\u2600-\u27BF]", h)]
    check(not emoji, "headings with emoji: %r" % emoji)


def check_wide_layout(driver, rows, large):
    """At 1366x900: the device table starts within 6,000 px of the top; the first
    column stays in view when the table scrolls sideways and after a sort; page 500
    is one action away."""
    top = driver.execute_script(
        "return document.getElementById('devices').getBoundingClientRect().top + scrollY")
    print("%s: device table starts %d px from the top at 1366x900" % (current_page, top))
    check(top <= 6000, "the device table starts %d px from the top" % top)
    if not rows:
        return
    def first_cell_in_view():
        return driver.execute_script("""
            var wrap = document.querySelector('.devices-wrap');
            var cell = document.querySelector('#device-table tbody td');
            var w = wrap.getBoundingClientRect(), c = cell.getBoundingClientRect();
            return c.left >= w.left - 1 && c.right <= w.right + 1;""")
    driver.execute_script("document.querySelector('.devices-wrap').scrollLeft = 100000")
    check(first_cell_in_view(), "Primary_IP leaves the view when the table scrolls sideways")
    click_header(driver, 15)
    check(first_cell_in_view(), "Primary_IP leaves the view after a sort")
    click_header(driver, 0)
    click_header(driver, 0)  # back to address order, then reversed: the map's order again
    driver.execute_script("document.querySelector('.devices-wrap').scrollLeft = 0")
    if large:
        box = driver.find_element(By.ID, "page-number")
        driver.execute_script("arguments[0].value = '500'; "
                              "arguments[0].dispatchEvent(new Event('change'))", box)
        want = "Rows %d\u2013%d of %d" % (499 * PAGE_SIZE + 1, 500 * PAGE_SIZE, len(rows))
        check(status_text(driver) == want, "page 500: status %r, expected %r"
              % (status_text(driver), want))
        driver.find_element(By.ID, "page-first").click()


def check_phone_layout(driver):
    """At 390x844: no page-level horizontal scroll, no address broken inside, no cell
    painting over another, no bar label cut off."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
    try:
        wide = driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        check(wide <= 0, "at 390 px the page scrolls sideways by %d px" % wide)
        broken = driver.execute_script("""
            var broken = [];
            document.querySelectorAll('#device-table tbody tr').forEach(function (tr) {
              [0, 1, 14].forEach(function (c) {
                tr.cells[c].childNodes.forEach(function (node) {
                  if (node.nodeType !== 3 || node.textContent === '' ||
                      node.textContent === ';') return;
                  var range = document.createRange();
                  range.selectNodeContents(node);
                  var lines = new Set(Array.from(range.getClientRects()).map(
                      function (r) { return Math.round(r.top); }));
                  if (lines.size > 1) broken.push(node.textContent);
                });
              });
            });
            return broken.slice(0, 5);""")
        check(not broken, "at 390 px addresses break inside: %r" % broken)
        over = driver.execute_script("""
            return Array.from(document.querySelectorAll('#device-table td')).filter(
              function (td) { return td.scrollWidth > td.clientWidth + 1; }).length""")
        check(over == 0, "at 390 px %d cells paint over their neighbours" % over)
        cut = driver.execute_script("""
            var cut = [];
            document.querySelectorAll('svg.chart').forEach(function (svg) {
              var width = svg.viewBox.baseVal.width;
              svg.querySelectorAll('text').forEach(function (t) {
                var box = t.getBBox();
                if (box.x < -0.5 || box.x + box.width > width + 0.5) cut.push(t.textContent);
              });
            });
            return cut.slice(0, 5);""")
        check(not cut, "chart texts cut off: %r" % cut)
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_print(driver, folder, rows):
    """Printed on A4 and on Letter: the device table keeps all 16 columns, and no
    control is printed."""
    for paper, width, height in (("A4", 8.27, 11.69), ("Letter", 8.5, 11.0)):
        pdf = driver.execute_cdp_cmd("Page.printToPDF", {
            "paperWidth": width, "paperHeight": height, "preferCSSPageSize": True,
            "printBackground": False})
        path = os.path.join(folder, "report-%s.pdf" % paper)
        with open(path, "wb") as f:
            f.write(base64.b64decode(pdf["data"]))
        text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                              text=True, check=True).stdout
        if rows:
            missing = [name for name in COLUMNS if name not in text]
            check(not missing, "%s print lacks the columns %r" % (paper, missing))
        shown = [word for word in ("Download CSV", "Previous", "Rows per page") if word in text]
        check(not shown, "%s print shows the controls %r" % (paper, shown))


def check_without_scripts(driver, page, rows):
    """The page in the same browser with scripts off: the table is the noscript
    element's, and no device text became an element."""
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    try:
        driver.get("file://" + page)
        check(driver.execute_script(
            "return document.getElementById('device-table').getAttribute('data-state')") is None,
              "without scripts: the page script ran")
        shown = driver.execute_script("""
            return Array.from(document.querySelectorAll('noscript table tbody tr')).map(
                function (tr) { return Array.from(tr.cells).map(function (td) {
                  return td.textContent; }); });""")
        check(shown == rows, "without scripts: %d rows shown, the CSV has %d" %
              (len(shown or []), len(rows)))
        check(driver.execute_script("return document.querySelectorAll('img').length") == 0,
              "without scripts: an img element was parsed from device text")
    finally:
        driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


# (name, database, older database for --compare or None), relative to the
# source folder; no database for the generated one of LARGE_DEVICES devices.
PAGES = [
    ("example", "examples/scanner_devices.json", None),
    ("empty", "tests/report/fixtures/empty.json", None),
    ("hostile", "tests/export/testdata/hostile_db.json", "examples/scanner_devices.json"),
    ("100k_devices", None, None),
]
LARGE_DEVICES = 100000
MARKUP_DEVICES = 2000
step = "start"  # what the page's checks are doing, for a check that stops


def make_folder(folder, name):
    path = os.path.join(folder, name)
    os.mkdir(path)
    return path


def generate(source, devices, path):
    subprocess.run([sys.executable, os.path.join(source, "bench", "generate_db.py"), str(devices),
                    path], check=True)


def prepare_page(binary, folder, database, compare):
    """Runs the tool for one page: (page, CSV, console report, compared)."""
    if compare:
        # File names are hostile too: an escape sequence, a bell, a byte that is
        # not UTF-8 and a right-to-left override, in both databases' names.
        hostile_name = b"\x1b[31mdb\x07\xff\xe2\x80\xaeon.json"
        copies = []
        for source_file, name in ((database, b"new-" + hostile_name),
                                  (compare, b"old-" + hostile_name)):
            path = os.path.join(os.fsencode(folder), name)
            shutil.copyfile(source_file, path)
            copies.append(path)
        database, compare = copies
    return run_tool(binary, database, folder, compare) + (compare is not None,)


def check_page(driver, folder, prepared):
    global step
    page, export, report, compare = prepared
    step = "reading the CSV"
    with open(export, newline="", encoding="utf-8") as f:
        csv_rows = list(csv.reader(f, strict=True))[1:]
    # The table shows the CSV's values as the page shows any text.
    rows = [[as_shown(field) for field in row] for row in csv_rows]
    large = len(rows) > 5000
    page_size, csv_size = os.path.getsize(page), os.path.getsize(export)
    print("%s: %d devices; page %d bytes, CSV %d bytes (%.2fx)" % (
        current_page, len(rows), page_size, csv_size, page_size / max(csv_size, 1)))
    if large:
        # The page carries the table's source once, for the script and for
        # readers without scripts; the attention lists are cut at twenty.
        check(page_size <= 1.3 * csv_size, "the page is %.2fx the CSV's size, more than 1.3x"
              % (page_size / csv_size))
    step = "opening the page"
    driver.get("about:blank")
    # The start-up pages' and the page before's entries.
    driver.get_log("browser")
    driver.get_log("performance")
    started = time.monotonic()
    driver.get("file://" + page)
    WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.ID, "device-table").get_attribute("data-state"),
        "the table was not ready within 60 s of opening the page")
    if large:
        click_header(driver, 10)
        print("%s: table shown and sorted %.2f s after opening (%.0f ms by the page's clock)"
              % (current_page, time.monotonic() - started,
                 driver.execute_script("return performance.now()")))
        click_header(driver, 10)
        click_header(driver, 0)  # back to the map's order, by address
    check_no_errors_or_requests(driver, page)
    check(driver.execute_script("return window.__hostile") is None, "a hostile payload ran")
    if compare:
        # As the page shows any text: symbols for the controls, U+FFFD for
        # the byte that is not UTF-8, the override kept inside its isolate.
        shown_name = "\u241b[31mdb\u2407\ufffd\u202eon.json"
        check(driver.title == "Network scanner report: \u2068new-%s\u2069" % shown_name,
              "title %r" % driver.title)
        heading = driver.find_element(By.CSS_SELECTOR, "#changes h2").text
        check(heading == "Changes since old-" + shown_name, "heading %r" % heading)
    check(driver.execute_script("""return document.querySelectorAll('img').length +
        document.scripts.length - 1 + Array.from(document.querySelectorAll('*')).filter(
        function (e) { return Array.from(e.attributes).some(function (a) {
          return a.name.startsWith('on'); }); }).length""") == 0,
          "device text became markup")
    total = re.search(r"Total Devices: (\d+)", report)
    check(total and int(total.group(1)) == len(rows), "console total differs from CSV")
    check(driver.find_element(By.CSS_SELECTOR, "#total-devices .figure").text ==
          str(len(rows)), "summary total differs")
    step = "the charts"
    check_charts(driver, csv_rows, report)
    if compare:
        check_changes(driver, report)

    step = "paging through the table"
    expected_status = ("No rows" if not rows else "Rows 1\u2013%d of %d" %
                       (min(PAGE_SIZE, len(rows)), len(rows)))
    check(status_text(driver) == expected_status,
          "status %r, expected %r" % (status_text(driver), expected_status))
    if large:
        shown = all_pages(driver, first_column_only=True, size=500)
        check(sorted(shown) == sorted(row[0] for row in rows),
              "pages show %d rows, the CSV has %d" % (len(shown), len(rows)))
    else:
        check(all_pages(driver, first_column_only=False) == rows,
              "table rows differ from the CSV")
    if rows:
        step = "sorting"
        check_sorting(driver, rows)
        step = "filtering"
        needle = rows[len(rows) // 2][2][:6] or "10."
        check_filter(driver, rows, needle)
        check_filter(driver, rows, "no such text anywhere")
    check(driver.execute_script("return window.__hostile") is None,
          "a hostile payload ran after sorting and filtering")
    step = "the sections"
    check_order_and_contents(driver, compare)
    step = "the layout at 1366x900"
    check_wide_layout(driver, rows, large)
    step = "the layout at 390x844"
    check_phone_layout(driver)
    step = "printing"
    check_print(driver, folder, rows)
    check_no_errors_or_requests(driver, page)
    if not large:
        step = "the page without scripts"
        check_without_scripts(driver, page, rows)


def main():
    global current_page, step
    args = sys.argv[1:]
    large_database = None
    if "--large-database" in args:
        at = args.index("--large-database")
        large_database = args[at + 1]
        del args[at:at + 2]
    binary, source, names = args[0], args[1], args[2:]
    unknown = [name for name in names if name not in [page[0] for page in PAGES]]
    if unknown:
        sys.exit("no page named %r; the pages: %s" % (unknown, ", ".join(p[0] for p in PAGES)))
    selected = [page for page in PAGES if not names or page[0] in names]
    with tempfile.TemporaryDirectory() as folder:
        prepared, markup = {}, {}
        for name, database, compare in selected:
            current_page = name
            here = make_folder(folder, name)
            if database is not None:
                path = os.path.join(source, database)
            elif large_database is not None:
                path = large_database
            else:
                path = os.path.join(here, "generated.json")
                generate(source, LARGE_DEVICES, path)
            try:
                prepared[name] = prepare_page(binary, here, path,
                                              compare and os.path.join(source, compare))
            except Stop as error:
                check(False, str(error))
                continue
            if database is not None:  # the large page's markup is read in other pages
                markup[name] = prepared[name][0]
        current_page = "markup pages"
        try:
            extra = write_markup_pages(binary, source, folder)
        except Stop as error:
            check(False, str(error))
            extra = {}
        markup.update(extra)
        checker = start_html_checker(markup)
        if extra:
            large = [prepared[name][0] for name, database, _ in selected
                     if database is None and name in prepared]
            check_markup_coverage(extra, large[0] if large else None)
        driver = start_browser(folder)
        try:
            for name, checks in prepared.items():
                current_page, step = name, "start"
                started = time.monotonic()
                try:
                    check_page(driver, os.path.join(folder, name), checks)
                except Exception as error:  # pylint: disable=broad-except
                    traceback.print_exc(file=sys.stdout)
                    check(False, "the checks stopped at %s: %s: %s" % (
                        step, type(error).__name__, str(error).strip().split("\n")[0]))
                print("%s: checked in %.1f s" % (name, time.monotonic() - started))
        finally:
            driver.quit()
        check_valid_html(checker, markup)
    if failures:
        sys.exit("%d failures:\n%s" % (len(failures), "\n".join(failures)))
    print("all checks passed on %s" % ", ".join(list(prepared) + list(extra)))


if __name__ == "__main__":
    main()
