// The CSV export of the deduplicated devices.
#pragma once

#include <optional>
#include <string>

#include "model/report_generator.h"
#include "util/error.h"

namespace scan_report {

// Writes the deduplicated devices to `filename`. Returns nullopt on success,
// else an error "error creating CSV file: ...", "error writing CSV header: ...",
// "error writing CSV record: ..." or "error writing CSV file: ...".
std::optional<Error> ExportToCSV(const ReportGenerator& generator, const std::string& filename);

}  // namespace scan_report
