// The CSV export of the deduplicated devices. The layout of the file is
// device_csv.h's; the file is written as every export writes its file
// (export_file.h).
#pragma once

#include <optional>
#include <string>

#include "export/csv_writer.h"
#include "export/export_run.h"
#include "util/error.h"

namespace scan_report {

// Writes the run's deduplicated devices to `filename`: the header, then one record
// per device in the map's order. Returns nullopt on success, else one of:
//   "error creating CSV file: <reason>"  the file could not be opened, or it is
//       the database file itself (by the same name or through a symbolic or
//       hard link), or the regular file that standard output or standard
//       error writes to; such a path is refused before anything is opened
//   "error writing CSV header: <reason>" / "error writing CSV record: <reason>"
//       the file system refused buffered output; no later record is written
//   "error writing CSV file: <reason>"   the final flush or the close failed
// `options` change how fields are written (csv_writer.h); the default gives
// the plain file. The records are built on up to `threads` threads
// (device_csv.h); the file is the same for every thread count.
std::optional<Error> ExportToCSV(const ExportRun& run, const std::string& filename,
                                 CsvOptions options = {}, unsigned threads = 1);

}  // namespace scan_report
