// The HTML report: one self-contained page with every block of the console
// report, SVG charts and the table of the merged devices.
//
// The page needs nothing outside itself: inline style sheet, inline SVG, one
// inline script, no links that load anything, and a Content-Security-Policy
// that allows no network access and only the page's own style sheet and
// script (by their SHA-256). Every text from the database is escaped for its
// place by appendHtmlText, and the page holds no event-handler attributes.
//
// Its figures come from the computations the console report prints from
// (GenerateStats and the network analysis), so both show the same numbers
// for the same run. The page reads from the top: the header with a table of
// contents; what needs attention (html_attention.h: every kind's count and
// first 20 devices); with a comparison, the changes' four counts; the
// summary cards; the vendor, device type, subnet and confidence charts (a
// ranked chart draws its first 20 entries in the console's order and one "N
// more" line, and lists every entry in a sortable table behind a disclosure); the device
// table; then the network analysis (timeline, infrastructure, estimates), the
// most scanned devices, the configuration, the database overview and, with a
// comparison, every new, gone and changed device (no cut, unlike the
// console), each changed one with its fields as the console describes them.
// The device table has one row per device of the map, in the map's order,
// with the CSV's sixteen columns and values (device_csv.h). Without scripts
// the table is shown whole; with them, the page script shows it a page at a
// time, sortable, filterable and downloadable (html_assets.h). Every value a
// device text fills is isolated from its neighbours (a table cell, <bdi>, or
// isolate marks), and the page is written in pieces of about 64 KiB, long
// lists a row at a time, so it is never held whole. The same run always
// writes the same bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/export_run.h"
#include "export/output_sink.h"
#include "util/error.h"
#include "util/writer.h"

namespace scan_report {

// The page shows the run (export_run.h); with a comparison, the older
// database's base name heads the changes block. Without one the page has no
// changes block.
// Writes the page into `sink`. Fails only when the sink refuses output:
// "error writing HTML file: <reason>". Buffered output is not flushed.
std::optional<Error> writeHtmlReport(const ExportRun& run, OutputSink& sink);

// Writes the page to `filename` as every export writes its file
// (export_file.h), or through `standardOutput` when `filename` is "-".
// Returns nullopt on success, else "error creating HTML file: <reason>" (the
// file could not be opened, or it is refused) or "error writing HTML file:
// <reason>".
std::optional<Error> ExportToHTML(const ExportRun& run, const std::string& filename,
                                  Writer& standardOutput);

}  // namespace scan_report
