#!/usr/bin/python3
"""Opens the HTML report of one database in headless Chromium (driven by Selenium)
and checks it against the console report and the CSV of the same run: no console
errors and no network requests, every chart present with bars that match the
counts, one table row per merged device across pages, sorting, filtering, the
table without scripts, and that nothing from hostile texts runs.

usage: html_browser_test.py SCAN_REPORT_BINARY DATABASE_JSON [--compare OLD_JSON]
       html_browser_test.py SCAN_REPORT_BINARY --generate N GENERATOR_PY
(the second form generates a database of N devices first, with bench/generate_db.py;
with --compare the run compares with OLD_JSON, and the page's changes block must show
the console's counts)
"""
import collections
import csv
import os
import re
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM_FLAGS = ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--window-size=1200,900")
PAGE_SIZE = 100
# How the page sorts each CSV column (the page's th data-kind attributes say the same).
KINDS = ["address", "address"] + ["text"] * 8 + ["number", "number", "text", "text", "text",
                                                  "number"]
INFRASTRUCTURE = ["Network Infrastructure", "End User Equipment", "Management Systems"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def percent(count, total):
    return "%.1f%%" % (count / total * 100 if total else 0.0)


def start_browser(folder, scripts=True):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(dir=folder))
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    if not scripts:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def as_shown(text):
    """A text as the page shows it: C0 controls and DEL as their Control Pictures,
    C1 controls and noncharacters as U+FFFD (HTML has no place for them)."""
    def shown(match):
        c = ord(match.group(0))
        if c < 0x20:
            return chr(0x2400 + c)
        return "\u2421" if c == 0x7F else "\ufffd"
    return re.sub("[\x00-\x1f\x7f-\x9f\ufdd0-\ufdef\ufffe\uffff]", shown, text)


def run_tool(binary, database, folder, compare=None):
    page = os.path.join(folder, "report.html")
    export = os.path.join(folder, "devices.csv")
    command = [binary, "--html", page] + (["--compare", compare] if compare else [])
    run = subprocess.run(command + [database, export], capture_output=True, check=False)
    if run.returncode != 0:
        sys.exit("scan-report failed with status %d: %s" % (run.returncode, run.stderr))
    with open(export, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))[1:]
    return page, rows, run.stdout.decode("utf-8", "replace"), os.path.getsize(export)


def subnet_key(ip):
    parts = ip.split(".")
    return "unknown" if len(parts) < 3 else ".".join(parts[:3]) + ".0/24"


def confidence_label(score):
    score = int(score)
    return "High (80-100%)" if score >= 80 else "Medium (50-79%)" if score >= 50 else "Low (0-49%)"


def known(text):
    return text if text not in ("", "unknown") else "unknown"


def ranked(counter):
    return sorted(counter.items(), key=lambda item: (-item[1], item[0].encode("utf-8")))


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
    """`expected`: [(label, count)] in the order the chart must draw them."""
    entries = chart_entries(driver, chart_id)
    if not check(entries is not None, "%s: chart missing" % chart_id):
        return
    got = [(label, value) for label, value, _ in entries]
    want = [(as_shown(label), "%d (%s)" % (count, percent(count, total)))
            for label, count in expected]
    check(got == want, "%s: bars %r, expected %r" % (chart_id, got[:12], want[:12]))
    greatest = max([count for _, count in expected] + [1])
    widest = max([width for _, _, width in entries] + [0])
    for (label, count), (_, _, width) in zip(expected, entries):
        check(abs(width - widest * count / greatest) < 0.02,
              "%s: bar of %r is %.2f wide, expected %.2f" %
              (chart_id, label, width, widest * count / greatest))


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
        console = [re.match(r"   (.*?) *: +(\d+) devices \((.*)\)$", line).groups()
                   for line in console_lines(report, "VENDOR BREAKDOWN")]
        drawn = [(label, value) for label, value, _ in chart_entries(driver, "chart-vendors")]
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


def all_pages(driver, first_column_only):
    """Every row shown, page after page (clicking Next in the page itself)."""
    return driver.execute_script("""
        var next = document.getElementById('page-next'), rows = [], firstOnly = arguments[0];
        while (true) {
          document.querySelectorAll('#device-table tbody tr').forEach(function (tr) {
            rows.push(firstOnly ? tr.cells[0].textContent :
                      Array.from(tr.cells).map(function (td) { return td.textContent; }));
          });
          if (next.disabled) return rows;
          next.click();
        }""", first_column_only)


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
        lambda d: d.find_element(By.ID, "device-table").get_attribute("data-sorted") != before)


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
    WebDriverWait(driver, 30).until(lambda d: "filtered" not in status_text(d))


