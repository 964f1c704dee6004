// A database cut short, as by a full disk or a scanner killed mid-write: every
// prefix of a small valid database must load or be refused with a parse error
// that says where, and whatever loads must report and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run_pipeline.h"

namespace scan_report::testing {
namespace {

TEST(Truncation, EveryPrefixLoadsOrFailsCleanly) {
  // Every field of every record kind, repeated keys, escapes and merges.
  std::ifstream in(
      std::filesystem::path(SCAN_REPORT_SOURCE_DIR) / "tests/export/testdata/export_db.json",
      std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 1000u);

  size_t loaded = 0;
  for (size_t length = 0; length <= whole.size(); ++length) {
    const PipelineRun run = runPipeline(std::string_view(whole).substr(0, length));
    if (run.loadError) {
      const std::string& message = run.loadError->message();
      EXPECT_EQ(message.rfind("error parsing JSON: ", 0), 0u) << length << ": " << message;
      EXPECT_NE(message.find(" at line "), std::string::npos) << length << ": " << message;
      continue;
    }
    ++loaded;
    EXPECT_FALSE(run.csvError.has_value()) << length;
    EXPECT_EQ(run.csv.rfind("Primary_IP,", 0), 0u) << length;
  }
  // Only the whole document, and the whole document less its final line feed.
  EXPECT_EQ(loaded, whole.back() == '\n' ? 2u : 1u);
}

}  // namespace
}  // namespace scan_report::testing
