// The whole tool on a database's bytes, in memory: load them, print the report
// into a string, export the CSV into a string, and write the JSON document
// (with the database compared against itself) into a string; the bytes may
// come in pieces. The fuzz target and the pipeline
// tests both run inputs through this one function, so an input the fuzzer
// found takes the same path when it is kept as a regression fixture.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/device_csv.h"
#include "export/json_export.h"
#include "export/output_sink.h"
#include "model/loader.h"
#include "report/changes.h"
#include "report/report_sections.h"
#include "util/error.h"
#include "util/writer.h"

namespace scan_report::testing {

struct PipelineRun {
  // Set when the loader refused the bytes; nothing else ran then.
  std::optional<Error> loadError;
  std::string report;
  std::string csv;
  // A string sink never fails, so this stays empty unless the export breaks.
  std::optional<Error> csvError;
  std::string json;
  std::optional<Error> jsonError;  // stays empty, as for the CSV
  size_t loadedDevices = 0;
  size_t uniqueDevices = 0;
};

// Gives its text `pieceSize` bytes at a time, as a pipe might: every token of
// the input then crosses the end of the reader's buffer somewhere.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string_view text, size_t pieceSize) : rest_(text), pieceSize_(pieceSize) {}
  size_t read(char* into, size_t size) override {
    const size_t n = std::min({size, pieceSize_, rest_.size()});
    rest_.copy(into, n);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
  size_t pieceSize_;
};

// `pieceSize` 0 reads the bytes in one piece.
inline PipelineRun runPipeline(std::string_view bytes, size_t pieceSize = 0) {
  PipelineRun run;
  PieceSource source(bytes, pieceSize != 0 ? pieceSize : bytes.size() + 1);
  Result<ReportGenerator> loaded = parseDatabase(source, "pipeline/scanner_devices.json");
  if (!loaded.ok()) {
    run.loadError = loaded.error();
    return run;
  }
  const ReportGenerator& generator = loaded.value();
  run.loadedDevices = generator.database().Devices.size();

  // One map for the whole run, as the tool builds it; it owns the merged
  // records, so it must outlive the report and the export's walk.
  const DeviceMap devices = deduplicateDevices(generator);
  Writer out = Writer::toString(&run.report);
  GenerateReport(generator, devices, out);

  run.uniqueDevices = devices.size();
  OutputSink sink = OutputSink::toString(&run.csv);
  run.csvError = writeDevicesCsv(devices, sink);
  if (!run.csvError && !sink.flush()) run.csvError = sink.error();

  const ReportFigures figures = computeReportFigures(devices);
  const DeviceChanges changes = compareDevices(devices, devices);
  const ExportComparison comparison{generator.filename(), changes};
  OutputSink jsonSink = OutputSink::toString(&run.json);
  run.jsonError = writeJsonDocument({generator, devices, figures, "fuzz", &comparison}, jsonSink);
  return run;
}

}  // namespace scan_report::testing
