#include "report/scan_performance.h"

#include <cstdint>
#include <string>

#include "dedup/deduplicate.h"
#include "dedup/map_walk.h"
#include "report/infrastructure.h"
#include "report/percentage.h"
#include "report/ranking.h"
#include "report/report_lines.h"
#include "report/subnet_counts.h"
#include "util/device_rules.h"
#include "util/format.h"
#include "util/timestamp.h"

namespace scan_report {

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

void generateScanPerformanceReport(const DeviceMap& deviceMap, Writer& out) {
  out.print("🚀 SCAN PERFORMANCE & NETWORK ANALYSIS\n");
  const auto totalDevices = static_cast<int64_t>(deviceMap.size());
  if (totalDevices == 0) {
    out.print("   No device data available for analysis\n");
    out.print("\n");
    return;
  }

  // One walk gathers both the discovery period and the counts.
  PointInTime earliestSeen;
  PointInTime latestSeen;
  SubnetCounts subnetCounts;
  ViewCounts typeCounts;
  int64_t snmpEnabledCount = 0;
  int64_t knownVendorCount = 0;
  walkDevices(deviceMap.devices(), [&](const Device& device) {
    const PointInTime firstSeen = parseTimestamp(device.FirstSeen);
    if (!firstSeen.isZero() && (earliestSeen.isZero() || firstSeen.before(earliestSeen))) {
      earliestSeen = firstSeen;
    }
    const PointInTime lastSeen = parseTimestamp(device.LastSeen);
    if (!lastSeen.isZero() && (latestSeen.isZero() || lastSeen.after(latestSeen))) {
      latestSeen = lastSeen;
    }
    subnetCounts.add(device.PrimaryIP);
    if (vendorOrUnknown(device).known) ++knownVendorCount;
    ++typeCounts[deviceTypeOrUnknown(device)];
    if (isSNMPEnabled(device)) ++snmpEnabledCount;
    return true;
  });

  std::string line;
  if (!earliestSeen.isZero() && !latestSeen.isZero()) {
    line.assign("   Discovery Period: ");
    appendDateTimeMinutes(line, earliestSeen);
    line.append(" to ");
    appendDateTimeMinutes(line, latestSeen);
    line.push_back('\n');
    out.print(line);
    line.assign("   Total Discovery Timespan: ");
    line.append(formatDuration(durationBetween(latestSeen, earliestSeen))).push_back('\n');
    out.print(line);
  }

  const auto totalSubnets = static_cast<int64_t>(subnetCounts.size());
  const double avgDevicesPerSubnet =
      static_cast<double>(totalDevices) / static_cast<double>(totalSubnets);
  printLabelledInt("   Total Unique Devices: ", totalDevices, out);
  printLabelledInt("   Active Subnets: ", totalSubnets, out);
  line.assign("   Network Density: ");
  appendFixed(line, avgDevicesPerSubnet, 1);
  line.append(" devices per /24 subnet\n");
  out.print(line);

  const DensityClass density = classifyDensity(avgDevicesPerSubnet);
  line.assign("   Network Classification: ").append(density.networkType).push_back('\n');
  out.print(line);
  line.assign("   Scanning Characteristics: ")
      .append(density.efficiencyDescription)
      .push_back('\n');
  out.print(line);

  // Only the two ends of the ranking are printed, so they are found in one
  // pass rather than by sorting every subnet.
  const std::vector<SubnetCount> subnets = subnetCounts.entries();
  const SubnetCount* most = &subnets.front();
  const SubnetCount* least = &subnets.front();
  for (const SubnetCount& subnet : subnets) {
    if (subnetRankedBefore(subnet, *most)) most = &subnet;
    if (subnetRankedBefore(*least, subnet)) least = &subnet;
  }
  line.assign("   Most Populated: ");
  most->appendKey(line);
  line.append(" (");
  appendInt(line, most->count);
  line.append(" devices)\n");
  out.print(line);
  if (subnets.size() > 1) {
    line.assign("   Least Populated: ");
    least->appendKey(line);
    line.append(" (");
    appendInt(line, least->count);
    line.append(" device").append(pluralize(least->count)).append(")\n");
    out.print(line);
  }

  printShareLine("   SNMP Enabled Devices: ", snmpEnabledCount, "", totalDevices, out);
  printShareLine("   Known Vendor Devices: ", knownVendorCount, "", totalDevices, out);

  analyzeInfrastructureTypes(typeCounts, totalDevices, out);
  generateOptimizationRecommendations(avgDevicesPerSubnet, snmpEnabledCount, totalDevices, out);
  estimateScanningPerformance(avgDevicesPerSubnet, out);
  out.print("\n");
}

}  // namespace scan_report
