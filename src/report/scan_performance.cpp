/*
 * Derives the network section's figures from the finished device counts and prints them.
 * analyzeNetwork works from totals, subnet counts and type counts without walking the devices
 * again. The average density is the central value: the class, the scan recommendations and the
 * estimates all depend on it, so it is computed before them. The printing half takes the finished
 * figures, and an empty optional carries the case without devices from one half to the other.
 */
#include "report/scan_performance.h"

#include <cstdint>
#include <string>

#include "report/infrastructure.h"
#include "report/ranking.h"
#include "report/report_lines.h"
#include "report/report_stats.h"
#include "report/subnet_counts.h"
#include "util/format.h"
#include "util/timestamp.h"

namespace scan_report {

// The bounds are tested from the highest down and the first match wins, so each test relies on the
// ones above having failed. An average of exactly 100 fails the first test and is Dense; exactly 5
// fails them all and is Very Sparse.
DensityClass classifyDensity(double avgDevicesPerSubnet) {
  if (avgDevicesPerSubnet > 100) {
    return {"Very Dense", "High device concentration - conservative scanning recommended"};
  }
  if (avgDevicesPerSubnet > 50) {
    return {"Dense", "High device count - moderate scanning speeds optimal"};
  }
  if (avgDevicesPerSubnet > 20) {
    return {"Moderate", "Balanced density - standard scanning settings work well"};
  }
  if (avgDevicesPerSubnet > 5) {
    return {"Sparse", "Low device density - aggressive scanning possible"};
  }
  return {"Very Sparse", "Very low device density - maximum speed settings viable"};
}

std::optional<NetworkAnalysis> analyzeNetwork(const DeviceCounts& counts) {
  // This return also protects the steps below. Every counted device belongs to one subnet entry,
  // so a total above 0 means at least one subnet, which the division and the front() calls need.
  if (counts.total == 0) return std::nullopt;
  NetworkAnalysis analysis;
  analysis.totalDevices = counts.total;
  analysis.snmpEnabledCount = counts.snmpEnabled;
  analysis.knownVendorCount = counts.knownVendors;
  // One readable end is not enough for a period. The two ends come from different fields and
  // possibly different devices, so the latest LastSeen can lie before the earliest FirstSeen and
  // give a negative span.
  if (!counts.earliestSeen.isZero() && !counts.latestSeen.isZero()) {
    analysis.discoveryPeriod =
        NetworkAnalysis::DiscoveryPeriod{counts.earliestSeen, counts.latestSeen,
                                         durationBetween(counts.latestSeen, counts.earliestSeen)};
  }

  analysis.totalSubnets = static_cast<int64_t>(counts.bySubnet.size());
  // Both operands are converted first, so the fraction survives: 50 devices in 3 subnets give
  // about 16.67, which is Sparse.
  analysis.avgDevicesPerSubnet =
      static_cast<double>(analysis.totalDevices) / static_cast<double>(analysis.totalSubnets);
  analysis.density = classifyDensity(analysis.avgDevicesPerSubnet);

  // Only the two ends of the ranking are needed, so they are found in one
  // pass rather than by sorting every subnet.
  const std::vector<SubnetCount> subnets = counts.bySubnet.entries();
  // Both pointers refer to elements of `subnets`, so the vector must not change until key() has
  // built the texts below.
  const SubnetCount* most = &subnets.front();
  const SubnetCount* least = &subnets.front();
  for (const SubnetCount& subnet : subnets) {
    if (subnetRankedBefore(subnet, *most)) most = &subnet;
    if (subnetRankedBefore(*least, subnet)) least = &subnet;
  }
  analysis.mostPopulated = {most->key(), most->count};
  // With one subnet both pointers meet on the same entry, and a second figure would only repeat
  // the first.
  if (subnets.size() > 1) analysis.leastPopulated = SubnetFigure{least->key(), least->count};

  analysis.infrastructure = countInfrastructureTypes(counts.byType);
  analysis.recommendations = recommendScanSettings(
      analysis.avgDevicesPerSubnet, analysis.snmpEnabledCount, analysis.totalDevices);
  analysis.estimates = estimateScans(analysis.avgDevicesPerSubnet);
  return analysis;
}

void printNetworkAnalysis(const std::optional<NetworkAnalysis>& found, Writer& out) {
  out.print("🚀 SCAN PERFORMANCE & NETWORK ANALYSIS\n");
  // The heading is already out, so the section keeps its place in the report even without data.
  // This path has to print the closing empty line itself.
  if (!found) {
    out.print("   No device data available for analysis\n");
    out.print("\n");
    return;
  }
  const NetworkAnalysis& analysis = *found;

  std::string line;
  if (analysis.discoveryPeriod) {
    line.assign("   Discovery Period: ");
    appendDateTimeMinutes(line, analysis.discoveryPeriod->earliestSeen);
    line.append(" to ");
    appendDateTimeMinutes(line, analysis.discoveryPeriod->latestSeen);
    line.push_back('\n');
    out.print(line);
    line.assign("   Total Discovery Timespan: ");
    // append returns the string itself, which allows the chain; push_back returns nothing and so
    // has to come last.
    line.append(formatDuration(analysis.discoveryPeriod->nanos)).push_back('\n');
    out.print(line);
  }

  printLabelledInt("   Total Unique Devices: ", analysis.totalDevices, out);
  printLabelledInt("   Active Subnets: ", analysis.totalSubnets, out);
  line.assign("   Network Density: ");
  // Rounding happens only in the printed text. An average of 50.04 shows as "50.0" and is still
  // classed as Dense.
  appendFixed(line, analysis.avgDevicesPerSubnet, 1);
  line.append(" devices per /24 subnet\n");
  out.print(line);

  line.assign("   Network Classification: ").append(analysis.density.networkType).push_back('\n');
  out.print(line);
  line.assign("   Scanning Characteristics: ")
      .append(analysis.density.efficiencyDescription)
      .push_back('\n');
  out.print(line);

  line.assign("   Most Populated: ").append(analysis.mostPopulated.subnet).append(" (");
  appendInt(line, analysis.mostPopulated.count);
  line.append(" devices)\n");
  out.print(line);
  if (analysis.leastPopulated) {
    line.assign("   Least Populated: ").append(analysis.leastPopulated->subnet).append(" (");
    appendInt(line, analysis.leastPopulated->count);
    line.append(" device").append(pluralize(analysis.leastPopulated->count)).append(")\n");
    out.print(line);
  }

  printShareLine("   SNMP Enabled Devices: ", analysis.snmpEnabledCount, "", analysis.totalDevices,
                 out);
  printShareLine("   Known Vendor Devices: ", analysis.knownVendorCount, "", analysis.totalDevices,
                 out);

  printInfrastructureBreakdown(analysis.infrastructure, analysis.totalDevices, out);
  printRecommendations(analysis.recommendations, out);
  printEstimates(analysis.estimates, out);
  out.print("\n");
}

}  // namespace scan_report
