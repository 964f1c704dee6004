// What changed between two scans: the devices of an older database matched to
// those of a newer one, and the console block that lists the differences.
//
// compareDevices matches the deduplicated devices of OLD and NEW. A pair is
// the same device when, in this order of preference:
//   1. both have the same system name, trimmed of white space and not empty;
//   2. else they share a MAC address (byte for byte, empty texts never match);
//   3. else they have the same primary IP.
// Each rule is applied to all devices before the next, and each device is
// matched at most once. Where several candidates qualify, the NEW devices are
// taken in their map's order and each takes the first unmatched OLD candidate
// in OLD's map order (for a MAC rule, its MAC addresses are tried in list
// order), so the same pair of files always gives the same result.
//
// A NEW device without a match is new, an OLD one without a match is gone,
// and a matched pair is changed when any field of kComparedFields differs
// (lists compared as sets), else unchanged. The result points into both maps,
// which must outlive it. Time is linear in the devices and their lists (hash
// sets throughout).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "model/device.h"
#include "util/writer.h"

namespace scan_report {

// The compared fields, named as the JSON export names a device's members.
enum class DeviceField : uint8_t {
  kPrimaryIP,
  kAllIPs,
  kVendor,
  kDeviceType,
  kModel,
  kSerialNumber,
  kSystemName,
  kSystemDescription,
  kMACAddresses,
  kInterfaceCount,
  kSNMPEnabled,
};

inline constexpr std::array<DeviceField, 11> kComparedFields = {
    DeviceField::kPrimaryIP,    DeviceField::kAllIPs,
    DeviceField::kVendor,       DeviceField::kDeviceType,
    DeviceField::kModel,        DeviceField::kSerialNumber,
    DeviceField::kSystemName,   DeviceField::kSystemDescription,
    DeviceField::kMACAddresses, DeviceField::kInterfaceCount,
    DeviceField::kSNMPEnabled};

// "primary_ip", "all_ips", "vendor", "device_type", "model", "serial_number",
// "system_name", "system_description", "mac_addresses", "interface_count",
// "snmp_enabled".
std::string_view deviceFieldName(DeviceField field);

struct ChangedDevice {
  const Device* before;             // the device in OLD
  const Device* after;              // the device in NEW
  std::vector<DeviceField> fields;  // the differing fields, in kComparedFields order
};

struct DevicePair {
  const Device* before;  // the device in OLD
  const Device* after;   // the device in NEW
};

struct DeviceChanges {
  std::vector<const Device*> added;    // new: NEW's devices without a match, by primary IP
  std::vector<const Device*> removed;  // gone: OLD's devices without a match, by primary IP
  std::vector<ChangedDevice> changed;  // by the NEW device's primary IP
  int64_t unchanged = 0;
  std::vector<DevicePair> matched;  // every pair, changed or not, by the NEW device's primary IP
};

DeviceChanges compareDevices(const DeviceMap& before, const DeviceMap& after);

// For each of `devices`, whether it is the same device as one of `candidates`
// by the rules above (each candidate taken at most once). Linear.
std::vector<bool> findSameDevices(std::span<const Device* const> candidates,
                                  std::span<const Device* const> devices);

// One changed field as the console block describes it, raw (the caller
// escapes it for its output): "old → new" with texts in double quotes, counts
// and booleans bare, and for a list "added a, b; removed c" (the members
// gained in the new list's order, then those lost in the old list's order).
std::string fieldChangeText(DeviceField field, const Device& before, const Device& after);

// At most this many devices of each group are printed.
inline constexpr size_t kChangesShown = 20;

// The console block: the heading "🔀 CHANGES SINCE <base name of oldPath>", a
// summary line with the four counts, then the new, the gone and the changed
// devices (groups without devices left out), each device on one line (primary
// IP, system name or else primary IP, vendor; the scanned-devices block's
// columns and cuts) and, for a changed one, one indented line per changed
// field: "old → new", texts in double quotes, or for a list the members added
// and removed. At most kChangesShown devices a group, then "... and N more".
// Ends with an empty line.
void printChanges(const DeviceChanges& changes, std::string_view oldPath, Writer& out);

}  // namespace scan_report
