// The console report: every block from the title box to the closing network
// analysis, printed through `out` one line per write.
//
// GenerateReport takes the run's deduplicated map (built once per run and
// shared by every consumer), counts once (report_stats.h), prints the overview, summary,
// breakdowns, confidence ranges, most-scanned devices and, when the database
// holds one, its configuration (report_sections.h), then the network analysis
// (scan_performance.h). It reads the loaded records and never changes them;
// it cannot fail. The same database always prints the same bytes.
#pragma once

#include "dedup/deduplicate.h"
#include "model/report_generator.h"
#include "util/writer.h"

namespace scan_report {

void GenerateReport(const ReportGenerator& generator, const DeviceMap& devices, Writer& out);

}  // namespace scan_report
