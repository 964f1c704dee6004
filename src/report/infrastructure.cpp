/*
 * Turns device type counts, device density and the SNMP share into the figures and text lines of
 * three report blocks. Each block has a computing function (countInfrastructureTypes,
 * recommendScanSettings, estimateScans), a printing one, and a wrapper that chains the two for
 * callers that want only the output. The tiers and network sizes are constants, so the figures
 * depend on the arguments alone, and the views in them point at string literals that outlive every
 * result.
 */
#include "report/infrastructure.h"

#include <array>
#include <cmath>
#include <limits>

#include "report/report_lines.h"
#include "util/format.h"

namespace scan_report {

namespace {

constexpr std::array<std::string_view, 5> kInfrastructureTypes = {"router", "switch", "firewall",
                                                                  "wireless", "access_point"};
constexpr std::array<std::string_view, 4> kEndUserTypes = {"workstation", "laptop", "server",
                                                           "printer"};
constexpr std::array<std::string_view, 4> kManagementTypes = {"ups", "pdu", "kvm", "monitor"};

template <size_t N>
bool isOneOf(std::string_view type, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) {
    if (type == name) return true;
  }
  return false;
}

struct Tier {
  std::string_view concurrency;
  std::string_view timeout;
  std::string_view rationale;
};

Tier recommendationTier(double avgDensity) {
  if (avgDensity > 50) {
    return {"25-50", "4-5 seconds",
            "Dense network - conservative approach to avoid overwhelming infrastructure"};
  }
  if (avgDensity > 20) {
    return {"50-70", "4 seconds",
            "Moderate density - balanced speed and reliability (your optimal settings)"};
  }
  if (avgDensity > 5) {
    return {"70-100", "3-4 seconds", "Sparse network - aggressive scanning for faster completion"};
  }
  return {"100+", "2-3 seconds", "Very sparse - maximum speed settings viable"};
}

// Same top-down order as the density tiers: a share of exactly 60 is still moderate and exactly 30
// is low. A NaN share, as 0 of 0 devices gives, fails both tests and gets the basic strategy.
std::string_view snmpStrategy(double snmpPercentage) {
  if (snmpPercentage > 60) return "Enable full fingerprinting (high SNMP adoption)";
  if (snmpPercentage > 30) return "Selective fingerprinting (moderate SNMP adoption)";
  return "Basic discovery focus (low SNMP adoption)";
}

// Truncates toward zero; values beyond the int64 range (never reached with a
// real density) are clamped instead of overflowing.
int64_t truncateToInt(double value) {
  // As a double this power of two is exact, while the largest int64 is not, so the upper test must
  // be >= for the cast below to stay in range.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // NaN compares false with both limits and would otherwise reach the cast, which is undefined for
  // it.
  if (std::isnan(value)) return 0;
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(value);
}

// Multiply before dividing, as the estimate is defined.
int64_t expectedDevicesAt(int64_t hosts, double avgDensity) {
  // With 1022 hosts and a density of 10 this is 10220 / 254 = 40.2, so 40 devices. A full /24 has
  // 254 hosts and gives back the density itself, without its fraction.
  return truncateToInt(static_cast<double>(hosts) * avgDensity / 254);
}

struct ScanRate {
  std::string_view network;
  int64_t hosts;
};

// Usable addresses of each prefix, 2^(32 - prefix) - 2.
constexpr std::array<ScanRate, 5> kScanRates = {
    {{"/24", 254}, {"/22", 1022}, {"/20", 4094}, {"/19", 8190}, {"/18", 16382}}};

}  // namespace

InfrastructureBreakdown countInfrastructureTypes(const ViewCounts& typeCounts) {
  InfrastructureBreakdown breakdown;
  // The three name lists share no entry, so the order of the tests does not matter. A type in none
  // of them is dropped, which is why the three sums can stay below the device total.
  for (const auto& [type, count] : typeCounts) {
    if (isOneOf(type, kInfrastructureTypes)) {
      breakdown.infrastructureDevices += count;
    } else if (isOneOf(type, kEndUserTypes)) {
      breakdown.endUserDevices += count;
    } else if (isOneOf(type, kManagementTypes)) {
      breakdown.managementDevices += count;
    }
  }
  return breakdown;
}

// Shares are taken of all devices, not of the three sums, so they need not add up to 100%.
void printInfrastructureBreakdown(const InfrastructureBreakdown& breakdown, int64_t totalDevices,
                                  Writer& out) {
  out.print("   Infrastructure Breakdown:\n");
  printShareLine("     Network Infrastructure: ", breakdown.infrastructureDevices, " devices",
                 totalDevices, out);
  printShareLine("     End User Equipment: ", breakdown.endUserDevices, " devices", totalDevices,
                 out);
  printShareLine("     Management Systems: ", breakdown.managementDevices, " devices", totalDevices,
                 out);
}

