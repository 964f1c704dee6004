#!/usr/bin/python3
"""How soon the HTML report of a large database is usable in headless Chromium at
1366x900, against plain HTML pages of the same byte size with no script, opened in
turn in the same browser (the table should be usable within twice the plain page's
time), with the page's size against the CSV's and where the device table starts.

For each opening: the wall time by the page's own clock (performance.now(), from the
start of navigation) until the first frame painted after the load event (the report's
script has built the table's first page by then; a plain page is laid out), the time
until the document was parsed (domInteractive), and the CPU time the whole browser
(every process under the driver, from /proc) spent on it, which a loaded machine moves
far less than the wall time. Medians of the rounds; the load average before and after.

The plain pages, each the report's byte size:
  paragraphs  short paragraphs of text, as a long plain document is written: the
              yardstick of the target;
  same-bytes  the report itself with its script removed (padded to the same size): the
              cost of parsing these very bytes, the device table's source text included,
              with nothing built from it;
  one-p       one paragraph of text lines (the yardstick used before): laying out one
              paragraph of 20 MB is slow in itself, far slower than the others, so it
              flatters the report; opened only with --one-p.

usage: html_page_timing.py SCAN_REPORT_BINARY DATABASE_JSON [runs, default 5] [--one-p]
(bench/generate_db.py 100000 db.json makes the database the target is set for)
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

TICKS = os.sysconf("SC_CLK_TCK")
# The first frame after the load event, by the page's clock: the page is laid out and
# painted by then. Chromium stops painting in the background, so the window is not.
FIRST_FRAME = """
    var done = arguments[arguments.length - 1];
    function frame() {
      requestAnimationFrame(function () { setTimeout(function () { done(performance.now()); }, 0); });
    }
    if (document.readyState === 'complete') frame();
    else addEventListener('load', frame);"""


def tree_cpu_seconds(root):
    """User and system time of `root` and every process below it, with the children
    they have reaped."""
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(name)] = (int(fields[1]), sum(int(v) for v in fields[11:15]))
    total, wanted = 0, {root}
    changed = True
    while changed:
        changed = False
        for pid, (ppid, _) in parents.items():
            if ppid in wanted and pid not in wanted:
                wanted.add(pid)
                changed = True
    for pid in wanted:
        if pid in parents:
            total += parents[pid][1]
    return total / TICKS


def write_plain_pages(folder, page, size, one_p):
    head = "<!DOCTYPE html>\n<html lang=\"en\"><title>plain</title>\n"
    line = "plain text of a page without a script, as long as the report.\n"
    pages = {}
    path = os.path.join(folder, "paragraphs.html")
    paragraph = "<p>" + line.strip() + "</p>\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + paragraph * ((size - len(head)) // len(paragraph)))
    pages["paragraphs"] = path
    with open(page, encoding="utf-8") as f:
        text = f.read()
    stripped = re.sub(r"<script\b.*?</script>", "", text, flags=re.S)
    pad = size - len(stripped.encode("utf-8")) - len("<!---->")
    path = os.path.join(folder, "same-bytes.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(stripped.replace("</body>", "<!--" + "x" * max(pad, 0) + "--></body>", 1))
    pages["same-bytes"] = path
    if one_p:
        path = os.path.join(folder, "one-p.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(head + "<p>" + line * ((size - len(head) - 3) // len(line)))
        pages["one-p"] = path
    return pages


def open_page(driver, path, report):
    """(first frame ms, domInteractive ms, browser CPU s) of one opening."""
    driver.get("about:blank")
    root = driver.service.process.pid
    cpu = tree_cpu_seconds(root)
    driver.get("file://" + path)
    if report:
        WebDriverWait(driver, 600, poll_frequency=0.01).until(
            lambda d: d.find_element(By.ID, "device-table").get_attribute("data-state"))
    frame = driver.execute_async_script(FIRST_FRAME)
    parsed = driver.execute_script(
        "return performance.getEntriesByType('navigation')[0].domInteractive")
    return frame, parsed, tree_cpu_seconds(root) - cpu


def main():
    args = [a for a in sys.argv[1:] if a != "--one-p"]
    binary, database = args[0], args[1]
    runs = int(args[2]) if len(args) > 2 else 5
    with open("/proc/loadavg") as f:
        load_before = f.read().split()[:3]
    with tempfile.TemporaryDirectory() as folder:
        page = os.path.join(folder, "report.html")
        export = os.path.join(folder, "devices.csv")
        subprocess.run([binary, "--html", page, database, export], stdout=subprocess.DEVNULL,
                       check=True)
        page_size, csv_size = os.path.getsize(page), os.path.getsize(export)
        pages = write_plain_pages(folder, page, page_size, "--one-p" in sys.argv)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1366,900",
                     "--user-data-dir=" + os.path.join(folder, "profile")):
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        driver.set_page_load_timeout(1200)
        driver.set_script_timeout(1200)
        results = {name: [] for name in ["report"] + list(pages)}
        top = None
        try:
            for round_ in range(runs):
                # Interleaved, so a change in the machine's load reaches every page alike.
                for name in results:
                    results[name].append(open_page(driver, page if name == "report" else
                                                   pages[name], name == "report"))
                    if name == "report" and top is None:
                        top = driver.execute_script(
                            "return document.getElementById('devices')"
                            ".getBoundingClientRect().top + scrollY")
                print("round %d: %s" % (round_ + 1, ", ".join(
                    "%s %.0f ms %.1f s CPU" % (name, r[-1][0], r[-1][2])
                    for name, r in results.items())), flush=True)
        finally:
            driver.quit()
    with open("/proc/loadavg") as f:
        load_after = f.read().split()[:3]
    print("%s: page %d bytes, CSV %d bytes: %.2fx (target 1.3)"
          % (os.path.basename(database), page_size, csv_size, page_size / csv_size))
    print("device table starts %.0f px from the top at 1366x900 (target 6000)" % top)
    print("load average before %s, after %s; medians of %d rounds:"
          % (" ".join(load_before), " ".join(load_after), runs))
    medians = {name: [statistics.median(r[i] for r in rows) for i in range(3)]
               for name, rows in results.items()}
    print("%-11s %12s %12s %12s" % ("page", "frame ms", "parsed ms", "CPU s"))
    for name, (frame, parsed, cpu) in medians.items():
        print("%-11s %12.0f %12.0f %12.2f" % (name, frame, parsed, cpu))
    report = medians["report"]
    for name in pages:
        print("report / %s: %.2f by the wall (target 2), %.2f by CPU time"
              % (name, report[0] / max(medians[name][0], 1), report[2] / max(medians[name][2], 0.01)))


if __name__ == "__main__":
    main()
