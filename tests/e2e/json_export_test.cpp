// End-to-end runs with --json: the file leaves the console and the CSV as they
// were, and every way writing it can fail is a fatal line with status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

// One fatal line that begins with `message` behind the date and time.
void expectFatal(const RunResult& r, const std::string& message) {
  EXPECT_EQ(r.status, 1);
  ASSERT_TRUE(hasFatalStamp(r.err)) << r.err;
  EXPECT_EQ(r.err.substr(20, message.size()), message) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(JsonExport, FileChangesNeitherTheConsoleNorTheCsv) {
  const std::string dir = makeTempDir();
  const std::string json = dir + "/out.json";
  const std::string csvWith = dir + "/with.csv";
  const std::string csvWithout = dir + "/without.csv";
  RunResult without = runScanReport({kExample, csvWithout});
  RunResult with = runScanReport({"--json", json, kExample, csvWith});
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.err, "");
  std::string expectedOut = without.out;
  // Only the CSV's name differs in the export lines.
  for (size_t at = 0; (at = expectedOut.find("without.csv", at)) != std::string::npos;) {
    expectedOut.replace(at, 11, "with.csv");
  }
  EXPECT_EQ(with.out, expectedOut);
  EXPECT_EQ(readFile(csvWith), readFile(csvWithout));
  EXPECT_EQ(readFile(json).substr(0, 2), "{\n");
  for (const std::string& path : {json, csvWith, csvWithout}) unlink(path.c_str());
  rmdir(dir.c_str());
}

// The whole document of a small comparison, byte for byte: every member,
// its type and its place, the devices, and the changes (a changed serial
// number, a device found again by its name after it moved, one new, one
// gone). Only scripts/update-goldens.sh rewrites the golden file.
TEST(JsonExport, DocumentOfASmallComparisonIsTheGolden) {
  RunResult r = runScanReport({"--compare", "tests/e2e/testdata/compare_older.json", "--json", "-",
                               "tests/e2e/testdata/compare_newer.json"},
                              false, kSource);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, readFile(kSource + "/tests/e2e/golden/compare.json"));
}

TEST(JsonExport, FailuresAreFatal) {
  const std::string dir = makeTempDir();
  const std::string copy = dir + "/db.json";
  writeFile(copy, readFile(kExample));
  const std::string link = dir + "/link.json";
  ASSERT_EQ(symlink(copy.c_str(), link.c_str()), 0);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir + "/missing/out.json",
       "Error writing JSON file: open " + dir + "/missing/out.json: no such file or directory"},
      {dir, "Error writing JSON file: open " + dir + ": is a directory"},
      {"/dev/full", "Error writing JSON file: write /dev/full: no space left on device"},
      {copy, "Error writing JSON file: the JSON path " + copy + " is the database file " + copy},
      {link, "Error writing JSON file: the JSON path " + link + " is the database file " + copy},
  };
  for (const auto& c : cases) {
    RunResult r = runScanReport({"--json", c.path, copy});
    expectFatal(r, c.message);
    // The report came first; no hint follows a failed export.
    EXPECT_NE(r.out.find("NETWORK ANALYSIS"), std::string::npos);
    EXPECT_EQ(r.out.find("💡"), std::string::npos) << c.path;
  }
  EXPECT_EQ(readFile(copy), readFile(kExample));
  unlink(link.c_str());
  unlink(copy.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace scan_report::testing
