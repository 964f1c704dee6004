// The columns of a merged device, as every export shows them: the CSV's
// header names and order, the JSON export's member names, and what kind of
// value each holds (which the HTML table sorts by). This table is the one list
// of them: the CSV header, the JSON members, the HTML table's head, the
// comparison's field names and the tests all read it, so a column is added or
// renamed here alone (tests/export reads the rows below as text: keep one
// `{"Csv_Name", "json_key", ColumnKind::kKind}` row a line).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scan_report {

// The columns in export order; the value is the column's index.
enum class DeviceColumn : uint8_t {
  kPrimaryIP,
  kAllIPs,
  kVendor,
  kDeviceType,
  kModel,
  kSerialNumber,
  kSystemName,
  kSystemDescription,
  kFirstSeen,
  kLastSeen,
  kScanCount,
  kConfidenceScore,
  kDetectionMethod,
  kSNMPEnabled,
  kMACAddresses,
  kInterfaceCount,
};

// What a column holds: IP addresses (one, or a list), free text, or an integer.
enum class ColumnKind : uint8_t { kAddress, kText, kNumber };

struct ColumnInfo {
  std::string_view csvName;  // "Primary_IP"
  std::string_view jsonKey;  // "primary_ip"
  ColumnKind kind;
};

// clang-format off
inline constexpr std::array<ColumnInfo, 16> kDeviceColumns = {{
    {"Primary_IP", "primary_ip", ColumnKind::kAddress},
    {"All_IPs", "all_ips", ColumnKind::kAddress},
    {"Vendor", "vendor", ColumnKind::kText},
    {"Device_Type", "device_type", ColumnKind::kText},
    {"Model", "model", ColumnKind::kText},
    {"Serial_Number", "serial_number", ColumnKind::kText},
    {"System_Name", "system_name", ColumnKind::kText},
    {"System_Description", "system_description", ColumnKind::kText},
    {"First_Seen", "first_seen", ColumnKind::kText},
    {"Last_Seen", "last_seen", ColumnKind::kText},
    {"Scan_Count", "scan_count", ColumnKind::kNumber},
    {"Confidence_Score", "confidence_score", ColumnKind::kNumber},
    {"Detection_Method", "detection_method", ColumnKind::kText},
    {"SNMP_Enabled", "snmp_enabled", ColumnKind::kText},
    {"MAC_Addresses", "mac_addresses", ColumnKind::kText},
    {"Interface_Count", "interface_count", ColumnKind::kNumber},
}};
// clang-format on
static_assert(kDeviceColumns.size() == static_cast<size_t>(DeviceColumn::kInterfaceCount) + 1);

constexpr const ColumnInfo& columnInfo(DeviceColumn column) {
  return kDeviceColumns[static_cast<size_t>(column)];
}

}  // namespace scan_report
