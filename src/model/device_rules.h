// The rules on device records that the merge, the statistics, the analysis,
// the comparison and every export apply the same way. Each rule lives here
// once, so a change to one reaches every output. All are pure functions of
// their arguments; none fails, allocates or keeps a view beyond the device's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/device.h"

namespace scan_report {

// A vendor or device type is known when it is neither empty nor exactly
// "unknown" (byte for byte: no trimming, no case folding).
bool isKnownValue(std::string_view text);

// True as soon as one value under SNMPDataByIP is an object with at least one
// member. Arrays, texts, numbers, booleans, null and empty objects never count,
// and nested values are not looked at.
bool isSNMPEnabled(const Device& device);

struct VendorKey {
  std::string_view name;  // the vendor text when known, else "unknown"
  bool known;
};
VendorKey vendorOrUnknown(const Device& device);

// The device type, or "unknown" when it is empty.
std::string_view deviceTypeOrUnknown(const Device& device);

// The name a device is shown under in lists of devices: its system name as
// stored when that is not empty (white space counts as a name), else its
// primary IP. The second form serves rows that keep the two texts apart.
std::string_view displayName(std::string_view sysName, std::string_view primaryIP);
std::string_view displayName(const Device& device);

// The name that makes records one physical device: the system name trimmed of
// white space (trimWhiteSpace). Records with equal non-empty identity names are
// merged, and the comparison matches devices by it first. Empty means the
// record has no identity name and stands alone.
std::string_view identityName(const Device& device);

// The confidence ranges, in the order the report prints them. A score belongs
// to the first range whose `lowest` it reaches: 80 and above is High (scores
// above 100 too), 50 to 79 Medium, anything lower Low (negative scores too).
struct ConfidenceRange {
  std::string_view label;  // as the report prints it, "High (80-100%)"
  std::string_view key;    // as the JSON export names it, "high"
  int64_t lowest;
};
inline constexpr std::array<ConfidenceRange, 3> kConfidenceRanges = {{
    {"High (80-100%)", "high", 80},
    {"Medium (50-79%)", "medium", 50},
    {"Low (0-49%)", "low", INT64_MIN},
}};
inline constexpr std::string_view kHighConfidence = kConfidenceRanges[0].label;
inline constexpr std::string_view kMediumConfidence = kConfidenceRanges[1].label;
inline constexpr std::string_view kLowConfidence = kConfidenceRanges[2].label;

// The index into kConfidenceRanges of `score`'s range.
size_t confidenceRangeIndex(int64_t score);
// The label of `score`'s range.
std::string_view getConfidenceRange(int64_t score);

}  // namespace scan_report
