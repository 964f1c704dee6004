// The console report: every block from the title box to the closing network
// analysis, printed through `out` one line per write.
//
// GenerateReport counts once (report_stats.h), prints the overview, summary,
// breakdowns, confidence ranges, most-scanned devices and, when the database
// holds one, its configuration (report_sections.h), then the network analysis
// (scan_performance.h). It reads the loaded records and never changes them;
// it cannot fail. The same database always prints the same bytes.
#pragma once

#include "model/report_generator.h"
#include "util/writer.h"

namespace scan_report {

void GenerateReport(const ReportGenerator& generator, Writer& out);

}  // namespace scan_report
