#!/usr/bin/python3
"""How soon the HTML report of a large database is usable in headless Chromium: the
time from opening the page until its table is shown, and until the first sort by a
column (Scan_Count) is done, by the page's own clock (performance.now(), from the
start of navigation), median of several openings, and the same for a plain HTML page
of the same byte size with no script, opened in turn in the same browser: the table
should be usable within twice the plain page's time.

usage: html_page_timing.py SCAN_REPORT_BINARY DATABASE_JSON [runs, default 5]
(bench/generate_db.py 100000 db.json makes the database the target is set for)
"""
import os
import statistics
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait


def main():
    binary, database = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as folder:
        page = os.path.join(folder, "report.html")
        subprocess.run([binary, "--html", page, database], stdout=subprocess.DEVNULL, check=True)
        page_size = os.path.getsize(page)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1366,900",
                     "--user-data-dir=" + os.path.join(folder, "profile")):
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        plain = os.path.join(folder, "plain.html")
        head = "<!DOCTYPE html>\n<html lang=\"en\"><title>plain</title><p>"
        line = "plain text of a page without a script, as long as the report.\n"
        with open(plain, "w", encoding="utf-8") as f:
            f.write(head + line * ((page_size - len(head)) // len(line)))
        shown, sorted_, plain_shown = [], [], []
        try:
            for _ in range(runs):
                driver.get("about:blank")
                driver.get("file://" + plain)
                plain_shown.append(driver.execute_script(
                    "return performance.getEntriesByType('navigation')[0].domInteractive"))
                driver.get("about:blank")
                driver.get("file://" + page)
                table = driver.find_element(By.ID, "device-table")
                WebDriverWait(driver, 60, poll_frequency=0.01).until(
                    lambda d: table.get_attribute("data-state"))
                # The page marks the table ready at the end of its script, before
                # the load event; the navigation timing says when that was.
                shown.append(driver.execute_script(
                    "return performance.getEntriesByType('navigation')[0].domInteractive"))
                start = driver.execute_script("return performance.now()")
                driver.execute_script("arguments[0].click()", driver.find_elements(
                    By.CSS_SELECTOR, "#device-table thead th button")[10])
                WebDriverWait(driver, 60, poll_frequency=0.01).until(
                    lambda d: table.get_attribute("data-sorted"))
                sort_ms = driver.execute_script("return performance.now()") - start
                sorted_.append(shown[-1] + sort_ms)
        finally:
            driver.quit()
    print("%s: a page of %.1f MB" % (os.path.basename(database), page_size / 1e6))
    print("table shown after %.0f ms, first sort done after %.0f ms (medians of %d; target 3000)"
          % (statistics.median(shown), statistics.median(sorted_), runs))
    print("a plain page of the same size: %.0f ms; table usable / plain page = %.2f (target 2)"
          % (statistics.median(plain_shown),
             statistics.median(shown) / max(statistics.median(plain_shown), 1)))


if __name__ == "__main__":
    main()
