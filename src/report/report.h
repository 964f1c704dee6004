// The console report: every block from the title box to the closing network
// analysis, printed through `out` one line per write.
#pragma once

#include "model/report_generator.h"
#include "util/writer.h"

namespace scan_report {

void GenerateReport(const ReportGenerator& generator, Writer& out);

}  // namespace scan_report
