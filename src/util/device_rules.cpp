/*
 * Classifies single device records without keeping state, substituting one shared fallback text;
 * the returned names are views, so the text behind a record must outlive them.
 */
#include "util/device_rules.h"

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
  return {kUnknown, false};
}

std::string_view deviceTypeOrUnknown(const Device& device) {
  // A type already reading "unknown" passes through as the same text, so testing for empty is
  // enough.
  return device.DeviceType.empty() ? kUnknown : device.DeviceType.view();
}

}  // namespace scan_report
