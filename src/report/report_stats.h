// The statistics behind the console report, and the one counting walk over
// the deduplicated devices that both they and the network analysis
// (scan_performance.h) are made from.
//
// countDevices walks the run's deduplicated devices once and counts under
// views into them, so the map must outlive the counts. GenerateStats turns the
// counts into a new record that owns all its texts (nothing in it points into
// the generator or the deduplicated map). Neither prints nor can fail.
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
#include "report/ranking.h"
#include "report/subnet_counts.h"
#include "util/timestamp.h"

namespace scan_report {

// The three confidence range labels, in the order the report prints them.
inline constexpr std::string_view kHighConfidence = "High (80-100%)";
inline constexpr std::string_view kMediumConfidence = "Medium (50-79%)";
inline constexpr std::string_view kLowConfidence = "Low (0-49%)";

// The label of a confidence score: 80 and above is High (scores above 100
// too), 50 to 79 Medium, below 50 Low (negative scores too).
std::string_view getConfidenceRange(int64_t score);

// One device as the most-scanned list shows it.
struct DeviceScanCount {
  std::string IP;        // the device's PrimaryIP
  std::string Hostname;  // its SysName, or its PrimaryIP when SysName is empty
  std::string Vendor;    // its vendor, "unknown" when empty or "unknown"
  int64_t ScanCount = 0;
  std::string SysName;  // its SysName as stored, possibly empty (for the exports)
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
  TextCounts ConfidenceDistribution;     // by confidence range label
  std::vector<ScanSummary> ScanHistory;  // always empty
  // The devices with the greatest ScanCount, greatest first; equal counts in
  // ascending byte-wise order of IP. At most kTopDevicesKept rows.
  std::vector<DeviceScanCount> TopDevicesByScans;
};

inline constexpr size_t kTopDevicesKept = 20;

// What the one walk counts, under views into the map's devices.
struct DeviceCounts {
  int64_t total = 0;
  int64_t knownVendors = 0;
  int64_t snmpEnabled = 0;
  ViewCounts byVendor;  // by vendor, "unknown" when not known
  ViewCounts byType;    // by device type, "unknown" when empty
  SubnetCounts bySubnet;
  std::array<int64_t, 3> byRange{};  // by confidence range: High, Medium, Low
  // The devices of TopDevicesByScans, in its order.
  std::vector<const Device*> mostScanned;
  // The earliest readable FirstSeen and the latest readable LastSeen, each in
  // the offset it was written with; the zero time when none was readable.
  PointInTime earliestSeen;
  PointInTime latestSeen;
};

DeviceCounts countDevices(const DeviceMap& deviceMap);

ReportStats GenerateStats(const DeviceCounts& counts);
// The same from a walk of its own over `deviceMap`.
ReportStats GenerateStats(const DeviceMap& deviceMap);

}  // namespace scan_report
