#include "report/report.h"

namespace scan_report {

void GenerateReport(const ReportGenerator&, Writer&) {}

}  // namespace scan_report
