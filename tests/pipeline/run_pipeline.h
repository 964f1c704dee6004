// The whole tool on a database's bytes, in memory: load them, print the report
// into a string, export the CSV into a string, and write the JSON document and
// the HTML page into strings, both with a comparison against an older
// database: a mutated copy of the same bytes (mutatedCopy) when that loads,
// else the database itself. The bytes may come in pieces, or be loaded on
// several threads. The fuzz target and
// the pipeline tests both run inputs through this one function, so an input
// the fuzzer found takes the same path when it is kept as a regression fixture.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/device_csv.h"
#include "export/export_run.h"
#include "export/html_report.h"
#include "export/json_export.h"
#include "export/output_sink.h"
#include "model/loader.h"
#include "report/changes_block.h"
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
  std::string html;
  std::optional<Error> htmlError;  // stays empty, as for the CSV
  // Whether the older side of the comparison was the mutated copy (else the
  // database itself), and what the comparison found.
  bool comparedWithMutation = false;
  size_t added = 0, removed = 0, changed = 0;
  int64_t unchanged = 0;
  size_t loadedDevices = 0;
  size_t uniqueDevices = 0;
};

// Gives its text `pieceSize` bytes at a time, as a pipe might: every token of
// the input then crosses the end of the reader's buffer somewhere. Unlike a
// pipe it tells its size, so the reader's buffer is as small as for a file
// of these bytes, and a long string in a small input takes the path of one
// longer than half the buffer.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string_view text, size_t pieceSize)
      : rest_(text), pieceSize_(pieceSize), size_(text.size()) {}
  size_t read(char* into, size_t size) override {
    const size_t n = std::min({size, pieceSize_, rest_.size()});
    rest_.copy(into, n);
    rest_.remove_prefix(n);
    return n;
  }
  size_t sizeHint() const override { return size_; }

 private:
  std::string_view rest_;
  size_t pieceSize_;
  size_t size_;
};

// The bytes with every seventh letter or digit inside a JSON string value
// (not a key, not an escape sequence; counted from an offset the bytes pick)
// moved one on in its class ('a' -> 'b', 'z' -> 'a', '9' -> '0'). A document
// that loads still loads, while addresses, names and MAC addresses change,
// so that a comparison finds new, gone and changed devices.
inline std::string mutatedCopy(std::string_view bytes) {
  std::string copy(bytes);
  size_t counter = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 7;
  size_t i = 0;
  while (i < copy.size()) {
    if (copy[i] != '"') {
      ++i;
      continue;
    }
    // A string from i to its closing quote; a key when ':' follows it.
    size_t end = i + 1;
    while (end < copy.size() && copy[end] != '"') end += copy[end] == '\\' ? 2 : 1;
    size_t next = end + 1;
    while (next < copy.size() &&
           (copy[next] == ' ' || copy[next] == '\n' || copy[next] == '\t' || copy[next] == '\r')) {
      ++next;
    }
    const bool key = next < copy.size() && copy[next] == ':';
    for (size_t k = i + 1; !key && k < end && k < copy.size(); ++k) {
      char& c = copy[k];
      if (c == '\\') {
        k += k + 1 < end && copy[k + 1] == 'u' ? 5 : 1;
        continue;
      }
      const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
      const bool digit = c >= '0' && c <= '9';
      if (!(lower || upper || digit) || ++counter % 7 != 0) continue;
      const char last = lower ? 'z' : upper ? 'Z' : '9';
      const char first = lower ? 'a' : upper ? 'A' : '0';
      c = c == last ? first : static_cast<char>(c + 1);
    }
    i = end + 1;
  }
  return copy;
}

// `pieceSize` 0 reads the bytes in one piece; `threads` 2 or more loads them on
// that many threads (and then ignores `pieceSize`), and deduplicates, counts
// the figures and builds the CSV rows on that many too, in parts, ranges and
// chunks of a few devices, so that even a small database is cut into many.
inline PipelineRun runPipeline(std::string_view bytes, size_t pieceSize = 0, unsigned threads = 1) {
  PipelineRun run;
  PieceSource source(bytes, pieceSize != 0 ? pieceSize : bytes.size() + 1);
  constexpr const char* kName = "pipeline/scanner_devices.json";
  Result<ReportGenerator> loaded =
      threads >= 2 ? parseDatabaseText(bytes, kName, threads) : parseDatabase(source, kName);
  if (!loaded.ok()) {
    run.loadError = loaded.error();
    return run;
  }
  const ReportGenerator& generator = loaded.value();
  run.loadedDevices = generator.database().Devices.size();

  // One map for the whole run, as the tool builds it; it owns the merged
  // records, so it must outlive the report and the export's walk.
  const bool split = threads >= 2;
  const DeviceMap devices = deduplicateDevices(generator, threads, split ? 1 : kMinDedupPart);
  const DeviceCounts counts = countDevices(devices, threads, split ? 1 : kMinCountRange);
  const ReportFigures figures{GenerateStats(counts), analyzeNetwork(counts)};
  Writer out = Writer::toString(&run.report);
  GenerateReport(generator, figures, out);

  run.uniqueDevices = devices.size();
  OutputSink sink = OutputSink::toString(&run.csv);
  run.csvError = writeDevicesCsv(devices, sink, {}, threads, split ? 3 : kCsvChunkDevices);
  if (!run.csvError && !sink.flush()) run.csvError = sink.error();

  // The older side: the mutated copy when it loads, read in one piece.
  const std::string mutated = mutatedCopy(bytes);
  Result<ReportGenerator> olderLoaded = parseDatabaseText(mutated, "pipeline/older.json");
  run.comparedWithMutation = olderLoaded.ok();
  const DeviceMap olderDevices =
      olderLoaded.ok() ? deduplicateDevices(olderLoaded.value()) : DeviceMap();
  const DeviceChanges changes =
      compareDevices(run.comparedWithMutation ? olderDevices : devices, devices);
  run.added = changes.added.size();
  run.removed = changes.removed.size();
  run.changed = changes.changed.size();
  run.unchanged = changes.unchanged;
  printChanges(changes, "pipeline/older.json", out);

  const ExportComparison comparison{"pipeline/older.json", changes};
  const ExportRun exportRun{generator, devices, figures, "fuzz", &comparison};
  OutputSink jsonSink = OutputSink::toString(&run.json);
  run.jsonError = writeJsonDocument(exportRun, jsonSink);

  OutputSink htmlSink = OutputSink::toString(&run.html);
  run.htmlError = writeHtmlReport(exportRun, htmlSink);
  if (!run.htmlError && !htmlSink.flush()) run.htmlError = htmlSink.error();
  return run;
}

}  // namespace scan_report::testing
