#include "report/report_stats.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "dedup/map_walk.h"
#include "model/device_rules.h"
#include "report/subnet_counts.h"
#include "util/parallel_work.h"
#include "util/timestamp.h"

namespace scan_report {

namespace {

// Ranks devices for the most-scanned list: greater ScanCount first, then the
// byte-wise smaller PrimaryIP (unique within the deduplicated map).
bool scannedMoreOften(const Device* a, const Device* b) {
  if (a->ScanCount != b->ScanCount) return a->ScanCount > b->ScanCount;
  return a->PrimaryIP < b->PrimaryIP;
}

// The extreme readable time so far, and the PrimaryIP of the device that gave
// it: `time` replaces it when it is readable and strictly beyond it in the
// direction `beyond` tells, or at the same instant from a device with a
// smaller PrimaryIP (so the kept text does not depend on the walk's order).
struct ExtremeTime {
  PointInTime time;
  std::string_view ip;

  template <typename Beyond>
  void consider(const PointInTime& candidate, std::string_view candidateIP, Beyond beyond) {
    if (candidate.isZero()) return;
    if (time.isZero() || beyond(candidate, time) ||
        (!beyond(time, candidate) && candidateIP < ip)) {
      time = candidate;
      ip = candidateIP;
    }
  }
};

TextCounts ownedCounts(const ViewCounts& counts) {
  TextCounts owned;
  owned.reserve(counts.size());
  for (const auto& [name, count] : counts) owned.emplace(name, count);
  return owned;
}

}  // namespace

int64_t countInRange(const ReportStats& stats, const ConfidenceRange& range) {
  const auto found = stats.ConfidenceDistribution.find(range.label);
  return found == stats.ConfidenceDistribution.end() ? 0 : found->second;
}

namespace {

// The counts of one range of the walk, with what merging them needs beyond
// DeviceCounts: the device each extreme time came from.
struct RangeCounts {
  DeviceCounts counts;
  ExtremeTime earliest, latest;
};

const auto kBefore = [](const PointInTime& a, const PointInTime& b) { return a.before(b); };
const auto kAfter = [](const PointInTime& a, const PointInTime& b) { return a.after(b); };

void countRange(std::span<const Device* const> devices, RangeCounts& range) {
  DeviceCounts& counts = range.counts;
  counts.mostScanned.reserve(kTopDevicesKept + 1);
  walkDevices(devices, [&](const Device& device) {
    ++counts.total;
    const VendorKey vendor = vendorOrUnknown(device);
    if (vendor.known) ++counts.knownVendors;
    ++counts.byVendor[vendor.name];
    ++counts.byType[deviceTypeOrUnknown(device)];
    if (isSNMPEnabled(device)) ++counts.snmpEnabled;
    counts.bySubnet.add(device.PrimaryIP);
    ++counts.byRange[confidenceRangeIndex(device.ConfidenceScore)];
    keepTop(counts.mostScanned, &device, kTopDevicesKept, scannedMoreOften);

    range.earliest.consider(parseTimestamp(device.FirstSeen), device.PrimaryIP, kBefore);
    range.latest.consider(parseTimestamp(device.LastSeen), device.PrimaryIP, kAfter);
    return true;
  });
}

// Adds `later`, the counts of the range that follows `into`'s in the walk, to
// `into`: as if the walk had gone on over it. Names new to a map come after the
// names it held, in the order the later range met them, as in one walk; the
// most-scanned list and the extreme times are chosen by rules that never tie.
void mergeRange(RangeCounts& into, const RangeCounts& later) {
  DeviceCounts& counts = into.counts;
  const DeviceCounts& more = later.counts;
  counts.total += more.total;
  counts.knownVendors += more.knownVendors;
  counts.snmpEnabled += more.snmpEnabled;
  for (const auto& [name, count] : more.byVendor) counts.byVendor[name] += count;
  for (const auto& [name, count] : more.byType) counts.byType[name] += count;
  counts.bySubnet.merge(more.bySubnet);
  for (size_t i = 0; i < counts.byRange.size(); ++i) counts.byRange[i] += more.byRange[i];
  for (const Device* device : more.mostScanned) {
    keepTop(counts.mostScanned, device, kTopDevicesKept, scannedMoreOften);
  }
  into.earliest.consider(later.earliest.time, later.earliest.ip, kBefore);
  into.latest.consider(later.latest.time, later.latest.ip, kAfter);
}

}  // namespace

DeviceCounts countDevices(const DeviceMap& deviceMap, unsigned threads, size_t minRangeDevices) {
  // Nothing here depends on the order of the walk, so it follows the records'
  // places in memory, not the map's address order: on a million devices the
  // cache misses of the address order cost about 0.3 s, sorting the pointers a
  // tenth of that. Rankings break ties by name or address; of the times seen
  // at one instant but written in other offsets, the device with the smaller
  // PrimaryIP (unique in the map) gives the one kept, as it would first in
  // address order.
  std::vector<const Device*> inMemoryOrder(deviceMap.devices().begin(), deviceMap.devices().end());
  std::sort(inMemoryOrder.begin(), inMemoryOrder.end(), std::less<const Device*>());
  const std::span<const Device* const> walk(inMemoryOrder);
  const size_t ranges =
      std::min<size_t>(std::max(threads, 1u), walk.size() / std::max<size_t>(minRangeDevices, 1));
  RangeCounts whole;
  if (ranges >= 2) {
    // Consecutive ranges of the walk, each counted on its own thread, then
    // merged in walk order. Should that fail (no memory for the second set of
    // counts), the one walk below counts again from nothing, as one thread
    // would have.
    try {
      std::vector<RangeCounts> parts(ranges);
      forEachPart(ranges, threads, [&](size_t part) {
        const auto [begin, end] = partBounds(walk.size(), ranges, part);
        countRange(walk.subspan(begin, end - begin), parts[part]);
      });
      whole = std::move(parts[0]);
      for (size_t part = 1; part < ranges; ++part) mergeRange(whole, parts[part]);
    } catch (const std::exception&) {
      whole = RangeCounts();
      countRange(walk, whole);
    }
  } else {
    countRange(walk, whole);
  }
  whole.counts.earliestSeen = whole.earliest.time;
  whole.counts.latestSeen = whole.latest.time;
  return std::move(whole.counts);
}

ReportStats GenerateStats(const DeviceCounts& counts) {
  // The record's own texts are made once per distinct name.
  ReportStats stats;
  stats.TotalDevices = counts.total;
  stats.KnownVendors = counts.knownVendors;
  stats.UnknownDevices = counts.total - counts.knownVendors;
  stats.SNMPEnabledDevices = counts.snmpEnabled;
  stats.DevicesByVendor = ownedCounts(counts.byVendor);
  stats.DevicesByType = ownedCounts(counts.byType);
  stats.DevicesBySubnet.reserve(counts.bySubnet.size());
  for (const SubnetCount& subnet : counts.bySubnet.entries()) {
    stats.DevicesBySubnet.emplace(subnet.key(), subnet.count);
  }
  for (size_t i = 0; i < kConfidenceRanges.size(); ++i) {
    if (counts.byRange[i] > 0) {
      stats.ConfidenceDistribution.emplace(kConfidenceRanges[i].label, counts.byRange[i]);
    }
  }

  stats.TopDevicesByScans.reserve(counts.mostScanned.size());
  for (const Device* device : counts.mostScanned) {
    stats.TopDevicesByScans.push_back({std::string(device->PrimaryIP), std::string(device->SysName),
                                       std::string(vendorOrUnknown(*device).name),
                                       device->ScanCount});
  }
  return stats;
}

ReportStats GenerateStats(const DeviceMap& deviceMap) {
  return GenerateStats(countDevices(deviceMap));
}

}  // namespace scan_report
