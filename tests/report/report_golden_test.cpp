// The whole report, byte for byte, for small databases that reach every block
// and every conditional line.
#include <gtest/gtest.h>

#include <string>

#include "report_fixture.h"

namespace scan_report {
namespace {

using testing::expectGolden;
using testing::generatedDatabase;
using testing::loadFixture;
using testing::loadText;
using testing::reportOf;

// Merged records, unknown and case-different vendors, all three confidence
// ranges at their bounds, count ties in every list, discovery lines in their
// written offsets, a configuration with backups.
TEST(ReportGolden, Basic) { expectGolden(reportOf(loadFixture("basic.json")), "basic.txt"); }

// No devices: zero counts with 0.0%, headings without rows, no configuration
// (a null one), and the short analysis.
TEST(ReportGolden, EmptyDatabase) {
  expectGolden(reportOf(loadFixture("empty.json")), "empty.txt");
}

// One device on an address without a /24 key: no discovery lines (one side
// unreadable), no Least Populated line, backups disabled so no backup count.
TEST(ReportGolden, SingleDevice) {
  expectGolden(reportOf(loadFixture("single_device.json")), "single_device.txt");
}

// Columns counted in characters and never cut, hostnames shortened without
// splitting a character, a NUL byte printed whole, the cuts at 10 and 8 rows,
// a negative discovery span and a singular Least Populated line.
TEST(ReportGolden, WidthsAndCuts) {
  expectGolden(reportOf(loadFixture("widths_and_cuts.json")), "widths_and_cuts.txt");
}

// 2501 devices over 25 subnets: four-digit counts, ties by name in the subnet
// lists and by IP in the scanned list, a density printed as 100.0 but classed
// above 100.
TEST(ReportGolden, ManyDevicesWithTies) {
  expectGolden(reportOf(loadText(generatedDatabase(2501, 25, 1500), "generated/dense.json")),
               "many_devices.txt");
}

}  // namespace
}  // namespace scan_report
