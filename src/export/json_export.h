// The JSON export: the whole result of a run as one JSON document (UTF-8, a
// final line feed) for scripts, monitoring and dashboards.
//
// The document is an object with, in order: "format" ("scan-report"),
// "format_version" (1), "generated_by" ("scan-report <version>"), "database"
// (the file as given and its stored header figures), "statistics" (every
// figure of the console report, from the same computations: GenerateStats and
// analyzeNetwork), and "devices" (device_json.h, one per deduplicated device in
// the map's order, which is the CSV's row order). Every member is always
// present; where the console prints nothing (no configuration, no discovery
// period, a single subnet, no devices to analyse) the value is null. The manual
// page lists every member.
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
#include "util/error.h"
#include "util/writer.h"

namespace scan_report {

// Streams the document of `devices` (the run's deduplicated map of
// `generator`'s database) into `sink`, flushing it at the end. `version` is the
// program's version. Returns the sink's error, or nullopt.
std::optional<Error> writeJsonDocument(const ReportGenerator& generator, const DeviceMap& devices,
                                       std::string_view version, OutputSink& sink);

// Writes the document to the file `filename`, or through `standardOutput`
// when `filename` is "-". The file is opened as every export opens its file
// (export_file.h: created or truncated, never the database file). Returns an
// error whose message is the reason alone: the refusal, "open <path>: <why>",
// "write <path>: <why>" or "close <path>: <why>". A failure after the open
// leaves whatever reached the file.
std::optional<Error> ExportToJSON(const ReportGenerator& generator, const DeviceMap& devices,
                                  const std::string& filename, std::string_view version,
                                  Writer& standardOutput);

}  // namespace scan_report
