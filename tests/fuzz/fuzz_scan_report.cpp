// Fuzz target: the whole tool on the fuzzer's bytes, in memory. Loads the bytes
// as a database, prints the report into a buffer and exports the CSV into a
// buffer. Any crash, hang, leak or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/csv_sink.h"
#include "export/device_csv.h"
#include "model/loader.h"
#include "report/report.h"
#include "util/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scan_report;
  auto loaded = parseDatabaseText(std::string_view(reinterpret_cast<const char*>(data), size),
                                  "fuzz/scanner_devices.json");
  if (!loaded.ok()) return 0;
  const ReportGenerator& generator = loaded.value();

  std::string report;
  Writer out = Writer::toString(&report);
  GenerateReport(generator, out);

  std::string csv;
  CsvSink sink = CsvSink::toString(&csv);
  // The map must outlive the walk over its devices: it owns the merged records.
  const DeviceMap devices = deduplicateDevices(generator);
  if (writeDevicesCsv(devices, sink)) __builtin_trap();  // a string sink never fails
  return 0;
}
