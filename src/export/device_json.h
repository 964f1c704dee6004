// One deduplicated device as a JSON object, the element of the JSON export's
// "devices" (and of the comparison's device lists).
//
// Members, in the order and with the JSON names of kDeviceColumns
// (model/device_columns.h): all_ips and mac_addresses are arrays, snmp_enabled
// a boolean (by isSNMPEnabled). They carry the CSV's sixteen values typed: texts
// exactly as stored (neither trimmed nor cleaned, an empty vendor stays empty),
// integers exact, the two times as RFC 3339 date-times in the offset they were
// recorded in, or null when empty or unreadable.
#pragma once

#include <string>

#include "export/json_writer.h"
#include "model/device.h"

namespace scan_report {

// Writes `device` as one object value. `scratch` is reused for the times.
void writeDeviceJson(JsonWriter& json, const Device& device, std::string& scratch);

}  // namespace scan_report
