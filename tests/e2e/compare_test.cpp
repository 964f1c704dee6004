// End-to-end runs with --compare: where the block stands in the output, the
// same file on both sides, and an older database that fails to load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "run_binary.h"

namespace scan_report::testing {
namespace {

const std::string kSource = SCAN_REPORT_SOURCE_DIR;
const std::string kExample = kSource + "/examples/scanner_devices.json";

TEST(Compare, BlockFollowsTheAnalysisAndPrecedesTheHintAndExportLines) {
  const std::string dir = makeTempDir();
  const std::string csv = dir + "/out.csv";
  RunResult plain = runScanReport({kExample, csv});
  RunResult compared = runScanReport({"--compare", kExample, kExample, csv});
  EXPECT_EQ(compared.status, 0) << compared.err;
  EXPECT_EQ(compared.err, "");
  // The same file on both sides: every device unchanged, and nothing else of
  // the output differs.
  const std::string block =
      "🔀 CHANGES SINCE scanner_devices.json\n"
      "   New: 0, Gone: 0, Changed: 0, Unchanged: 28\n"
      "\n";
  const size_t exportLines = plain.out.find("📁 Exporting");
  ASSERT_NE(exportLines, std::string::npos);
  std::string expected = plain.out;
  expected.insert(exportLines, block);
  EXPECT_EQ(compared.out, expected);

  RunResult hinted = runScanReport({kExample, "--compare", kExample});
  EXPECT_NE(hinted.out.find(block + "💡 To export to CSV"), std::string::npos) << hinted.out;
  unlink(csv.c_str());
  rmdir(dir.c_str());
}

TEST(Compare, OlderDatabaseThatFailsToLoadStopsBeforeAnyOutput) {
  const std::string dir = makeTempDir();
  const std::string broken = dir + "/broken.json";
  writeFile(broken, "{\"devices\": [");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {broken, "Error loading comparison database: error parsing JSON: "},
      {dir + "/missing.json",
       "Error loading comparison database: error reading file " + dir + "/missing.json: "},
  };
  for (const auto& c : cases) {
    RunResult r = runScanReport({"--compare", c.path, kExample});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(std::regex_search(r.err, std::regex(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )")))
        << r.err;
    EXPECT_EQ(r.err.substr(20, c.message.size()), c.message) << r.err;
  }
  unlink(broken.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace scan_report::testing
