// The JSON export: the whole result of a run as one JSON document (UTF-8, a
// final line feed) for scripts, monitoring and dashboards.
//
// The document is an object with, in order: "format" ("scan-report"),
// "format_version" (1), "generated_by" ("scan-report <version>"), "database"
// (the file as given and its stored header figures), "statistics" (every
// figure of the console report, from the very figures the report prints:
// ReportFigures), "devices" (device_json.h, one per deduplicated device in
// the map's order, which is the CSV's row order) and, with a comparison only,
// "changes": {"compared_with": <OLD path>, "new": [devices], "gone":
// [devices], "changed": [{"old": device, "new": device, "fields": [member
// names]}], "unchanged": count}, all of them, in report/changes.h's order.
// Every member but "changes" is always present; where the console prints nothing (no configuration,
// no discovery period, a single subnet, no devices to analyse) the value is null. The manual page
// lists every member.
//
// Texts from the database are escaped by appendJsonString; paths from the
// command line, which need not be UTF-8, have each invalid byte replaced by
// U+FFFD first, so the document is always valid UTF-8. Nothing here prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/output_sink.h"
#include "model/report_generator.h"
#include "report/changes.h"
#include "report/report_sections.h"
#include "util/error.h"
#include "util/writer.h"

namespace scan_report {

// The comparison of the run with an older database, for "changes".
struct JsonComparison {
  std::string_view oldPath;  // as given on the command line
  const DeviceChanges& changes;
};

// What a document is written from: the loaded database, the run's
// deduplicated map and the report's figures computed from that map
// (computeReportFigures), the program's version, and the comparison when the
// run has one ("changes" is absent otherwise). Everything must outlive the
// writing.
struct JsonRun {
  const ReportGenerator& generator;
  const DeviceMap& devices;
  const ReportFigures& figures;
  std::string_view version;
  const JsonComparison* comparison = nullptr;
};

// Streams the document into `sink`, flushing it at the end. Returns the sink's
// error, or nullopt.
std::optional<Error> writeJsonDocument(const JsonRun& run, OutputSink& sink);

// Writes the document to the file `filename`, or through `standardOutput`
// when `filename` is "-". The file is opened as every export opens its file
// (export_file.h: created or truncated, never the database file). Returns an
// error whose message is the reason alone: the refusal, "open <path>: <why>",
// "write <path>: <why>" or "close <path>: <why>". A failure after the open
// leaves whatever reached the file.
std::optional<Error> ExportToJSON(const JsonRun& run, const std::string& filename,
                                  Writer& standardOutput);

}  // namespace scan_report
