// Every seed of the fuzz corpus, run through the whole tool exactly as the fuzz
// target runs it. Inputs on which the fuzzer found a fault are kept there as
// seeds too, so this is also the regression test of every fuzz finding: each
// file must either load, report and export, or be refused with a parse error,
// and under the sanitizer build any memory error, leak or undefined behaviour
// fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_contents.h"
#include "json_syntax.h"
#include "run_pipeline.h"

namespace scan_report::testing {
namespace {

const std::filesystem::path kSource = SCAN_REPORT_SOURCE_DIR;

TEST(FuzzCorpus, EverySeedRunsCleanly) {
  size_t seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(kSource / "tests" / "fuzz" / "corpus")) {
    if (!entry.is_regular_file()) continue;
    ++seeds;
    SCOPED_TRACE(entry.path().filename().string());
    const PipelineRun run = runPipeline(contents(entry.path()));
    if (run.loadError) {
      EXPECT_EQ(run.loadError->message().rfind("error parsing JSON: ", 0), 0u)
          << run.loadError->message();
      continue;
    }
    EXPECT_FALSE(run.csvError.has_value());
    EXPECT_NE(run.report.find("DATABASE OVERVIEW"), std::string::npos);
    EXPECT_EQ(run.csv.rfind("Primary_IP,", 0), 0u);
    EXPECT_FALSE(run.jsonError.has_value());
    EXPECT_EQ(run.json.rfind("{\n  \"format\": \"scan-report\",", 0), 0u);
    EXPECT_TRUE(JsonSyntax::valid(run.json));
    EXPECT_FALSE(run.htmlError.has_value());
    EXPECT_TRUE(isValidUtf8(run.html));
    EXPECT_NE(run.html.rfind("</html>"), std::string::npos);
  }
  EXPECT_GT(seeds, 0u);
}

// The fuzz target compares each input with a mutated copy of itself: on the
// example that copy loads and differs, so the comparison's every part runs.
TEST(FuzzCorpus, MutatedCopyOfTheExampleGivesChanges) {
  const PipelineRun run = runPipeline(contents(kSource / "examples" / "scanner_devices.json"));
  ASSERT_FALSE(run.loadError.has_value());
  EXPECT_TRUE(run.comparedWithMutation);
  EXPECT_GT(run.added, 0u);
  EXPECT_GT(run.removed, 0u);
  EXPECT_GT(run.changed, 0u);
  EXPECT_NE(run.html.find("id=\"changes-new\""), std::string::npos);
  EXPECT_TRUE(JsonSyntax::valid(run.json));
}

}  // namespace
}  // namespace scan_report::testing
