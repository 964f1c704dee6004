/*
 * Checks against tables of rows the rules that turn raw device fields into report values: when
 * SNMP counts as enabled, the fallback keys for vendor and device type, the label of a confidence
 * score, and the shown and identifying names. Rows that need a Device build a fresh one, so no
 * field carries over from the row before. The checks stream the row's input or name, since one
 * line in a loop serves all the rows.
 */
#include "model/device_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace scan_report {
namespace {

TEST(IsSNMPEnabled, NeedsATopLevelObjectWithAMember) {
  // The loader's facts: an object with members, and values of every other kind
  // (an array of objects, an empty object, a text, a number, null, ...).
  const SnmpValue object{16, true};  // map[sysName:core]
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
      entries.push_back({i % 2 == 0 ? "10.0.0.1" : "10.0.0.2", c.values[i]});
    }
    Device device;
    device.SNMPDataByIP = entries;
    EXPECT_EQ(isSNMPEnabled(device), c.enabled) << c.name;
  }
}

// The match is exact, with no trimming or case folding: "Unknown" stays a vendor of its own, while
// an empty vendor and "unknown" share one key.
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
    EXPECT_EQ(isKnownValue(c.vendor), c.known) << '"' << c.vendor << '"';
  }
}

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

// Both bounds are inclusive: 80 is high and 79 medium, 50 is medium and 49 low. Scores outside 0
// to 100 take the label of the nearer end.
TEST(ConfidenceRange, LabelsByScore) {
  const struct {
    int64_t score;
    std::string_view label;
  } cases[] = {
      {150, kHighConfidence},       {100, kHighConfidence},  {80, kHighConfidence},
      {79, kMediumConfidence},      {50, kMediumConfidence}, {49, kLowConfidence},
      {0, kLowConfidence},          {-5, kLowConfidence},    {INT64_MIN, kLowConfidence},
      {INT64_MAX, kHighConfidence},
  };
  for (const auto& c : cases) EXPECT_EQ(getConfidenceRange(c.score), c.label) << c.score;
}

// The shown name keeps the stored text (white space and all); only the
// identity is trimmed, so " sw" and "sw" are one device shown as stored.
TEST(DeviceNames, ShownAsStoredIdentifiedTrimmed) {
  const struct {
    std::string_view sysName;
    std::string_view shown;
    std::string_view identity;
  } cases[] = {
      {"core-sw", "core-sw", "core-sw"},
      {" core-sw\t", " core-sw\t", "core-sw"},
      {"", "10.0.0.1", ""},
      {"  ", "  ", ""},
      {"\u00a0", "\u00a0", ""},
  };
  for (const auto& c : cases) {
    Device device;
    // The address is shown for an empty name but not for a blank one, and it does not become the
    // identity: both of those names give an empty identity.
    device.PrimaryIP = "10.0.0.1";
    device.SysName = c.sysName;
    EXPECT_EQ(displayName(device), c.shown) << '"' << c.sysName << '"';
    EXPECT_EQ(identityName(device), c.identity) << '"' << c.sysName << '"';
  }
}

}  // namespace
}  // namespace scan_report
