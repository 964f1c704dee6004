#include "export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scan_report {
namespace {

// "<operation> <path>: <the platform's reason for errorNumber>".
Error systemError(std::string_view operation, const std::string& path, int errorNumber) {
  std::string message(operation);
  message.append(" ").append(path).append(": ").append(std::strerror(errorNumber));
  return Error(std::move(message));
}

std::optional<Error> refuseDatabaseFile(const std::string& database, const std::string& path,
                                        std::string_view kind) {
  struct stat databaseStatus, pathStatus;
  if (::stat(database.c_str(), &databaseStatus) != 0) return std::nullopt;
  if (::stat(path.c_str(), &pathStatus) != 0) return std::nullopt;
  if (databaseStatus.st_dev != pathStatus.st_dev || databaseStatus.st_ino != pathStatus.st_ino) {
    return std::nullopt;
  }
  std::string message("the ");
  message.append(kind)
      .append(" path ")
      .append(path)
      .append(" is the database file ")
      .append(database);
  return Error(std::move(message));
}

}  // namespace

Result<int> openExportFile(const std::string& databasePath, const std::string& path,
                           std::string_view kind) {
  if (auto refusal = refuseDatabaseFile(databasePath, path, kind)) return std::move(*refusal);
  // A name with a NUL byte would silently name a different, shorter path.
  if (path.find('\0') != std::string::npos) {
    return Error("open " + path + ": invalid argument");
  }
  while (true) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) return systemError("open", path, errno);
  }
}

std::optional<Error> closeExportFile(OutputSink& sink, int fd, const std::string& path) {
  const bool flushed = sink.flush();
  const int closeErrno = ::close(fd) == 0 ? 0 : errno;
  if (!flushed) return *sink.error();
  if (closeErrno != 0) return systemError("close", path, closeErrno);
  return std::nullopt;
}

}  // namespace scan_report
