// Fuzz target: the whole tool on the fuzzer's bytes, in memory. Loads the bytes
// as a database, prints the report into a buffer, exports the CSV, and writes
// the JSON document and the HTML page with a comparison against a mutated copy
// of the same bytes (tests/pipeline/run_pipeline.h, which the regression
// tests share). The JSON document must be valid JSON and the page valid
// UTF-8. The same bytes read in small pieces must give the same run. The
// terminal filter runs over the raw bytes and over the report.
// Any crash, hang, leak or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../pipeline/json_syntax.h"
#include "../pipeline/run_pipeline.h"
#include "util/terminal_text.h"
#include "util/writer.h"

namespace {

bool isControlAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  return c == 0xC2 && i + 1 < text.size() &&
         (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
}

// What the terminal is shown: no control character gets through, the text
// never grows, a second pass changes nothing, and the writer's filtering in
// pieces agrees with filtering the whole text at once.
void checkTerminalFilter(std::string_view text) {
  const std::string shown = scan_report::terminalSafe(text);
  if (shown.size() > text.size()) __builtin_trap();
  for (size_t i = 0; i < shown.size(); ++i) {
    if (isControlAt(shown, i)) __builtin_trap();
  }
  if (scan_report::terminalSafe(shown) != shown) __builtin_trap();
  std::string pieces;
  scan_report::Writer::toString(&pieces, scan_report::Writer::Controls::kShowAsQuestionMarks)
      .print(text);
  if (pieces != shown) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const scan_report::testing::PipelineRun run = scan_report::testing::runPipeline(bytes);
  if (run.csvError || run.jsonError || run.htmlError) __builtin_trap();  // string sinks never fail
  if (!run.loadError) {
    if (!scan_report::testing::JsonSyntax::valid(run.json)) __builtin_trap();
    if (!scan_report::testing::isValidUtf8(run.html)) __builtin_trap();
    if (run.html.rfind("</html>") == std::string::npos) __builtin_trap();
  }
  // Pieces of 1 to 8 bytes cut the input's tokens everywhere the reader's
  // buffer could end.
  const size_t pieceSize = size == 0 ? 1 : 1 + data[size - 1] % 8;
  const scan_report::testing::PipelineRun pieces =
      scan_report::testing::runPipeline(bytes, pieceSize);
  if (pieces.loadError.has_value() != run.loadError.has_value()) __builtin_trap();
  if (run.loadError && pieces.loadError->message() != run.loadError->message()) __builtin_trap();
  if (pieces.report != run.report || pieces.csv != run.csv || pieces.json != run.json ||
      pieces.html != run.html) {
    __builtin_trap();
  }
  checkTerminalFilter(bytes);
  checkTerminalFilter(run.report);
  return 0;
}
