// The console report: every block from the title box to the closing network
// analysis, printed through `out` one line per write.
//
// GenerateReport takes the run's deduplicated map (built once per run and
// shared by every consumer), counts once (report_stats.h), prints the overview, summary,
// breakdowns, confidence ranges, most-scanned devices and, when the database
// holds one, its configuration (report_sections.h), then the network analysis
// (scan_performance.h). It reads the loaded records and never changes them;
// it cannot fail. The same database always prints the same bytes.
//
// The figures can also be computed apart (computeReportFigures) and handed to
// the report and to the exports, so a run that prints and exports them counts
// only once.
#pragma once

#include <optional>

#include "dedup/deduplicate.h"
#include "model/report_generator.h"
#include "report/report_stats.h"
#include "report/scan_performance.h"
#include "util/writer.h"

namespace scan_report {

// Every figure of the report: the statistics and the network analysis (nullopt
// without devices). Owns its texts.
struct ReportFigures {
  ReportStats stats;
  std::optional<NetworkAnalysis> analysis;
};

ReportFigures computeReportFigures(const DeviceMap& devices);

void GenerateReport(const ReportGenerator& generator, const DeviceMap& devices, Writer& out);
// The same report from figures computed before for the run's map.
void GenerateReport(const ReportGenerator& generator, const ReportFigures& figures, Writer& out);

}  // namespace scan_report
