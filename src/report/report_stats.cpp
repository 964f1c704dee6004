#include "report/report_stats.h"

#include <array>

#include "dedup/deduplicate.h"
#include "dedup/map_walk.h"
#include "report/subnet_counts.h"
#include "util/device_rules.h"

namespace scan_report {

namespace {

// Ranks devices for the most-scanned list: greater ScanCount first, then the
// byte-wise smaller PrimaryIP (unique within the deduplicated map).
bool scannedMoreOften(const Device* a, const Device* b) {
  if (a->ScanCount != b->ScanCount) return a->ScanCount > b->ScanCount;
  return a->PrimaryIP < b->PrimaryIP;
}

// The confidence range of a score as an index into kRangeLabels.
constexpr std::array<std::string_view, 3> kRangeLabels = {kHighConfidence, kMediumConfidence,
                                                          kLowConfidence};
size_t confidenceRangeIndex(int64_t score) {
  if (score >= 80) return 0;
  if (score >= 50) return 1;
  return 2;
}

TextCounts ownedCounts(const ViewCounts& counts) {
  TextCounts owned;
  owned.reserve(counts.size());
  for (const auto& [name, count] : counts) owned.emplace(name, count);
  return owned;
}

}  // namespace

std::string_view getConfidenceRange(int64_t score) {
  return kRangeLabels[confidenceRangeIndex(score)];
}

ReportStats GenerateStats(const DeviceMap& deviceMap) {
  ReportStats stats;

  // Everything is counted under views into the deduplicated devices; the
  // record's own texts are made once per distinct name at the end.
  ViewCounts byVendor;
  ViewCounts byType;
  SubnetCounts bySubnet;
  std::array<int64_t, kRangeLabels.size()> byRange{};
  std::vector<const Device*> top;
  top.reserve(kTopDevicesKept + 1);

  walkDevices(deviceMap.devices(), [&](const Device& device) {
    ++stats.TotalDevices;
    const VendorKey vendor = vendorOrUnknown(device);
    ++(vendor.known ? stats.KnownVendors : stats.UnknownDevices);
    ++byVendor[vendor.name];
    ++byType[deviceTypeOrUnknown(device)];
    if (isSNMPEnabled(device)) ++stats.SNMPEnabledDevices;
    bySubnet.add(device.PrimaryIP);
    ++byRange[confidenceRangeIndex(device.ConfidenceScore)];
    keepTop(top, &device, kTopDevicesKept, scannedMoreOften);
    return true;
  });

  stats.DevicesByVendor = ownedCounts(byVendor);
  stats.DevicesByType = ownedCounts(byType);
  stats.DevicesBySubnet.reserve(bySubnet.size());
  for (const SubnetCount& subnet : bySubnet.entries()) {
    stats.DevicesBySubnet.emplace(subnet.key(), subnet.count);
  }
  for (size_t i = 0; i < kRangeLabels.size(); ++i) {
    if (byRange[i] > 0) stats.ConfidenceDistribution.emplace(kRangeLabels[i], byRange[i]);
  }

  stats.TopDevicesByScans.reserve(top.size());
  for (const Device* device : top) {
    const std::string_view hostname = device->SysName.empty() ? device->PrimaryIP : device->SysName;
    stats.TopDevicesByScans.push_back({std::string(device->PrimaryIP), std::string(hostname),
                                       std::string(vendorOrUnknown(*device).name),
                                       device->ScanCount, std::string(device->SysName)});
  }
  return stats;
}

}  // namespace scan_report
