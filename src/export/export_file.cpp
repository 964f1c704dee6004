#include "export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "export/standard_stream_file.h"
#include "util/platform_reason.h"

namespace scan_report {

Error systemError(std::string_view operation, const std::string& path, int errorNumber) {
  std::string message(operation);
  message.append(" ").append(path).append(": ").append(platformReason(errorNumber));
  return Error(std::move(message));
}

std::optional<Error> refuseDatabaseFile(const std::string& database, const std::string& path,
                                        std::string_view kind) {
  struct stat databaseStatus, pathStatus;
  if (::stat(database.c_str(), &databaseStatus) == 0 && ::stat(path.c_str(), &pathStatus) == 0 &&
      databaseStatus.st_dev == pathStatus.st_dev && databaseStatus.st_ino == pathStatus.st_ino) {
    return Error("the " + std::string(kind) + " path " + path + " is the database file " +
                 database);
  }
  return std::nullopt;
}

Result<int> openExportFile(const std::string& database, const std::string& path,
                           std::string_view kind) {
  if (auto refusal = refuseDatabaseFile(database, path, kind)) return std::move(*refusal);
  if (auto refusal = refuseStandardStreamFile(path)) return std::move(*refusal);
  // A name with a NUL byte would silently name a different, shorter path.
  if (path.find('\0') != std::string::npos) {
    return Error("open " + path + ": invalid argument");
  }
  while (true) {
    // Write-only: opened for reading too, a FIFO would have this process as
    // its reader, so a small export would vanish into it (reported as success)
    // and a large one block forever. Write-only, the open waits for a reader,
    // and a reader that leaves early makes the next write fail.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) return systemError("open", path, errno);
  }
}

}  // namespace scan_report
