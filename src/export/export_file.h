// Opening the file an export writes (CSV, JSON, HTML), shared by every export
// so they all refuse and fail alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace scan_report {

// Opens `path` for writing: created with mode 0666 less the umask, or
// truncated when it exists. `kind` names the export in the refusal ("CSV").
// Fails, before anything is opened, when `path` is the database file by its own
// name or through a symbolic or hard link: "the <kind> path <path> is the
// database file <database>"; truncating it would destroy the only copy of the
// data. Fails when `path` is the regular file standard output or standard
// error is open on (standard_stream_file.h), which would overwrite the report.
// Fails with "open <path>: <reason>" when the file cannot be opened (a name
// holding a NUL byte included). The file is opened write-only, so a FIFO waits
// for its reader. The caller closes the descriptor.
Result<int> openExportFile(const std::string& database, const std::string& path,
                           std::string_view kind);

// The refusal of `path` when it names the file `database` (by its own name or
// through a symbolic or hard link): "the <kind> path <path> is the database
// file <database>". Nothing when it does not, or when either cannot be looked
// up (the open then reports its own reason).
std::optional<Error> refuseDatabaseFile(const std::string& database, const std::string& path,
                                        std::string_view kind);

// "<operation> <path>: <the platform's reason for errorNumber>" (platform_reason.h).
Error systemError(std::string_view operation, const std::string& path, int errorNumber);

}  // namespace scan_report
