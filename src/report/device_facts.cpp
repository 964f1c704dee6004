/*
 * Measures each device against the instant its rule carries, which referenceInstant can supply
 * from the database or its devices. A time that cannot be read leaves the facts built on it unset,
 * and stale stays false whenever there is no day count.
 */
#include "report/device_facts.h"

#include "util/device_rules.h"
#include "util/text.h"

namespace scan_report {

std::optional<PointInTime> referenceInstant(const DeviceDatabase& database,
                                            const DeviceMap& devices) {
  if (auto updated = readPointInTime(database.LastUpdated)) return updated;
  std::optional<PointInTime> latest;
  for (const Device* device : devices.devices()) {
    const auto seen = readPointInTime(device->LastSeen);
    if (seen && (!latest || seen->after(*latest))) latest = seen;
  }
  return latest;
}

void DeviceFacts::appendSubnet(std::string& out) const {
  if (subnetPrefix) {
    out.append(*subnetPrefix).append(".0/24");
  } else {
    out.append("unknown");
  }
}

DeviceFacts factsOf(const Device& device, const FactsRule& rule) {
  DeviceFacts facts;
  facts.subnetPrefix = subnetPrefix(device.PrimaryIP);
  facts.vendorKnown = isKnownValue(device.Vendor);
  if (const auto first = readPointInTime(device.FirstSeen)) {
    facts.firstSeenUnix = first->seconds - kUnixEpochSeconds;
  }
  if (const auto last = readPointInTime(device.LastSeen)) {
    facts.lastSeenUnix = last->seconds - kUnixEpochSeconds;
    if (rule.reference) {
      // Both instants lie within years 0000-9999, so the difference cannot
      // overflow. Whole seconds, then whole days, both rounded down.
      int64_t seconds = rule.reference->seconds - last->seconds;
      // Borrows a second when the nanos run backwards: from 99 s + 5 ns to 100 s + 0 ns is 1 - 1 =
      // 0 whole seconds.
      if (rule.reference->nanos < last->nanos) --seconds;
      int64_t days = seconds / 86400;
      // Integer division truncates toward zero, so -1 second gives 0 and needs this step to reach
      // -1 day; exactly -86400 has no remainder and stays -1.
      if (seconds % 86400 < 0) --days;
      facts.daysSinceLastSeen = days;
      facts.stale = days > rule.staleDays;
    }
  }
  return facts;
}

}  // namespace scan_report