void analyzeInfrastructureTypes(const ViewCounts& typeCounts, int64_t totalDevices, Writer& out) {
  printInfrastructureBreakdown(countInfrastructureTypes(typeCounts), totalDevices, out);
}

ScanRecommendations recommendScanSettings(double avgDensity, int64_t snmpDevices,
                                          int64_t totalDevices) {
  const double snmpPercentage = percentage(snmpDevices, totalDevices);
  const Tier tier = recommendationTier(avgDensity);
  // Keeps the unrounded share that chose the strategy, so that other outputs can show it without
  // computing it again.
  return {tier.concurrency, tier.timeout, tier.rationale, snmpStrategy(snmpPercentage),
          snmpPercentage};
}

void printRecommendations(const ScanRecommendations& recommendations, Writer& out) {
  out.print("   Optimization Recommendations:\n");
  // One buffer serves all four lines: the first appends to the empty string, the others assign,
  // which drops the line before.
  std::string line;
  line.append("     Recommended Concurrency: ").append(recommendations.concurrency).append("\n");
  out.print(line);
  line.assign("     Recommended Timeout: ").append(recommendations.timeout).append("\n");
  out.print(line);
  line.assign("     Rationale: ").append(recommendations.rationale).append("\n");
  out.print(line);
  line.assign("     SNMP Strategy: ").append(recommendations.snmpStrategy).append("\n");
  out.print(line);
}

void generateOptimizationRecommendations(double avgDensity, int64_t snmpDevices,
                                         int64_t totalDevices, Writer& out) {
  printRecommendations(recommendScanSettings(avgDensity, snmpDevices, totalDevices), out);
}

namespace {

// For a /24 at a density of 10 the line reads "/24 subnet (254 hosts): 15 seconds, ~10 devices
// expected", indented by five spaces.
std::string estimateLineOf(const ScanEstimate& estimate) {
  std::string line("     ");
  line.append(estimate.network).append(" subnet (");
  appendInt(line, estimate.hosts);
  line.append(" hosts): ");
  appendScanTime(line, estimate.seconds);
  line.append(", ~");
  appendInt(line, estimate.expectedDevices);
  line.append(" devices expected\n");
  return line;
}

}  // namespace

// The unit is chosen from the unrounded minutes, before any formatting. A /22 takes 10220 / 169 =
// 60.5 seconds, just over a minute, and so prints as "1.0 minutes".
void appendScanTime(std::string& out, double seconds) {
  const double minutes = seconds / 60;
  if (minutes < 1) {
    appendFixed(out, seconds, 0);
    out.append(" seconds");
  } else if (minutes < 60) {
    appendFixed(out, minutes, 1);
    out.append(" minutes");
  } else {
    appendFixed(out, minutes / 60, 1);
    out.append(" hours");
  }
}

// Takes `seconds` as given and does not check it against `hosts`; only the expected devices are
// worked out here.
std::string estimateLine(std::string_view network, int64_t hosts, double seconds,
                         double avgDensity) {
  return estimateLineOf({network, hosts, seconds, expectedDevicesAt(hosts, avgDensity)});
}

// The result has one slot for each row of kScanRates, in the same order. A new row there needs the
// array size changed here, in printEstimates and in their declarations, or the loop would write
// past the end.
std::array<ScanEstimate, 5> estimateScans(double avgDensity) {
  std::array<ScanEstimate, 5> estimates;
  for (size_t i = 0; i < kScanRates.size(); ++i) {
    const ScanRate& rate = kScanRates[i];
    // hosts / 16.9 as the exact quotient hosts * 10 / 169, rounded once.
    const double seconds =
        static_cast<double>(rate.hosts * 10) / static_cast<double>(kScanRateTenthsPerSecond);
    estimates[i] = {rate.network, rate.hosts, seconds, expectedDevicesAt(rate.hosts, avgDensity)};
  }
  return estimates;
}

void printEstimates(const std::array<ScanEstimate, 5>& estimates, Writer& out) {
  std::string heading("   Performance Estimates (based on your ");
  heading.append(kScanRateText).append(" optimal rate):\n");
  out.print(heading);
  for (const ScanEstimate& estimate : estimates) out.print(estimateLineOf(estimate));
}

void estimateScanningPerformance(double avgDensity, Writer& out) {
  printEstimates(estimateScans(avgDensity), out);
}

}  // namespace scan_report
