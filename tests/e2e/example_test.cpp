// The bundled example database, end to end: the whole report and the whole CSV
// export, byte for byte. These goldens were reviewed by hand once; they guard
// every block of the report and every column of the export together.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

const std::string kGolden = kSource + "/tests/e2e/golden/";

// The golden report names the program as @PROGRAM@, since the hint repeats the
// path the binary was started by.
std::string expectedReport() {
  std::string text = readFile(kGolden + "example_report.txt");
  const std::string placeholder = "@PROGRAM@";
  size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), SCAN_REPORT_BINARY);
  return text;
}

TEST(ExampleDatabase, ReportMatchesGolden) {
  RunResult r = runScanReport({"examples/scanner_devices.json"}, false, kSource);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expectedReport());
}

TEST(ExampleDatabase, ExportMatchesGoldenAndReportsCounts) {
  std::string dir = makeTempDir();
  std::string csv = dir + "/out.csv";
  RunResult r = runScanReport({"examples/scanner_devices.json", csv}, false, kSource);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string report = expectedReport();
  std::string reportOnly = report.substr(0, report.find("💡"));
  EXPECT_EQ(r.out, reportOnly + "📁 Exporting devices to CSV: " + csv +
                       "\n✅ Successfully exported 28 unique devices to " + csv +
                       "\n   (Deduplicated from 31 total device entries)\n");
  EXPECT_EQ(readFile(csv), readFile(kGolden + "example_export.csv"));
  unlink(csv.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace scan_report::testing
