// Keeps an export from overwriting the program's own standard output or
// standard error. `scan-report db.json /dev/stdout > all.txt` would truncate
// the report already written to all.txt and write the export over it, so an
// export path that names the same regular file as one of these streams is
// refused before anything is opened for writing.
#pragma once

#include <optional>
#include <string>

#include "util/error.h"

namespace scan_report {

// An error such as "all.txt is the same file as standard output" when `path`
// names the regular file (same device and inode) that standard output or
// standard error is open on; nullopt otherwise. A terminal, /dev/null, a pipe
// or a path that cannot be looked up is never refused here (the open decides).
std::optional<Error> refuseStandardStreamFile(const std::string& path);

}  // namespace scan_report
