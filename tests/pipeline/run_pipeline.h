// The whole tool on a database's bytes, in memory: load them, print the report
// into a string, export the CSV into a string, and write the JSON document
// (with the database compared against itself) into a string. The fuzz target and the pipeline
// tests both run inputs through this one function, so an input the fuzzer
// found takes the same path when it is kept as a regression fixture.
#pragma once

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

inline PipelineRun runPipeline(std::string_view bytes) {
  PipelineRun run;
  Result<ReportGenerator> loaded = parseDatabaseText(bytes, "pipeline/scanner_devices.json");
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
  const JsonComparison comparison{generator.filename(), changes};
  OutputSink jsonSink = OutputSink::toString(&run.json);
  run.jsonError = writeJsonDocument({generator, devices, figures, "fuzz", &comparison}, jsonSink);
  return run;
}

}  // namespace scan_report::testing
