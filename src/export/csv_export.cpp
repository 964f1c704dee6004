#include "export/csv_export.h"

#include <unistd.h>

#include <cerrno>

#include "dedup/deduplicate.h"
#include "export/device_csv.h"
#include "export/export_file.h"
#include "export/output_sink.h"

namespace scan_report {

std::optional<Error> ExportToCSV(const ReportGenerator& generator, const DeviceMap& devices,
                                 const std::string& filename, CsvOptions options) {
  Result<int> opened = openExportFile(generator.filename(), filename, "CSV");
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
