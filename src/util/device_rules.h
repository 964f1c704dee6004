// Rules on device records that the statistics, the analysis, the merge and the
// export all apply the same way.
#pragma once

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

}  // namespace scan_report
