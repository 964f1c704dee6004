// Opening and closing the file an export writes (CSV, HTML, ...).
//
// openExportFile refuses a path that reaches the database file (by its own
// name, or through a symbolic or hard link), since truncating it would
// destroy the only copy of the data; otherwise it creates the file with mode
// 0666 less the umask, or truncates it when it exists, and returns the open
// descriptor. Errors name the operation, the path and the platform's reason
// ("open out.csv: Permission denied"), or for the database file "the <kind>
// path <path> is the database file <database>"; nothing is opened then.
//
// closeExportFile flushes `sink`, then closes `fd`, always both. It returns
// the first failure: the sink's refusal, or the close's reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/output_sink.h"
#include "util/error.h"

namespace scan_report {

// `kind` names the export in the refusal ("CSV", "HTML").
Result<int> openExportFile(const std::string& databasePath, const std::string& path,
                           std::string_view kind);

std::optional<Error> closeExportFile(OutputSink& sink, int fd, const std::string& path);

}  // namespace scan_report
