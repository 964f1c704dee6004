#include "export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "export/standard_stream_file.h"
#include "util/platform_reason.h"

namespace scan_report {
namespace {

// "<operation> <path>: <the platform's reason for errorNumber>".
Error systemError(std::string_view operation, const std::string& path, int errorNumber) {
  std::string message(operation);
  message.append(" ").append(path).append(": ").append(platformReason(errorNumber));
  return Error(std::move(message));
}

// The refusal of `path` when it names the file `database` (by its own name or
// through a symbolic or hard link). Nothing when it does not, or when either
// cannot be looked up (the open then reports its own reason).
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

}  // namespace

std::optional<Error> writeExportFile(const ExportKind& kind, const std::string& database,
                                     const std::string& path, const ExportBytes& writeBytes) {
  Result<int> opened = openExportFile(database, path, kind.name);
  if (!opened.ok()) return Error::wrap(kind.creating, opened.error());
  const int fd = opened.value();

  OutputSink sink = OutputSink::toDescriptor(fd);
  std::optional<Error> failure = writeBytes(sink);
  // Every way out flushes, then closes; a file that did not get all its bytes
  // is a failed export even when every byte went into the buffer.
  const bool flushed = sink.flush();
  const int closeErrno = ::close(fd) == 0 ? 0 : errno;
  const std::string writePrefix =
      kind.writeNamesPath ? "write " + path + ": " : std::string(kind.writing);
  if (failure) return kind.writeNamesPath ? Error::wrap(writePrefix, *failure) : *failure;
  if (!flushed) return Error::wrap(writePrefix, *sink.error());
  if (closeErrno != 0) return Error::wrap(kind.writing, systemError("close", path, closeErrno));
  return std::nullopt;
}

std::optional<ExportRefusal> refuseExportTargets(const std::vector<ExportTarget>& targets,
                                                 const std::string* olderDatabase) {
  if (olderDatabase == nullptr) return std::nullopt;
  for (const ExportTarget& target : targets) {
    if (auto refusal = refuseDatabaseFile(*olderDatabase, target.path, target.kind.name)) {
      return ExportRefusal{target.kind, Error::wrap(target.kind.creating, std::move(*refusal))};
    }
  }
  return std::nullopt;
}

}  // namespace scan_report
