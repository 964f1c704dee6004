// The README shows the start of the report on the example database; it must be
// the tool's real output (the example golden, which another test compares with
// the binary's output).
#include <gtest/gtest.h>

#include <string>

#include "run_binary.h"

namespace scan_report::testing {
namespace {

TEST(Readme, ExampleOutputIsTheRealReport) {
  const std::string source = SCAN_REPORT_SOURCE_DIR;
  std::string readme = readFile(source + "/README.md");
  const std::string marker = "<!-- example-output";
  size_t at = readme.find(marker);
  ASSERT_NE(at, std::string::npos);
  size_t start = readme.find("```text\n", at);
  ASSERT_NE(start, std::string::npos);
  start += 8;
  size_t end = readme.find("```\n", start);
  ASSERT_NE(end, std::string::npos);
  std::string shown = readme.substr(start, end - start);
  ASSERT_GT(shown.size(), 200u);
  std::string real = readFile(source + "/tests/e2e/golden/example_report.txt");
  EXPECT_EQ(real.substr(0, shown.size()), shown);
}

}  // namespace
}  // namespace scan_report::testing
