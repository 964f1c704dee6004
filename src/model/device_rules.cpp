/*
 * Small read-only rules that turn a device's raw fields into names, fallbacks and confidence
 * labels; the views returned point into the record's texts or static constants.
 */
#include "model/device_rules.h"

#include "util/text.h"

namespace scan_report {

namespace {
constexpr std::string_view kUnknown = "unknown";
}  // namespace

bool isKnownValue(std::string_view text) { return !text.empty() && text != kUnknown; }

bool isSNMPEnabled(const Device& device) {
  for (const SnmpEntry& entry : device.SNMPDataByIP) {
    if (entry.value.nonEmptyObject) return true;
  }
  return false;
}

VendorKey vendorOrUnknown(const Device& device) {
  if (isKnownValue(device.Vendor)) return {device.Vendor, true};
  // An empty vendor and a stored "unknown" both end here, so they count under one name.
  return {kUnknown, false};
}

std::string_view deviceTypeOrUnknown(const Device& device) {
  return device.DeviceType.empty() ? kUnknown : device.DeviceType.view();
}

std::string_view displayName(std::string_view sysName, std::string_view primaryIP) {
  return sysName.empty() ? primaryIP : sysName;
}

std::string_view displayName(const Device& device) {
  return displayName(device.SysName, device.PrimaryIP);
}

std::string_view identityName(const Device& device) { return trimWhiteSpace(device.SysName); }

size_t confidenceRangeIndex(int64_t score) {
  // The loop needs no bounds check: the last range starts at INT64_MIN, which no score is below. A
  // score of 65 fails 80, then stops at index 1.
  size_t index = 0;
  while (score < kConfidenceRanges[index].lowest) ++index;
  return index;
}

std::string_view getConfidenceRange(int64_t score) {
  return kConfidenceRanges[confidenceRangeIndex(score)].label;
}

}  // namespace scan_report
