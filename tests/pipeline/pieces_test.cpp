// The loader reads its input in pieces through a small buffer, so any token
// may be cut where a piece ends. Read a piece of one, two, three or seven bytes
// at a time, every input must give exactly what it gives read whole: the same
// records (seen through the report, the CSV and the JSON) or the same error at
// the same line and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_contents.h"
#include "model/json_cursor.h"
#include "run_pipeline.h"
#include "same_run.h"

namespace scan_report::testing {
namespace {

void expectSameInPieces(const std::string& input) {
  const PipelineRun whole = runPipeline(input);
  for (const size_t piece : {1, 2, 3, 7}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    expectSameRun(whole, runPipeline(input, piece));
  }
}

TEST(Pieces, EveryFuzzSeedReadsAlikeInPieces) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(SCAN_REPORT_SOURCE_DIR) +
                                                               "/tests/fuzz/corpus")) {
    SCOPED_TRACE(entry.path().filename().string());
    expectSameInPieces(contents(entry.path()));
  }
}

TEST(Pieces, TokensCutAnywhereReadAlike) {
  const std::string device =
      R"({"id": "d\u00e9v\ud83d\ude00\"x\\", "primary_ip" :  "10.0.0.1", "vendor": "Caf)"
      "\xC3\xA9 \xF0\x9F\x98\x80 \xFF\xC3"
      R"(", "scan_count": -12345678901234, "confidence_score": 1e2, )"
      R"("identity_confidence": 7, "mac_addresses": [null, "aa:bb", ""], "snmp_data_by_ip": )"
      R"({"10.0.0.1": {"a": [1.5e-3, true, false, null, {"b": "\ud800"}], "a": 0}}})";
  const std::string longKey(300 << 10, 'k');  // longer than the reader's buffer
  const std::vector<std::string> inputs = {
      "{\"devices\": {\"1\": " + device + ",\r\n\t\"2\": null}, \"version\": \"1\"}",
      "{\"devices\": {\"" + longKey + "\"   \n  :  " + device + "}}",
      "{\n\"version\": \"1\",\n  \"devices\": {\"1\": {\"scan_count\": 1.5}}}",
      "{\n\"version\": \"1\",\n\n   \"devices\": {\"1\": {\"vendor\": \"a\\x\"}}}",
      "{\"version\": \"1\", \n \"last_updated\": \"\\ud83d\\u",
      "{\"version\": \"1\"}\n\n  x",
      "{\"sessions\": [{\"devices_found\": 123456789012345678901234567890}]}",
      "\xEF\xBB\xBF{}",
      "",
      "  nul",
      "-",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 80));
    expectSameInPieces(input);
  }
}

TEST(Pieces, ErrorsFarBeyondTheBufferKeepTheirLineAndColumn) {
  // Lines of every length around a word of eight bytes, over several
  // buffers' worth of input, then a stray byte.
  std::string input = "{\"version\": \"1\"";
  size_t lines = 1;
  for (size_t i = 0; input.size() < 3 * JsonCursor::kBufferSize; ++i, ++lines) {
    input += std::string(i % 19, ' ') + "\n";
  }
  input += "   x";
  const std::string expected = "error parsing JSON: unexpected 'x'; expected ',' or '}' at line " +
                               std::to_string(lines) + ", column 4";
  for (const size_t piece : {size_t{0}, size_t{1}, size_t{4096}}) {
    const PipelineRun run = runPipeline(input, piece);
    ASSERT_TRUE(run.loadError.has_value());
    EXPECT_EQ(run.loadError->message(), expected) << piece;
  }
}

}  // namespace
}  // namespace scan_report::testing
