/*
 * Streams a device to the JSON writer member by member, stored values first, then those that
 * factsOf derives under the rule. Arrays and values that may be null go out as a key call followed
 * directly by one value from a helper. The times and the subnet share the caller's scratch string,
 * so each is handed to the writer before the next one clears it.
 */
#include "export/device_json.h"

#include <cstdint>
#include <optional>
#include <span>

#include "util/device_rules.h"
#include "util/timestamp.h"

namespace scan_report {
namespace {

void writeTexts(JsonWriter& json, std::span<const PackedText> texts) {
  json.beginArray();
  for (const PackedText text : texts) json.string(text);
  json.endArray();
}

void writeTime(JsonWriter& json, std::string_view timestamp, std::string& scratch) {
  scratch.clear();
  // A false result leads to null, so whatever scratch holds then is not written.
  if (appendRfc3339Timestamp(scratch, timestamp)) {
    json.string(scratch);
  } else {
    json.null();
  }
}

// The key is written even without a value, and the test is for presence, so a stored 0 comes out
// as 0, not null.
void writeOptional(JsonWriter& json, std::string_view name, const std::optional<int64_t>& value) {
  json.key(name);
  if (value) {
    json.integer(*value);
  } else {
    json.null();
  }
}

}  // namespace

void writeDeviceJson(JsonWriter& json, const Device& device, const FactsRule& rule,
                     std::string& scratch) {
  json.beginObject();
  json.member("primary_ip", device.PrimaryIP);
  json.key("all_ips");
  writeTexts(json, device.AllIPs);
  json.member("vendor", device.Vendor);
  json.member("device_type", device.DeviceType);
  json.member("model", device.Model);
  json.member("serial_number", device.SerialNumber);
  json.member("system_name", device.SysName);
  json.member("system_description", device.SysDescr);
  json.key("first_seen");
  writeTime(json, device.FirstSeen, scratch);
  json.key("last_seen");
  writeTime(json, device.LastSeen, scratch);
  json.member("scan_count", device.ScanCount);
  json.member("confidence_score", device.ConfidenceScore);
  json.member("detection_method", device.DetectionMethod);
  json.member("snmp_enabled", isSNMPEnabled(device));
  json.key("mac_addresses");
  writeTexts(json, device.MACAddresses);
  json.member("interface_count", static_cast<int64_t>(device.Interfaces.size()));
  const DeviceFacts facts = factsOf(device, rule);
  // Scratch may still hold the last_seen text, which would otherwise end up in front of the
  // subnet.
  scratch.clear();
  facts.appendSubnet(scratch);
  json.member("subnet", scratch);
  json.member("vendor_known", facts.vendorKnown);
  writeOptional(json, "days_since_last_seen", facts.daysSinceLastSeen);
  json.member("stale", facts.stale);
  writeOptional(json, "first_seen_unix", facts.firstSeenUnix);
  writeOptional(json, "last_seen_unix", facts.lastSeenUnix);
  json.endObject();
}

}  // namespace scan_report
