/*
 * Compares the infrastructure breakdown and the scanning estimates with whole expected strings, so
 * wording, indentation and rounding are all pinned. Two tests send the output through a Writer
 * into a local string and read that string while the writer is still alive. The last test calls
 * estimateLine directly, with durations that the five fixed subnet rows do not produce.
 */
#include "report/infrastructure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scan_report {
namespace {

TEST(InfrastructureBreakdown, ExactWholeNamesPerCategory) {
  // The counts add up to 32, the total passed below. The first thirteen names give 7 + 5 + 5 = 17;
  // the last four hold the other 15 and reach no category, so case, spaces and plurals matter.
  const ViewCounts typeCounts = {
      {"router", 3},  {"switch", 1},      {"firewall", 1}, {"wireless", 1}, {"access_point", 1},
      {"server", 2},  {"workstation", 1}, {"laptop", 1},   {"printer", 1},  {"monitor", 2},
      {"ups", 1},     {"pdu", 1},         {"kvm", 1},      {"Router", 5},   {"access point", 5},
      {"unknown", 4}, {"routers", 1},
  };
  std::string text;
  Writer out = Writer::toString(&text);
  analyzeInfrastructureTypes(typeCounts, 32, out);
  EXPECT_EQ(text,
            "   Infrastructure Breakdown:\n"
            "     Network Infrastructure: 7 devices (21.9%)\n"
            "     End User Equipment: 5 devices (15.6%)\n"
            "     Management Systems: 5 devices (15.6%)\n");

  // The writer still points at text, so clearing the string is enough to reuse it. Empty
  // categories keep their lines.
  text.clear();
  analyzeInfrastructureTypes(ViewCounts{{"unknown", 1}}, 1, out);
  EXPECT_EQ(text,
            "   Infrastructure Breakdown:\n"
            "     Network Infrastructure: 0 devices (0.0%)\n"
            "     End User Equipment: 0 devices (0.0%)\n"
            "     Management Systems: 0 devices (0.0%)\n");
}

TEST(Estimates, ExpectedDevicesPerRowAndTimeForms) {
  struct Case {
    double density;
    std::vector<int64_t> expected;  // /24, /22, /20, /19, /18
  };
  // Expected devices are density * hosts / 254, cut rather than rounded: 3.0 * 8190 / 254 is 96.7
  // and gives 96.
  const Case cases[] = {
      {3.0, {3, 12, 48, 96, 193}},
      {3.5, {3, 14, 56, 112, 225}},
      {1.0, {1, 4, 16, 32, 64}},
      {0.5, {0, 2, 8, 16, 32}},
  };
  for (const Case& c : cases) {
    std::string text;
    Writer out = Writer::toString(&text);
    estimateScanningPerformance(c.density, out);
    const auto& e = c.expected;
    EXPECT_EQ(text,
              "   Performance Estimates (based on your 16.9 IPs/sec optimal rate):\n"
              "     /24 subnet (254 hosts): 15 seconds, ~" +
                  std::to_string(e[0]) +
                  " devices expected\n"
                  "     /22 subnet (1022 hosts): 1.0 minutes, ~" +
                  std::to_string(e[1]) +
                  " devices expected\n"
                  "     /20 subnet (4094 hosts): 4.0 minutes, ~" +
                  std::to_string(e[2]) +
                  " devices expected\n"
                  "     /19 subnet (8190 hosts): 8.1 minutes, ~" +
                  std::to_string(e[3]) +
                  " devices expected\n"
                  "     /18 subnet (16382 hosts): 16.2 minutes, ~" +
                  std::to_string(e[4]) + " devices expected\n")
        << c.density;
  }
}

TEST(Estimates, LineFormsAtTheMinuteAndHourBounds) {
  struct Case {
    double seconds;
    const char* time;
  };
  // The unit follows the unrounded seconds, so 59.9 prints as "60 seconds". Halves round to even:
  // 0.5 gives 0, 1.5 gives 2.
  const Case cases[] = {
      {59.4, "59 seconds"}, {59.9, "60 seconds"}, {60, "1.0 minutes"}, {3599, "60.0 minutes"},
      {3600, "1.0 hours"},  {0.5, "0 seconds"},   {1.5, "2 seconds"},  {90000, "25.0 hours"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(estimateLine("/16", 65534, c.seconds, 2.0),
              std::string("     /16 subnet (65534 hosts): ") + c.time + ", ~516 devices expected\n")
        << c.seconds;
  }
}

}  // namespace
}  // namespace scan_report
