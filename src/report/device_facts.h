// What the attention list and the exports know about each deduplicated device
// beyond its stored fields: its subnet, whether its vendor counts as known,
// how long ago it was last seen and whether that makes it stale, and its two
// times as Unix seconds.
//
// Everything is measured against a reference instant taken from the database
// itself, never from the clock, so the same file always gives the same facts:
// the database's last_updated when it is readable, else the latest readable
// last_seen of its devices, else none (then no device has a day count and none
// is stale). factsOf is a pure function of the device and the rule; it
// allocates nothing and cannot fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "model/device.h"
#include "util/timestamp.h"

namespace scan_report {

inline constexpr int64_t kDefaultStaleDays = 30;

struct FactsRule {
  std::optional<PointInTime> reference;  // "now" for the day counts
  int64_t staleDays = kDefaultStaleDays;
};

// last_updated when readable, else the latest readable LastSeen of `devices`.
std::optional<PointInTime> referenceInstant(const DeviceDatabase& database,
                                            const DeviceMap& devices);

struct DeviceFacts {
  // The first three pieces of PrimaryIP with their dots (the subnet key is this
  // plus ".0/24"), or nullopt where the subnet key is "unknown".
  std::optional<std::string_view> subnetPrefix;
  bool vendorKnown = false;  // the report's rule: neither empty nor "unknown"
  // Whole days from LastSeen to the reference, rounded down (negative for a
  // device seen after the reference); nullopt when either is missing.
  std::optional<int64_t> daysSinceLastSeen;
  bool stale = false;                    // daysSinceLastSeen > staleDays
  std::optional<int64_t> firstSeenUnix;  // seconds since 1970-01-01T00:00:00Z
  std::optional<int64_t> lastSeenUnix;

  // The subnet key, as the report counts it ("a.b.c.0/24" or "unknown").
  void appendSubnet(std::string& out) const;
};

DeviceFacts factsOf(const Device& device, const FactsRule& rule);

}  // namespace scan_report
