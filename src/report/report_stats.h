// The statistics behind the console report, and the one counting walk over
// the deduplicated devices that both they and the network analysis
// (scan_performance.h) are made from.
//
// countDevices walks the run's deduplicated devices once and counts under
// views into them, so the map must outlive the counts. GenerateStats turns the
// counts into a new record that owns all its texts (nothing in it points into
// the generator or the deduplicated map). Neither prints nor can fail.
// countDevices may count on several threads; its result does not depend on
// how many. Measured at 20,000 devices on two threads: the calling thread
// executes 10.9 M of the count's 20.3 M instructions (sorting and merging
// 1.7 M of them).
// Afterwards: KnownVendors + UnknownDevices == TotalDevices; the counts of each
// of the four maps add up to TotalDevices; every key of a map has a count of at
// least 1; TopDevicesByScans holds min(TotalDevices, 20) rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "model/device_rules.h"
#include "report/ranking.h"
#include "report/subnet_counts.h"
#include "util/timestamp.h"

namespace scan_report {

// One device as the most-scanned list shows it.
struct DeviceScanCount {
  std::string IP;       // the device's PrimaryIP
  std::string SysName;  // its SysName as stored, possibly empty
  std::string Vendor;   // its vendor, "unknown" when empty or "unknown"
  int64_t ScanCount = 0;

  // The name the lists show: SysName, or IP when SysName is empty.
  std::string_view Hostname() const { return displayName(SysName, IP); }
};

// Kept for the record's shape; nothing creates one.
struct ScanSummary {
  std::string Date;
  int64_t DevicesFound = 0;
  int64_t NewDevices = 0;
  int64_t Sessions = 0;
};

struct ReportStats {
  int64_t TotalDevices = 0;  // deduplicated devices, not the file's stored count
  int64_t KnownVendors = 0;
  int64_t UnknownDevices = 0;
  int64_t SNMPEnabledDevices = 0;
  TextCounts DevicesByVendor;            // by vendor, "unknown" when not known
  TextCounts DevicesByType;              // by device type, "unknown" when empty
  TextCounts DevicesBySubnet;            // by /24 subnet key of the PrimaryIP
  TextCounts ConfidenceDistribution;     // by confidence range label (kConfidenceRanges)
  std::vector<ScanSummary> ScanHistory;  // always empty
  // The devices with the greatest ScanCount, greatest first; equal counts in
  // ascending byte-wise order of IP. At most kTopDevicesKept rows.
  std::vector<DeviceScanCount> TopDevicesByScans;
};

inline constexpr size_t kTopDevicesKept = 20;

// The devices in `range`'s confidence range, 0 when it holds none.
int64_t countInRange(const ReportStats& stats, const ConfidenceRange& range);

// What the one walk counts, under views into the map's devices.
struct DeviceCounts {
  int64_t total = 0;
  int64_t knownVendors = 0;
  int64_t snmpEnabled = 0;
  ViewCounts byVendor;  // by vendor, "unknown" when not known
  ViewCounts byType;    // by device type, "unknown" when empty
  SubnetCounts bySubnet;
  std::array<int64_t, kConfidenceRanges.size()> byRange{};  // in kConfidenceRanges order
  // The devices of TopDevicesByScans, in its order.
  std::vector<const Device*> mostScanned;
  // The earliest readable FirstSeen and the latest readable LastSeen, each in
  // the offset it was written with; the zero time when none was readable.
  PointInTime earliestSeen;
  PointInTime latestSeen;
};

// Devices a thread counts at the least: below twice this, one thread counts
// them all (starting a thread costs more than it would save).
inline constexpr size_t kMinCountRange = 4096;

// The counts of every device of `deviceMap`, walked on up to `threads` threads:
// the walk is cut into at most `threads` consecutive ranges of at least
// `minRangeDevices` devices, each counted on its own thread, and the ranges'
// counts merged in walk order. The result is the one-thread walk's to the
// last field, the order of the names in the maps included, whatever the
// thread count and range size. Should a thread not start, the others count
// its range; should memory run out while counting in ranges, one walk counts
// again, as with one thread.
DeviceCounts countDevices(const DeviceMap& deviceMap, unsigned threads = 1,
                          size_t minRangeDevices = kMinCountRange);

ReportStats GenerateStats(const DeviceCounts& counts);
// The same from a walk of its own over `deviceMap`.
ReportStats GenerateStats(const DeviceMap& deviceMap);

}  // namespace scan_report
