// What changed between two scans: the devices of an older database matched to
// those of a newer one (changes_block.h prints the result).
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

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "model/device.h"
#include "report/compared_fields.h"

namespace scan_report {

struct ChangedDevice {
  const Device* before;  // the device in OLD
  const Device* after;   // the device in NEW
  // The differing fields, pointing into kComparedFields, in its order.
  std::vector<const ComparedField*> fields;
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

}  // namespace scan_report