def check_without_scripts(folder, page, rows):
    driver = start_browser(folder, scripts=False)
    try:
        driver.get("file://" + page)
        shown = driver.execute_script("""
            return Array.from(document.querySelectorAll('noscript table tbody tr')).map(
                function (tr) { return Array.from(tr.cells).map(function (td) {
                  return td.textContent; }); });""")
        check(shown == rows, "without scripts: %d rows shown, the CSV has %d" %
              (len(shown or []), len(rows)))
        check(driver.execute_script("return document.querySelectorAll('img').length") == 0,
              "without scripts: an img element was parsed from device text")
    finally:
        driver.quit()


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        if sys.argv[2] == "--generate":
            database = os.path.join(folder, "generated.json")
            subprocess.run([sys.executable, sys.argv[4], sys.argv[3], database], check=True)
        else:
            database = sys.argv[2]
        compare = sys.argv[4] if len(sys.argv) == 5 and sys.argv[3] == "--compare" else None
        page, csv_rows, report, csv_size = run_tool(binary, database, folder, compare)
        # The table shows the CSV's values as the page shows any text.
        rows = [[as_shown(field) for field in row] for row in csv_rows]
        large = len(rows) > 5000
        print("%d devices; page %d bytes, CSV %d bytes" % (len(rows), os.path.getsize(page),
                                                            csv_size))
        driver = start_browser(folder)
        try:
            driver.get("about:blank")
            driver.get_log("performance")  # the browser's own start-up pages
            started = time.monotonic()
            driver.get("file://" + page)
            WebDriverWait(driver, 60).until(
                lambda d: d.find_element(By.ID, "device-table").get_attribute("data-state"))
            if large:
                click_header(driver, 10)
                print("table shown and sorted %.2f s after opening (%.0f ms by the page's clock)"
                      % (time.monotonic() - started,
                         driver.execute_script("return performance.now()")))
                click_header(driver, 10)
                click_header(driver, 0)  # back to the map's order, by address
            check_no_errors_or_requests(driver, page)
            check(driver.execute_script("return window.__hostile") is None,
                  "a hostile payload ran")
            check(driver.execute_script("""return document.querySelectorAll('img').length +
                document.scripts.length - 1 + Array.from(document.querySelectorAll('*')).filter(
                function (e) { return Array.from(e.attributes).some(function (a) {
                  return a.name.startsWith('on'); }); }).length""") == 0,
                  "device text became markup")
            total = re.search(r"Total Devices: (\d+)", report)
            check(total and int(total.group(1)) == len(rows), "console total differs from CSV")
            check(driver.find_element(By.CSS_SELECTOR, "#total-devices .figure").text ==
                  str(len(rows)), "summary total differs")
            check_charts(driver, csv_rows, report)
            if compare:
                check_changes(driver, report)

            expected_status = ("No rows" if not rows else "Rows 1\u2013%d of %d" %
                               (min(PAGE_SIZE, len(rows)), len(rows)))
            check(status_text(driver) == expected_status,
                  "status %r, expected %r" % (status_text(driver), expected_status))
            if large:
                shown = all_pages(driver, first_column_only=True)
                check(sorted(shown) == sorted(row[0] for row in rows),
                      "pages show %d rows, the CSV has %d" % (len(shown), len(rows)))
            else:
                check(all_pages(driver, first_column_only=False) == rows,
                      "table rows differ from the CSV")
            if rows:
                check_sorting(driver, rows)
                needle = rows[len(rows) // 2][2][:6] or "10."
                check_filter(driver, rows, needle)
                check_filter(driver, rows, "no such text anywhere")
            check(driver.execute_script("return window.__hostile") is None,
                  "a hostile payload ran after sorting and filtering")
            check_no_errors_or_requests(driver, page)
        finally:
            driver.quit()
        if not large:
            check_without_scripts(folder, page, rows)
    if failures:
        sys.exit("\n".join(failures))
    print("all checks passed")


if __name__ == "__main__":
    main()
