// The JSON export: the whole result of a run as one JSON document (UTF-8, a
// final line feed) for scripts, monitoring and dashboards.
//
// The document is an object with, in order: "format" ("scan-report"),
// "format_version" (1), "generated_by" ("scan-report <version>"), "database"
// (the file as given and its stored header figures), "statistics" (every
// figure of the console report, from the very figures the report prints:
// ReportFigures), "attention" (report/attention.h: "reference_time",
// "stale_days", then one array per kind under its key, in kAttentionKinds
// order, every entry a device, an address collision being {"primary_ip",
// "hidden": device, "kept": device}; a comparison's kinds are null without
// one; the whole member is null when the run built no list), "devices"
// (device_json.h, one per deduplicated device in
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

#include "export/export_run.h"
#include "export/output_sink.h"
#include "util/error.h"

namespace scan_report {

// Streams the document into `sink`, flushing it at the end. Returns the sink's
// error, or nullopt. The driver writes it as every export is written
// (export_file.h's writeExport with kJsonExport), so a failure's message is
// the reason alone: the refusal, "open <path>: <why>", "write <path>: <why>"
// or "close <path>: <why>".
std::optional<Error> writeJsonDocument(const ExportRun& run, OutputSink& sink);

}  // namespace scan_report
