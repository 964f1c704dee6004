// Merging two records of one physical device.
//
// mergeDevices(older, newer) returns one record based on `newer`:
//   ID, PrimaryIP, SysDescr, SysName, LastSeen, LastScanID: newer's.
//   AllIPs, MACAddresses: both lists' texts, each once, sorted byte-wise (also
//     when only one side has any; empty texts count like any other).
//   Interfaces: newer's entries plus each of older's whose key newer lacks.
//   Vendor, DeviceType: newer's if known, else older's if known, else newer's
//     (known: neither empty nor exactly "unknown").
//   Model, SerialNumber: newer's unless empty, else older's.
//   FirstSeen: older's text if its instant is strictly earlier, else newer's
//     (an empty or unreadable text reads as the zero time, the earliest).
//   ScanCount: the sum, saturating at the int64 bounds.
//   ConfidenceScore, DetectionMethod, IdentityMethod, IdentityConfidence:
//     all four from older when its score is strictly greater, else newer's.
//   SNMPDataByIP: per IP newer's value, unless newer has none there or older's
//     value has a strictly longer default rendering (see snmp_rendering.h).
// Neither argument changes. The result's lists live in `storage`, which must
// outlive it; its texts are shared with the arguments, which
// must outlive it too.
#pragma once

#include <new>
#include <type_traits>

#include "model/device.h"
#include "util/arena.h"

namespace scan_report {

// Owns what merged records point into, and the merged records that are kept.
struct MergeStorage {
  Arena arena;

  // Stores a copy of `device` that never moves and lives as long as this.
  const Device& keep(const Device& device) {
    static_assert(std::is_trivially_destructible_v<Device>, "the arena runs no destructors");
    return *new (arena.allocate(sizeof(Device), alignof(Device))) Device(device);
  }
};

Device mergeDevices(const Device& older, const Device& newer, MergeStorage& storage);

}  // namespace scan_report
