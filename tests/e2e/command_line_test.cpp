// End-to-end runs of the built binary: usage, missing and unreadable files,
// malformed input and the example database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

// The fatal line: local date and time, a blank, the message, a line feed.
void expectFatalLine(const std::string& err, const std::string& message) {
  EXPECT_EQ(fatalMessage(err), message);
}

TEST(CommandLine, NoArgumentsPrintsUsageAndFails) {
  RunResult r = runScanReport({});
  const std::string p = SCAN_REPORT_BINARY;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Usage: " + p + " <scanner_devices.json> [export.csv]\n\nExample:\n  " + p +
                       " scanner_devices.json\n  " + p +
                       " scanner_devices.json devices_export.csv\n");
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, MissingFileIsFatal) {
  for (std::string path : {"/nonexistent/scanner.json", "no-such-file.json"}) {
    RunResult r = runScanReport({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    expectFatalLine(r.err, "File does not exist: " + path);
  }
}

TEST(CommandLine, PathThatCannotBeReadFailsInTheRead) {
  // Paths that exist, or whose status cannot be had for another reason than
  // their absence: the read reports them with its reason.
  std::string dir = makeTempDir();
  for (const std::string& path : {dir, kExample + "/inner.json"}) {
    RunResult r = runScanReport({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string prefix = "Error creating report generator: error reading file " + path + ": ";
    EXPECT_EQ(r.err.substr(20, prefix.size()), prefix) << r.err;
  }
  rmdir(dir.c_str());
}

TEST(CommandLine, MalformedFileFailsToParse) {
  std::string dir = makeTempDir();
  for (std::string bytes : {"", "{", "{} x", "\xEF\xBB\xBF{}", "[]", R"({"total_devices": "3"})"}) {
    writeFile(dir + "/db.json", bytes);
    RunResult r = runScanReport({dir + "/db.json"});
    EXPECT_EQ(r.status, 1) << bytes;
    EXPECT_EQ(r.out, "") << bytes;
    std::string prefix = "Error creating report generator: error parsing JSON: ";
    EXPECT_EQ(r.err.substr(20, prefix.size()), prefix) << bytes << r.err;
  }
  unlink((dir + "/db.json").c_str());
  rmdir(dir.c_str());
}

TEST(CommandLine, ExampleDatabaseEndsWithTheExportHint) {
  RunResult r = runScanReport({kExample});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string hint = "💡 To export to CSV, run:\n   " + std::string(SCAN_REPORT_BINARY) + " " +
                     kExample + " devices_export.csv\n";
  ASSERT_GE(r.out.size(), hint.size());
  EXPECT_EQ(r.out.substr(r.out.size() - hint.size()), hint);
}

}  // namespace
}  // namespace scan_report::testing
