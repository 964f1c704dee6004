#include "export/device_json.h"

#include <cstdint>
#include <optional>
#include <span>

#include "model/device_columns.h"
#include "model/device_rules.h"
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
  if (appendRfc3339Timestamp(scratch, timestamp)) {
    json.string(scratch);
  } else {
    json.null();
  }
}

std::string_view nameOf(DeviceColumn column) { return columnInfo(column).jsonKey; }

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
  json.member(nameOf(DeviceColumn::kPrimaryIP), device.PrimaryIP);
  json.key(nameOf(DeviceColumn::kAllIPs));
  writeTexts(json, device.AllIPs);
  json.member(nameOf(DeviceColumn::kVendor), device.Vendor);
  json.member(nameOf(DeviceColumn::kDeviceType), device.DeviceType);
  json.member(nameOf(DeviceColumn::kModel), device.Model);
  json.member(nameOf(DeviceColumn::kSerialNumber), device.SerialNumber);
  json.member(nameOf(DeviceColumn::kSystemName), device.SysName);
  json.member(nameOf(DeviceColumn::kSystemDescription), device.SysDescr);
  json.key(nameOf(DeviceColumn::kFirstSeen));
  writeTime(json, device.FirstSeen, scratch);
  json.key(nameOf(DeviceColumn::kLastSeen));
  writeTime(json, device.LastSeen, scratch);
  json.member(nameOf(DeviceColumn::kScanCount), device.ScanCount);
  json.member(nameOf(DeviceColumn::kConfidenceScore), device.ConfidenceScore);
  json.member(nameOf(DeviceColumn::kDetectionMethod), device.DetectionMethod);
  json.member(nameOf(DeviceColumn::kSNMPEnabled), isSNMPEnabled(device));
  json.key(nameOf(DeviceColumn::kMACAddresses));
  writeTexts(json, device.MACAddresses);
  json.member(nameOf(DeviceColumn::kInterfaceCount),
              static_cast<int64_t>(device.Interfaces.size()));
  const DeviceFacts facts = factsOf(device, rule);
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
