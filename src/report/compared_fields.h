// The fields the comparison of two databases looks at, in one table: which
// column each is, how its two values are compared, and how a change of it is
// described. The matching, the console block, the HTML page and the JSON
// export all walk this table, so a compared field is added here alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/device.h"
#include "model/device_columns.h"
#include "model/device_rules.h"

namespace scan_report {

// How a field's values compare and read: a text (equal byte for byte), a list
// of texts (equal as sets), a count, or a true/false flag.
enum class FieldShape : uint8_t { kText, kTextSet, kCount, kFlag };

// One device's value of a field; only the member of its shape is set.
struct FieldValue {
  std::string_view text;
  std::span<const PackedText> items;
  int64_t number = 0;  // a count, or 1 and 0 for a flag
};
inline FieldValue textValue(std::string_view text) { return {text, {}, 0}; }
inline FieldValue setValue(std::span<const PackedText> items) { return {{}, items, 0}; }
inline FieldValue numberValue(int64_t number) { return {{}, {}, number}; }

struct ComparedField {
  DeviceColumn column;
  FieldShape shape;
  FieldValue (*read)(const Device&);

  // The field's name, as the JSON export names the device member.
  std::string_view name() const { return columnInfo(column).jsonKey; }
};

inline constexpr std::array<ComparedField, 11> kComparedFields = {{
    {DeviceColumn::kPrimaryIP, FieldShape::kText,
     [](const Device& d) { return textValue(d.PrimaryIP); }},
    {DeviceColumn::kAllIPs, FieldShape::kTextSet,
     [](const Device& d) { return setValue(d.AllIPs); }},
    {DeviceColumn::kVendor, FieldShape::kText, [](const Device& d) { return textValue(d.Vendor); }},
    {DeviceColumn::kDeviceType, FieldShape::kText,
     [](const Device& d) { return textValue(d.DeviceType); }},
    {DeviceColumn::kModel, FieldShape::kText, [](const Device& d) { return textValue(d.Model); }},
    {DeviceColumn::kSerialNumber, FieldShape::kText,
     [](const Device& d) { return textValue(d.SerialNumber); }},
    {DeviceColumn::kSystemName, FieldShape::kText,
     [](const Device& d) { return textValue(d.SysName); }},
    {DeviceColumn::kSystemDescription, FieldShape::kText,
     [](const Device& d) { return textValue(d.SysDescr); }},
    {DeviceColumn::kMACAddresses, FieldShape::kTextSet,
     [](const Device& d) { return setValue(d.MACAddresses); }},
    {DeviceColumn::kInterfaceCount, FieldShape::kCount,
     [](const Device& d) { return numberValue(static_cast<int64_t>(d.Interfaces.size())); }},
    {DeviceColumn::kSNMPEnabled, FieldShape::kFlag,
     [](const Device& d) { return numberValue(isSNMPEnabled(d) ? 1 : 0); }},
}};

// Whether `field` differs between the two devices (lists compared as sets:
// order and repeats do not count).
bool fieldDiffers(const ComparedField& field, const Device& before, const Device& after);

// One changed field as the outputs describe it, raw (the caller escapes it for
// its output): "old → new" with texts in double quotes, counts and flags bare,
// and for a list "added a, b; removed c" (the members gained in the new list's
// order, then those lost in the old list's order).
std::string fieldChangeText(const ComparedField& field, const Device& before, const Device& after);

}  // namespace scan_report
