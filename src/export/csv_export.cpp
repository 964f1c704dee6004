/*
 * Writes the devices as CSV by passing writeExportFile a callback that fills its sink, leaving the
 * opening and closing of the file to it.
 */
#include "export/csv_export.h"

#include "export/device_csv.h"
#include "export/export_file.h"

namespace scan_report {

std::optional<Error> ExportToCSV(const ExportRun& run, const std::string& filename,
                                 CsvOptions options, unsigned threads) {
  return writeExportFile(kCsvExport, run.generator.filename(), filename, [&](OutputSink& sink) {
    return writeDevicesCsv(run.devices, sink, options, threads);
  });
}

}  // namespace scan_report
