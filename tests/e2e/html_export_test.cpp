// End-to-end runs with --html -: the page goes to standard output, which then
// carries nothing else, and the page and the CSV are those of a run that
// writes the page to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

const std::string kHostile = kSource + "/tests/export/testdata/hostile_db.json";

TEST(HtmlExport, DashWritesThePageAloneToStandardOutput) {
  const std::string dir = makeTempDir();
  const std::string page = dir + "/page.html";
  const std::string csvFile = dir + "/file.csv";
  const std::string csvDash = dir + "/dash.csv";
  RunResult toFile = runScanReport({"--html", page, "--compare", kExample, kHostile, csvFile});
  RunResult toDash = runScanReport({"--html", "-", "--compare", kExample, kHostile, csvDash});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toDash.status, 0) << toDash.err;
  EXPECT_EQ(toDash.err, "");
  EXPECT_EQ(toDash.out, readFile(page));
  EXPECT_EQ(readFile(csvDash), readFile(csvFile));
  EXPECT_EQ(toDash.out.substr(0, 16), "<!DOCTYPE html>\n");
  for (const std::string& path : {page, csvFile, csvDash}) unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(HtmlExport, JsonAndHtmlCannotBothTakeStandardOutput) {
  RunResult r = runScanReport({"--json", "-", "--html", "-", kExample});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--json - and --html - cannot both write to standard output"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace scan_report::testing
