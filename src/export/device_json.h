// One deduplicated device as a JSON object, the element of the JSON export's
// "devices" (and of the comparison's device lists).
//
// Members, in order, named as the database names them: primary_ip, all_ips
// (array), vendor, device_type, model, serial_number, system_name,
// system_description, first_seen, last_seen, scan_count, confidence_score,
// detection_method, snmp_enabled (boolean, by isSNMPEnabled), mac_addresses
// (array), interface_count. They carry the CSV's sixteen values typed: texts
// exactly as stored (neither trimmed nor cleaned, an empty vendor stays empty),
// integers exact, the two times as RFC 3339 date-times in the offset they were
// recorded in, or null when empty or unreadable. Then the device's facts
// (report/device_facts.h) under `rule`: subnet (the report's subnet key),
// vendor_known (boolean), days_since_last_seen (integer or null), stale
// (boolean), first_seen_unix and last_seen_unix (integer seconds since
// 1970-01-01T00:00:00Z, or null when empty or unreadable).
#pragma once

#include <string>

#include "export/json_writer.h"
#include "model/device.h"
#include "report/device_facts.h"

namespace scan_report {

// Writes `device` as one object value. `scratch` is reused for the times.
void writeDeviceJson(JsonWriter& json, const Device& device, const FactsRule& rule,
                     std::string& scratch);

}  // namespace scan_report
