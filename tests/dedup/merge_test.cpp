/*
 * Checks, field by field, what one merge of two device records yields. The order of the arguments
 * says which record is the older side; all tests but the first leave LastSeen unset. A test fills
 * only the fields it is about, calls merge() on the fixture and reads the result, mostly driven by
 * a table of older, newer and expected values. Fields that follow the same rule are set and
 * checked together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/device_accumulator.h"
#include "test_records.h"

namespace scan_report {
namespace {

using testing::RecordLists;
using testing::snmpObject;
using testing::snmpValue;

std::vector<std::string> asStrings(std::span<const PackedText> texts) {
  return {texts.begin(), texts.end()};
}

// Supplies the storage each merge needs and keeps it for the whole test. The table tests pass the
// same one again for every row, so merges also run on a storage that has been used before.
class MergeTest : public ::testing::Test {
 protected:
  Device merge(const Device& older, const Device& newer) {
    return mergeDevices(older, newer, storage_);
  }

  RecordLists lists_;
  MergeStorage storage_;
};

// These fields follow newer without a look at their content. The description and scan ID that only
// older has are lost, unlike a vendor or model, which would be carried over.
TEST_F(MergeTest, IdentityAndLastSightingComeFromNewer) {
  Device older;
  older.ID = "old-id";
  older.PrimaryIP = "10.0.0.1";
  older.SysDescr = "old descr";
  older.SysName = "sw";
  older.LastSeen = "2024-01-01T00:00:00Z";
  older.LastScanID = "scan-1";
  Device newer;
  newer.ID = "new-id";
  newer.PrimaryIP = "10.0.0.2";
  // Differs from older's name by a trailing space, so the check below shows that newer's text is
  // taken as it stands and not trimmed.
  newer.SysName = "sw ";
  newer.LastSeen = "2024-02-01T00:00:00Z";
  const Device merged = merge(older, newer);
  EXPECT_EQ(merged.ID, "new-id");
  EXPECT_EQ(merged.PrimaryIP, "10.0.0.2");
  EXPECT_EQ(merged.SysDescr, "");  // newer's, even when empty
  EXPECT_EQ(merged.SysName, "sw ");
  EXPECT_EQ(merged.LastSeen, "2024-02-01T00:00:00Z");
  EXPECT_EQ(merged.LastScanID, "");
}

TEST_F(MergeTest, AddressListsAreSortedUnions) {
  struct Case {
    std::vector<PackedText> older, newer;
    std::vector<std::string> expected;
  };
  // Duplicates go even when they sit in one list and the other is empty. An empty text is an entry
  // like any other and sorts first. In the last row capitals sort before small letters and '-'
  // before ':', so three spellings of one address stay three entries in that order.
  const Case cases[] = {
      // Byte-wise, not numeric.
      {{"10.0.0.9", "10.0.0.10"}, {"10.0.0.10", "10.0.0.2"}, {"10.0.0.10", "10.0.0.2", "10.0.0.9"}},
      {{"10.0.0.1", "10.0.0.1"}, {}, {"10.0.0.1"}},
      {{}, {"b", "a", "b"}, {"a", "b"}},
      {{}, {}, {}},
      {{"", "x"}, {""}, {"", "x"}},
      // Written as given: no case folding, no separator normalising.
      {{"AA:BB:CC:00:00:01"},
       {"aa:bb:cc:00:00:01", "aa-bb-cc-00-00-01"},
       {"AA:BB:CC:00:00:01", "aa-bb-cc-00-00-01", "aa:bb:cc:00:00:01"}},
  };
  for (const Case& c : cases) {
    Device older;
    // IP and MAC addresses follow the same rule, so one list serves both fields.
    older.AllIPs = older.MACAddresses = c.older;
    Device newer;
    newer.AllIPs = newer.MACAddresses = c.newer;
    const Device merged = merge(older, newer);
    EXPECT_EQ(asStrings(merged.AllIPs), c.expected);
    EXPECT_EQ(asStrings(merged.MACAddresses), c.expected);
  }
}

TEST_F(MergeTest, InterfacesAreNewersKeysPlusThoseOnlyOlderHas) {
  Device older;
  older.Interfaces = lists_.interfaces({{"eth0"}, {"eth1"}});
  Device newer;
  newer.Interfaces = lists_.interfaces({{"eth0"}, {"mgmt"}});
  const Device merged = merge(older, newer);
  std::vector<std::string> keys;
  for (const InterfaceEntry& e : merged.Interfaces) keys.emplace_back(e.key);
  // Sorted before comparing, because the order of the merged keys is not part of the rule when
  // both sides have some.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"eth0", "eth1", "mgmt"}));

  // Without interfaces of its own, newer takes older's.
  const Device fromOlder = merge(older, Device{});
  // Stops the test here if the size is wrong, since the next lines index the list. They also
  // expect older's order to be kept when newer has no interfaces.
  ASSERT_EQ(fromOlder.Interfaces.size(), 2u);
  EXPECT_EQ(fromOlder.Interfaces[0].key, "eth0");
  EXPECT_EQ(fromOlder.Interfaces[1].key, "eth1");
}

TEST_F(MergeTest, VendorAndTypeKeepNewerUnlessOnlyOlderIsKnown) {
  struct Case {
    std::string_view older, newer, expected;
  };
  // Older's value is taken only if newer's is empty or exactly "unknown" and older's is neither.
  // With "unknown" against an empty text neither is known, so newer's empty text stays; " unknown"
  // with its leading space counts as known and does replace an empty one.
  const Case cases[] = {
      {"VendorX", "unknown", "VendorX"}, {"unknown", "", ""},
      {"VendorX", "Unknown", "Unknown"},  // "Unknown" is a known value
      {"VendorX", "VendorY", "VendorY"}, {"switch", "", "switch"},
      {"", "unknown", "unknown"},        {" unknown", "", " unknown"},
  };
  for (const Case& c : cases) {
    Device older;
    older.Vendor = older.DeviceType = c.older;
    Device newer;
    newer.Vendor = newer.DeviceType = c.newer;
    const Device merged = merge(older, newer);
    EXPECT_EQ(merged.Vendor, c.expected) << c.older << " / " << c.newer;
    EXPECT_EQ(merged.DeviceType, c.expected) << c.older << " / " << c.newer;
  }
}

TEST_F(MergeTest, ModelAndSerialKeepNewerUnlessEmpty) {
  struct Case {
    std::string_view older, newer, expected;
  };
  // Only an empty text gives way to older's. The single space in the last row is a value and
  // stays.
  const Case cases[] = {
      {"M1", "", "M1"}, {"M1", "M2", "M2"}, {"", "M2", "M2"}, {"", "", ""}, {"M1", " ", " "}};
  for (const Case& c : cases) {
    Device older;
    older.Model = older.SerialNumber = c.older;
    Device newer;
    newer.Model = newer.SerialNumber = c.newer;
    const Device merged = merge(older, newer);
    EXPECT_EQ(merged.Model, c.expected);
    EXPECT_EQ(merged.SerialNumber, c.expected);
  }
}

TEST_F(MergeTest, FirstSeenTakesOlderOnlyWhenStrictlyEarlier) {
  struct Case {
    std::string_view older, newer, expected;
  };
  // The third row is a tie, as 12:00 at +02:00 is 10:00 UTC. In the last row both sides read as
  // the zero time, which is a tie again, so newer's "garbage" stays even though it is no date.
  const Case cases[] = {
      {"2024-01-01T00:00:00Z", "2024-02-01T00:00:00Z", "2024-01-01T00:00:00Z"},
      {"2024-03-01T00:00:00Z", "2024-02-01T00:00:00Z", "2024-02-01T00:00:00Z"},
      // The same instant keeps newer's text, whatever offset it was written in.
      {"2024-01-01T12:00:00+02:00", "2024-01-01T10:00:00Z", "2024-01-01T10:00:00Z"},
      // Empty or unreadable reads as the zero time, the earliest of all.
      {"", "2024-02-01T00:00:00Z", ""},
      {"yesterday", "2024-02-01T00:00:00Z", "yesterday"},
      {"2024-01-01T00:00:00Z", "", ""},
      {"", "garbage", "garbage"},
  };
  for (const Case& c : cases) {
    Device older;
    older.FirstSeen = c.older;
    Device newer;
    newer.FirstSeen = c.newer;
    EXPECT_EQ(merge(older, newer).FirstSeen, c.expected) << c.older << " / " << c.newer;
  }
}

TEST_F(MergeTest, ScanCountsAddAndSaturate) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t older, newer, expected;
  };
  // A sum beyond either end stays at that end, as in kMax + 1 and kMin - 1. The sum of kMax and
  // kMin fits and must come out exactly as -1, so having extreme operands alone is no reason to
  // clamp.
  const Case cases[] = {
      {3, 4, 7},       {0, 0, 0},        {-5, 2, -3},      {kMax, 1, kMax},
      {1, kMax, kMax}, {kMin, -1, kMin}, {kMax, kMin, -1}, {kMax, kMax, kMax},
  };
  for (const Case& c : cases) {
    Device older;
    older.ScanCount = c.older;
    Device newer;
    newer.ScanCount = c.newer;
    EXPECT_EQ(merge(older, newer).ScanCount, c.expected) << c.older << " + " << c.newer;
  }
}

TEST_F(MergeTest, ConfidenceFieldsMoveTogetherFromTheStrictlyHigherScore) {
  // The sides are set up so that picking fields one by one would show: older has the higher score
  // but an empty detection method and the lower identity confidence, 70 against 95. All three must
  // still come along with its 90.
  Device older;
  older.ConfidenceScore = 90;
  older.DetectionMethod = "";
  older.IdentityMethod = "snmp";
  older.IdentityConfidence = 70;
  Device newer;
  newer.ConfidenceScore = 80;
  newer.DetectionMethod = "arp";
  newer.IdentityMethod = "mac";
  newer.IdentityConfidence = 95;

  Device merged = merge(older, newer);
  EXPECT_EQ(merged.ConfidenceScore, 90);
  EXPECT_EQ(merged.DetectionMethod, "");
  EXPECT_EQ(merged.IdentityMethod, "snmp");
  EXPECT_EQ(merged.IdentityConfidence, 70);

  older.ConfidenceScore = 80;  // a tie keeps all four of newer's
  // Gives older a detection method that is not empty, so that on the tie "arp" can only come from
  // newer's side winning and not from older's text being empty.
  older.DetectionMethod = "snmp-walk";
  merged = merge(older, newer);
  EXPECT_EQ(merged.ConfidenceScore, 80);
  EXPECT_EQ(merged.DetectionMethod, "arp");
  EXPECT_EQ(merged.IdentityMethod, "mac");
  EXPECT_EQ(merged.IdentityConfidence, 95);
}

TEST_F(MergeTest, SnmpValueOfOlderWinsOnlyWithStrictlyLongerRendering) {
  // What counts is the length of the rendered text: 8 and 12 for the two maps, 5 for <nil>, 0 for
  // the empty text, 5, 6 and 8 for the rest.
  const SnmpValue mapA1 = snmpObject("map[a:1]");
  const SnmpValue mapA1B2 = snmpObject("map[a:1 b:2]");
  const SnmpValue null = snmpValue("<nil>");
  const SnmpValue empty = snmpValue("");
  const SnmpValue million = snmpValue("1e+06");
  const SnmpValue digits6 = snmpValue("123456");
  const SnmpValue text8 = snmpValue("abcdefgh");
  struct Case {
    const char* name;
    SnmpValue older, newer;
    bool olderWins;
  };
  // The values' meaning plays no part. A million rendered as 1e+06 has 5 characters and loses to
  // the 6 of 123456, although it is the larger number, and a map of 8 characters ties with a plain
  // text of 8, which keeps newer's.
  const Case cases[] = {
      {"longer object", mapA1B2, mapA1, true},
      {"shorter object", mapA1, mapA1B2, false},
      {"null over empty text", null, empty, true},
      {"1e+06 against 123456", million, digits6, false},
      {"equal lengths", mapA1, text8, false},
  };
  for (const Case& c : cases) {
    Device older;
    older.SNMPDataByIP = lists_.snmp({{"10.0.0.1", c.older}, {"10.0.0.9", null}});
    Device newer;
    newer.SNMPDataByIP = lists_.snmp({{"10.0.0.5", empty}, {"10.0.0.1", c.newer}});
    const Device merged = merge(older, newer);
    std::map<std::string, SnmpValue> byIp;
    for (const SnmpEntry& e : merged.SNMPDataByIP) byIp[std::string(e.ip)] = e.value;
    // Checked before the lookups below, because looking up an absent address in a std::map adds it
    // and would change the count.
    EXPECT_EQ(byIp.size(), 3u) << c.name;
    EXPECT_EQ(byIp["10.0.0.1"], c.olderWins ? c.older : c.newer) << c.name;
    EXPECT_EQ(byIp["10.0.0.9"], null) << c.name;   // only older has it
    EXPECT_EQ(byIp["10.0.0.5"], empty) << c.name;  // only newer has it
  }

  Device older;
  older.SNMPDataByIP = lists_.snmp({{"10.0.0.1", null}, {"10.0.0.2", empty}});
  const Device merged = merge(older, Device{});
  // With no SNMP data on the newer side older's entries come through in their order, the one with
  // the empty rendering included.
  ASSERT_EQ(merged.SNMPDataByIP.size(), 2u);
  EXPECT_EQ(merged.SNMPDataByIP[0].value, null);
  EXPECT_EQ(merged.SNMPDataByIP[1].value, empty);
}

// The arguments' lists are views that the result must not share: its lists
// are its own, and stay as merged when the arguments' lists change or go.
TEST_F(MergeTest, ResultListsAreItsOwn) {
  const SnmpValue value = snmpValue("v");
  struct Case {
    bool olderHasLists, newerHasLists;
    std::vector<std::string> ips, interfaceKeys, snmpIps;
  };
  // One row for lists on both sides and one for each side alone, since a merge with an empty side
  // is where taking over the other's list unchanged would be tempting. Older's addresses are given
  // unsorted, and the second row expects them sorted even though newer adds none.
  const Case cases[] = {
      {true,
       true,
       {"10.0.0.1", "10.0.0.5", "10.0.0.9"},
       {"eth0", "eth1"},
       {"10.0.0.5", "10.0.0.9"}},
      {true, false, {"10.0.0.1", "10.0.0.9"}, {"eth1"}, {"10.0.0.9"}},
      {false, true, {"10.0.0.5"}, {"eth0"}, {"10.0.0.5"}},
  };
  for (const Case& c : cases) {
    // Local vectors that can be changed later, unlike lists handed out by the fixture's helper.
    std::vector<PackedText> olderIps = {"10.0.0.9", "10.0.0.1"}, newerIps = {"10.0.0.5"};
    std::vector<InterfaceEntry> olderInterfaces = {{"eth1"}};
    std::vector<InterfaceEntry> newerInterfaces = {{"eth0"}};
    std::vector<SnmpEntry> olderSnmp = {{"10.0.0.9", value}}, newerSnmp = {{"10.0.0.5", value}};
    Device older;
    if (c.olderHasLists) {
      older.AllIPs = older.MACAddresses = olderIps;
      older.Interfaces = olderInterfaces;
      older.SNMPDataByIP = olderSnmp;
    }
    Device newer;
    if (c.newerHasLists) {
      newer.AllIPs = newer.MACAddresses = newerIps;
      newer.Interfaces = newerInterfaces;
      newer.SNMPDataByIP = newerSnmp;
    }
    const Device merged = merge(older, newer);
    // Overwrites the sources after the merge while they are still alive. A result that still
    // referred to them would now read "x" in the checks below, a plain failure and not a read of
    // freed memory.
    std::fill(olderIps.begin(), olderIps.end(), "x");
    std::fill(newerIps.begin(), newerIps.end(), "x");
    olderInterfaces[0].key = newerInterfaces[0].key = "x";
    olderSnmp[0].ip = newerSnmp[0].ip = "x";

    EXPECT_EQ(asStrings(merged.AllIPs), c.ips);
    EXPECT_EQ(asStrings(merged.MACAddresses), c.ips);
    std::vector<std::string> keys, snmpIps;
    for (const InterfaceEntry& e : merged.Interfaces) keys.emplace_back(e.key);
    for (const SnmpEntry& e : merged.SNMPDataByIP) snmpIps.emplace_back(e.ip);
    // Interfaces and SNMP entries may come in any order, so they are sorted first; the address
    // lists above are compared as they are, because their order is part of the rule.
    std::sort(keys.begin(), keys.end());
    std::sort(snmpIps.begin(), snmpIps.end());
    EXPECT_EQ(keys, c.interfaceKeys);
    EXPECT_EQ(snmpIps, c.snmpIps);
  }
}

}  // namespace
}  // namespace scan_report
