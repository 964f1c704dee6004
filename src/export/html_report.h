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
// for the same run; charts show all entries in the console's ranked order.
// With a comparison, a changes block follows the network analysis: the four
// counts, then every new, gone and changed device (no cut, unlike the
// console), each changed one with its fields as the console describes them.
// The device table has one row per device of the map, in the map's order,
// with the CSV's sixteen columns and values (device_csv.h). Without scripts
// the table is shown whole; with them, the page script shows it a page at a
// time, sortable and filterable (html_assets.h). The same run always writes
// the same bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/export_run.h"
#include "export/output_sink.h"
#include "util/error.h"

namespace scan_report {

// The page shows the run (export_run.h); with a comparison, the older
// database's base name heads the changes block. Without one the page has no
// changes block.
// Writes the page into `sink`. Fails only when the sink refuses output:
// "error writing HTML file: <reason>". Buffered output is not flushed.
std::optional<Error> writeHtmlReport(const ExportRun& run, OutputSink& sink);

// Writes the page to `filename` as every export writes its file
// (export_file.h). Returns nullopt on success, else "error creating HTML file:
// <reason>" (the file could not be opened, or it is refused) or "error writing
// HTML file: <reason>".
std::optional<Error> ExportToHTML(const ExportRun& run, const std::string& filename);

}  // namespace scan_report
