// The paths of the source tree's databases and expected files that several
// end-to-end tests run the binary on. Each test file names here what more than
// one file uses; a database only one test reads stays in that test.
#pragma once

#include <string>

namespace scan_report::testing {

inline const std::string kSource = SCAN_REPORT_SOURCE_DIR;
inline const std::string kExample = kSource + "/examples/scanner_devices.json";
// The export fixture and the CSV it must give, byte for byte.
inline const std::string kFixture = kSource + "/tests/export/testdata/export_db.json";
inline const std::string kExpectedCsv = kSource + "/tests/export/testdata/export_expected.csv";

}  // namespace scan_report::testing
