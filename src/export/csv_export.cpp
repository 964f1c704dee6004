#include "export/csv_export.h"

namespace scan_report {

std::optional<Error> ExportToCSV(const ReportGenerator&, const std::string&) {
  return Error("not implemented yet");
}

}  // namespace scan_report
