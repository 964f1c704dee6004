// What every export (CSV, JSON, HTML) is written from: the result of one run,
// computed once by the driver and only read by the exports.
#pragma once

#include <string_view>

#include "dedup/deduplicate.h"
#include "model/report_generator.h"
#include "report/attention.h"
#include "report/changes.h"
#include "report/report_sections.h"

namespace scan_report {

// The run's comparison with an older database.
struct ExportComparison {
  std::string_view oldPath;  // the older database's path as given on the command line
  const DeviceChanges& changes;
};

// The loaded database, the run's deduplicated map, the report's figures
// computed from that map (computeReportFigures), the program's version, and
// the comparison when the run has one (nullptr otherwise), and the attention
// list built for the run (nullptr when not built: the JSON document then has
// "attention": null and the page no attention section). Everything must
// outlive the export; nothing here is changed by it.
struct ExportRun {
  const ReportGenerator& generator;
  const DeviceMap& devices;
  const ReportFigures& figures;
  std::string_view version = {};
  const ExportComparison* comparison = nullptr;
  const AttentionList* attention = nullptr;
};

}  // namespace scan_report
