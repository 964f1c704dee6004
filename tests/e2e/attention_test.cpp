// End-to-end runs with --attention, --brief and --exit-code: where the block
// stands, what --brief leaves out, and the exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

const std::string kBefore = kSource + "/tests/report/fixtures/attention_before.json";
const std::string kAfter = kSource + "/tests/report/fixtures/attention_after.json";
const std::string kEmpty = kSource + "/tests/report/fixtures/empty.json";

TEST(Attention, BlockFollowsTheAnalysisAndPrecedesTheChanges) {
  const RunResult plain = runScanReport({kAfter});
  const RunResult both = runScanReport({"--attention", "--compare", kBefore, kAfter});
  const RunResult brief = runScanReport({"--brief", "--attention", "--compare", kBefore, kAfter});
  const RunResult changesOnly = runScanReport({"--brief", "--compare", kBefore, kAfter});
  ASSERT_EQ(both.status, 0) << both.err;
  ASSERT_EQ(brief.status, 0) << brief.err;
  // --brief: the two blocks and nothing else, the attention block first.
  ASSERT_TRUE(brief.out.starts_with("🚩 NEEDS ATTENTION\n")) << brief.out;
  const size_t changes = brief.out.find("🔀 CHANGES SINCE attention_before.json\n");
  ASSERT_NE(changes, std::string::npos);
  EXPECT_EQ(brief.out.substr(changes), changesOnly.out);
  EXPECT_EQ(brief.out.find("💡"), std::string::npos);
  // Without --brief: the plain report with the blocks before the hint.
  const size_t hint = plain.out.find("💡 To export");
  ASSERT_NE(hint, std::string::npos);
  std::string expected = plain.out;
  expected.insert(hint, brief.out);
  EXPECT_EQ(both.out, expected);
}

TEST(Attention, ExitStatuses) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      // Without --exit-code a run that gets to its end is 0, whatever it lists.
      {{"--attention", "--compare", kBefore, kAfter}, 0},
      {{"--exit-code", "--attention", "--compare", kBefore, kAfter}, 3},
      {{"--exit-code", "--attention", kAfter}, 3},
      {{"--exit-code", "--brief", "--compare", kBefore, kAfter}, 3},
      // The same file on both sides: no changes; but the example has an
      // unknown vendor, so the attention block lists something.
      {{"--exit-code", "--compare", kExample, kExample}, 0},
      {{"--exit-code", "--attention", "--compare", kExample, kExample}, 3},
      // Nothing asked for lists anything.
      {{"--exit-code", "--attention", kEmpty}, 0},
      {{"--exit-code", kAfter}, 0},
      // Errors stay 1.
      {{"--exit-code", "--attention", kSource + "/no-such-file.json"}, 1},
      {{"--exit-code", "--brief", kAfter}, 1},
      {{"--exit-code", "--attention", "--stale-days", "x", kAfter}, 1},
  };
  for (const auto& c : cases) {
    const RunResult r = runScanReport(c.args);
    std::string joined;
    for (const std::string& arg : c.args) joined.append(arg).append(" ");
    EXPECT_EQ(r.status, c.status) << joined << r.err;
  }
}

TEST(Attention, StaleDaysMovesTheThreshold) {
  const RunResult lax = runScanReport({"--brief", "--attention", "--stale-days", "60", kAfter});
  const RunResult strict = runScanReport({"--brief", "--attention", "--stale-days=0", kAfter});
  EXPECT_NE(lax.out.find("Stale: 1,"), std::string::npos) << lax.out;
  EXPECT_NE(lax.out.find("Stale (not seen for more than 60 days):"), std::string::npos);
  EXPECT_NE(strict.out.find("Stale: 3,"), std::string::npos) << strict.out;
}

}  // namespace
}  // namespace scan_report::testing
