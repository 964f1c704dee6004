// The statistics behind the console report: one counting pass over the
// deduplicated devices.
//
// GenerateStats walks the run's deduplicated devices once and returns a new
// record that owns all its texts (nothing in it points into the generator or
// the deduplicated map). It prints nothing and cannot fail.
// Afterwards: KnownVendors + UnknownDevices == TotalDevices; the counts of each
// of the four maps add up to TotalDevices; every key of a map has a count of at
// least 1; TopDevicesByScans holds min(TotalDevices, 20) rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "report/ranking.h"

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

ReportStats GenerateStats(const DeviceMap& deviceMap);

}  // namespace scan_report
