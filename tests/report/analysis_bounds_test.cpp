// The density classes, recommendation tiers and SNMP strategies of the whole
// report at their bounds: exactly on a bound stays in the lower class, and a
// value just above it moves up even where it prints the same after rounding.
// Every class and tier is printed here whole, wording included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_fixture.h"

namespace scan_report {
namespace {

using testing::generatedDatabase;
using testing::loadText;
using testing::reportOf;

// The lines of `report` that start with one of `prefixes`, in report order.
std::vector<std::string> linesStartingWith(const std::string& report,
                                           const std::vector<std::string>& prefixes) {
  // Compares from the start of each line, so indentation is part of a prefix: "   SNMP" with three
  // spaces does not match a line indented by five. An empty report gives an empty list.
  std::vector<std::string> found;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    // A last line without a line feed still counts. It runs to the end of the report, and start
    // then becomes size + 1, which ends the loop.
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    for (const std::string& prefix : prefixes) {
      // There is no break, so a line that matched two prefixes would be listed twice. The prefixes
      // in each call below must therefore not overlap.
      if (line.starts_with(prefix)) found.push_back(line);
    }
    start = end + 1;
  }
  return found;
}

// The lines the density decides: its class, with what that means for
// scanning, and the recommended tier.
struct ExpectedDensity {
  const char* name;
  const char* characteristics;
};
const ExpectedDensity kVerySparse = {"Very Sparse",
                                     "Very low device density - maximum speed settings viable"};
const ExpectedDensity kSparse = {"Sparse", "Low device density - aggressive scanning possible"};
const ExpectedDensity kModerate = {"Moderate",
                                   "Balanced density - standard scanning settings work well"};
const ExpectedDensity kDense = {"Dense", "High device count - moderate scanning speeds optimal"};
// The highest class has no tier of its own: the table below pairs it with kDenseTier, so crossing
// 100 devices per subnet changes the class lines but not the recommendation.
const ExpectedDensity kVeryDense = {
    "Very Dense", "High device concentration - conservative scanning recommended"};

struct Tier {
  const char* concurrency;
  const char* timeout;
  const char* rationale;
};
const Tier kSparsestTier = {"100+", "2-3 seconds", "Very sparse - maximum speed settings viable"};
const Tier kSparseTier = {"70-100", "3-4 seconds",
                          "Sparse network - aggressive scanning for faster completion"};
const Tier kModerateTier = {
    "50-70", "4 seconds",
    "Moderate density - balanced speed and reliability (your optimal settings)"};
const Tier kDenseTier = {
    "25-50", "4-5 seconds",
    "Dense network - conservative approach to avoid overwhelming infrastructure"};

// Each bound (5, 20, 50 and 100) is tried exactly, slightly above and, except for 20 and 50, one
// whole device above. A class chosen from the printed figure instead of the real quotient would
// fail the middle rows.
TEST(AnalysisBounds, DensityClassAndTierAreStrictOnTheUnroundedDensity) {
  struct Case {
    int64_t devices;
    int64_t subnets;
    const char* density;
    // Both references bind to the constants above, so rows of one class share the same expected
    // wording.
    const ExpectedDensity& densityClass;
    const Tier& tier;
  };
  // Spreading devices over 25 subnets gives steps of 0.04, small enough to vanish in one decimal.
  // 126 / 25 = 5.04 prints as 5.0 like 5 / 1, yet must be Sparse where 5 / 1 is Very Sparse.
  const Case cases[] = {
      {1, 1, "1.0", kVerySparse, kSparsestTier},
      {5, 1, "5.0", kVerySparse, kSparsestTier},
      {126, 25, "5.0", kSparse, kSparseTier},  // 5.04
      {6, 1, "6.0", kSparse, kSparseTier},
      {20, 1, "20.0", kSparse, kSparseTier},
      {501, 25, "20.0", kModerate, kModerateTier},  // 20.04
      {50, 1, "50.0", kModerate, kModerateTier},
      {1251, 25, "50.0", kDense, kDenseTier},  // 50.04
      {100, 1, "100.0", kDense, kDenseTier},
      {2501, 25, "100.0", kVeryDense, kDenseTier},  // 100.04
      {101, 1, "101.0", kVeryDense, kDenseTier},
      {250, 1, "250.0", kVeryDense, kDenseTier},
  };
  for (const Case& c : cases) {
    // The third argument is the number of SNMP devices, kept at zero because only the density
    // matters here.
    const std::string report =
        reportOf(loadText(generatedDatabase(c.devices, c.subnets, 0), "bounds.json"));
    // The prefix "     Recommended" picks up both the concurrency and the timeout line. Comparing
    // whole lists also fixes the order of the lines and fails if one is missing or printed twice.
    EXPECT_EQ(linesStartingWith(
                  report, {"   Network Density:", "   Network Classification:",
                           "   Scanning Characteristics:", "     Recommended", "     Rationale:"}),
              (std::vector<std::string>{
                  std::string("   Network Density: ") + c.density + " devices per /24 subnet",
                  std::string("   Network Classification: ") + c.densityClass.name,
                  std::string("   Scanning Characteristics: ") + c.densityClass.characteristics,
                  std::string("     Recommended Concurrency: ") + c.tier.concurrency,
                  std::string("     Recommended Timeout: ") + c.tier.timeout,
                  std::string("     Rationale: ") + c.tier.rationale}))
        << c.devices << " devices in " << c.subnets << " subnets";
  }
}

// Up to and including 30% is basic discovery, above that up to and including 60% is selective, and
// anything higher is full fingerprinting.
TEST(AnalysisBounds, SnmpStrategyIsStrictOnTheUnroundedShare) {
  struct Case {
    int64_t devices;
    int64_t snmpDevices;
    const char* share;
    const char* strategy;
  };
  // About a thousand devices are needed to pass a bound by less than the printed decimal: 301 /
  // 1003 is 30.01%, shown as 30.0% but already selective.
  const Case cases[] = {
      {10, 3, "30.0%", "Basic discovery focus (low SNMP adoption)"},
      {1003, 301, "30.0%", "Selective fingerprinting (moderate SNMP adoption)"},  // 30.01
      {5, 3, "60.0%", "Selective fingerprinting (moderate SNMP adoption)"},
      {1001, 601, "60.0%", "Enable full fingerprinting (high SNMP adoption)"},  // 60.04
      {3, 1, "33.3%", "Selective fingerprinting (moderate SNMP adoption)"},
      {3, 2, "66.7%", "Enable full fingerprinting (high SNMP adoption)"},
  };
  for (const Case& c : cases) {
    const std::string report =
        reportOf(loadText(generatedDatabase(c.devices, 10, c.snmpDevices), "bounds.json"));
    const std::string count = std::to_string(c.snmpDevices);
    // The first prefix stops before the colon on purpose, so it finds both "SNMP Enabled:" and
    // "SNMP Enabled Devices:". The two lines must agree on count and share.
    EXPECT_EQ(linesStartingWith(report, {"   SNMP Enabled", "     SNMP Strategy:"}),
              (std::vector<std::string>{"   SNMP Enabled: " + count + " (" + c.share + ")",
                                        "   SNMP Enabled Devices: " + count + " (" + c.share + ")",
                                        std::string("     SNMP Strategy: ") + c.strategy}))
        << c.snmpDevices << " of " << c.devices;
  }
}

}  // namespace
}  // namespace scan_report
