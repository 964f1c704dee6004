// End-to-end runs with --compare: where the block stands in the output, the
// same file on both sides, an older database that fails to load, and exports
// that would overwrite the older database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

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
    ASSERT_TRUE(hasFatalStamp(r.err)) << r.err;
    EXPECT_EQ(r.err.substr(20, c.message.size()), c.message) << r.err;
  }
  unlink(broken.c_str());
  rmdir(dir.c_str());
}

// The older database is often the scanner's only backup: no export may
// overwrite it, by its own name or through a link, and nothing is printed.
TEST(Compare, ExportsOverTheOlderDatabaseAreRefused) {
  const std::string dir = makeTempDir();
  const std::string older = dir + "/older.json";
  const std::string link = dir + "/link.json";
  const std::string olderBytes = readFile(kExample);
  writeFile(older, olderBytes);
  ASSERT_EQ(symlink(older.c_str(), link.c_str()), 0);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--compare", older, kExample, older},
       "Error exporting to CSV: error creating CSV file: the CSV path " + older +
           " is the database file " + older},
      {{"--compare", older, "--json", link, kExample},
       "Error writing JSON file: the JSON path " + link + " is the database file " + older},
      {{"--compare", older, "--html", older, kExample},
       "Error writing HTML report: error creating HTML file: the HTML path " + older +
           " is the database file " + older},
  };
  for (const auto& c : cases) {
    RunResult r = runScanReport(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    ASSERT_GE(r.err.size(), 20u);
    EXPECT_EQ(r.err.substr(20), c.message + "\n");
    EXPECT_EQ(readFile(older), olderBytes) << c.message;
  }
  unlink(link.c_str());
  unlink(older.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace scan_report::testing
