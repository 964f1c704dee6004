/*
 * Tables of devices pin three rules that each read one Device field: whether SNMP data counts as
 * enabled, and what stands in for a missing vendor or device type. Every row gets a fresh Device,
 * so nothing carries over between rows.
 */
#include "util/device_rules.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace scan_report {
namespace {

TEST(IsSNMPEnabled, NeedsATopLevelObjectWithAMember) {
  // The loader's facts: an object with members, and values of every other kind
  // (an array of objects, an empty object, a text, a number, null, ...).
  const SnmpValue object{16, true};  // map[sysName:core]
  // An empty object and a value of another kind both carry a false flag, so either alone must
  // leave SNMP disabled.
  const SnmpValue emptyObject{5, false};
  const SnmpValue other{10, false};
  const struct {
    const char* name;
    std::vector<SnmpValue> values;
    bool enabled;
  } cases[] = {
      {"absent", {}, false},
      {"only an empty object", {emptyObject}, false},
      {"empty object then one member", {emptyObject, object}, true},
      {"one member then empty object", {object, emptyObject}, true},
      {"other kinds", {other, emptyObject, other}, false},
  };
  for (const auto& c : cases) {
    std::vector<SnmpEntry> entries;
    for (size_t i = 0; i < c.values.size(); ++i) {
      // Alternating by index spreads the values over two addresses. In the mixed two-value rows
      // the object with a member sits once under the second address and once under the first, so
      // neither position nor address may decide the answer.
      entries.push_back({i % 2 == 0 ? "10.0.0.1" : "10.0.0.2", c.values[i]});
    }
    Device device;
    device.SNMPDataByIP = entries;
    EXPECT_EQ(isSNMPEnabled(device), c.enabled) << c.name;
  }
}

TEST(VendorOrUnknown, KnownOnlyWhenNeitherEmptyNorExactlyUnknown) {
  const struct {
    std::string_view vendor;
    std::string_view key;
    bool known;
  } cases[] = {
      {"", "unknown", false},         {"unknown", "unknown", false},
      {"Unknown", "Unknown", true},   {" unknown", " unknown", true},
      {"unknown ", "unknown ", true}, {"Acme Networks", "Acme Networks", true},
  };
  for (const auto& c : cases) {
    Device device;
    device.Vendor = c.vendor;
    const VendorKey key = vendorOrUnknown(device);
    EXPECT_EQ(key.name, c.key) << '"' << c.vendor << '"';
    EXPECT_EQ(key.known, c.known) << '"' << c.vendor << '"';
    // The plain text check must agree with the flag in the key, so a change to one rule has to
    // reach the other.
    EXPECT_EQ(isKnownValue(c.vendor), c.known) << '"' << c.vendor << '"';
  }
}

// Unlike the vendor, the type carries no known flag, so an empty type and a literal unknown give
// the same result; a single space is kept as it is.
TEST(DeviceTypeOrUnknown, FallsBackOnlyForEmpty) {
  const struct {
    std::string_view type;
    std::string_view key;
  } cases[] = {
      {"", "unknown"}, {"unknown", "unknown"}, {"router", "router"},
      {" ", " "},      {"Unknown", "Unknown"},
  };
  for (const auto& c : cases) {
    Device device;
    device.DeviceType = c.type;
    EXPECT_EQ(deviceTypeOrUnknown(device), c.key) << '"' << c.type << '"';
  }
}

}  // namespace
}  // namespace scan_report
