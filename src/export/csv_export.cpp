#include "export/csv_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dedup/deduplicate.h"
#include "export/device_csv.h"
#include "export/output_sink.h"

namespace scan_report {
namespace {

// "<operation> <path>: <the platform's reason for errorNumber>".
Error systemError(std::string_view operation, const std::string& path, int errorNumber) {
  std::string message(operation);
  message.append(" ").append(path).append(": ").append(std::strerror(errorNumber));
  return Error(std::move(message));
}

// Truncating the database would destroy the only copy of the data, so a CSV
// path that reaches the database file (by its own name or through a link) is
// refused before anything is opened for writing.
std::optional<Error> refuseDatabaseFile(const std::string& database, const std::string& csv) {
  struct stat databaseStatus, csvStatus;
  if (::stat(database.c_str(), &databaseStatus) != 0) return std::nullopt;
  if (::stat(csv.c_str(), &csvStatus) != 0) return std::nullopt;
  if (databaseStatus.st_dev != csvStatus.st_dev || databaseStatus.st_ino != csvStatus.st_ino) {
    return std::nullopt;
  }
  return Error("the CSV path " + csv + " is the database file " + database);
}

Result<int> openForExport(const std::string& path) {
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

}  // namespace

std::optional<Error> ExportToCSV(const ReportGenerator& generator, const DeviceMap& devices,
                                 const std::string& filename, CsvOptions options) {
  if (auto refusal = refuseDatabaseFile(generator.filename(), filename)) {
    return Error::wrap("error creating CSV file: ", std::move(*refusal));
  }
  Result<int> opened = openForExport(filename);
  if (!opened.ok()) return Error::wrap("error creating CSV file: ", opened.error());
  const int fd = opened.value();

  OutputSink sink = OutputSink::toDescriptor(fd);
  DeviceCsvWriter writer(sink, options);
  std::optional<Error> failure = writer.writeHeader();
  if (!failure) failure = writer.writeDevices(devices);

  // Every way out flushes, then closes; a file that did not get all its bytes
  // is a failed export even when every record went into the buffer.
  const bool flushed = sink.flush();
  const int closeErrno = ::close(fd) == 0 ? 0 : errno;
  if (failure) return failure;
  if (!flushed) return Error::wrap("error writing CSV file: ", *sink.error());
  if (closeErrno != 0) {
    return Error::wrap("error writing CSV file: ", systemError("close", filename, closeErrno));
  }
  return std::nullopt;
}

}  // namespace scan_report
