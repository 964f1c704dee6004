#include "model/loader.h"

namespace scan_report {

Result<ReportGenerator> NewReportGenerator(const std::string& filename) {
  return Error("error reading file " + filename + ": not implemented yet");
}

}  // namespace scan_report
