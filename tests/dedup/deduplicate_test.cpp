#include "dedup/deduplicate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/device_accumulator.h"
#include "test_records.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace scan_report {
namespace {

using testing::RecordLists;
using testing::snmpObject;
using testing::snmpValue;

class DeduplicateTest : public ::testing::Test {
 protected:
  // Appends a record; the reference is valid until the next one is added.
  Device& add(std::string_view sysName, std::string_view primaryIP, std::string_view lastSeen = "",
              std::string_view id = "") {
    DeviceEntry& entry = database_.Devices.emplace_back();
    entry.key = id;
    entry.device.ID = id;
    entry.device.SysName = sysName;
    entry.device.PrimaryIP = primaryIP;
    entry.device.LastSeen = lastSeen;
    return entry.device;
  }

  static std::vector<std::string> keys(const DeviceMap& map) {
    std::vector<std::string> keys;
    for (const Device* device : map.devices()) keys.emplace_back(device->PrimaryIP);
    return keys;
  }

  static std::vector<std::string> ids(const DeviceMap& map) {
    std::vector<std::string> ids;
    for (const Device* device : map.devices()) ids.emplace_back(device->ID);
    return ids;
  }

  DeviceDatabase database_;
  RecordLists lists_;
};

TEST_F(DeduplicateTest, EmptyDatabaseGivesEmptyMap) {
  const DeviceMap map = deduplicateDevices(database_);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.size(), 0u);
}

TEST_F(DeduplicateTest, UnnamedRecordsStandAloneUnderTheirPrimaryIP) {
  add("", "10.0.0.2");
  add(" \t\r\n", "10.0.0.1");
  add("\xC2\xA0\xE3\x80\x80", "10.0.0.3");  // U+00A0 and U+3000 are white space too
  add("", "");
  const DeviceMap map = deduplicateDevices(database_);
  EXPECT_EQ(keys(map), (std::vector<std::string>{"", "10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  // Records that need no merge are the loaded records themselves.
  EXPECT_EQ(map.devices()[0], &database_.Devices[3].device);
  EXPECT_EQ(map.devices()[1], &database_.Devices[1].device);
}

TEST_F(DeduplicateTest, GroupsByTrimmedNameComparedByteForByte) {
  struct Case {
    std::string_view first, second;
    size_t entries;
  };
  const Case cases[] = {
      {"core-sw1", "core-sw1", 1},
      {"core-sw1", "core-sw1 ", 1},
      {"\tcore-sw1\n", "core-sw1\xC2\xA0", 1},
      {"core-sw1", "Core-SW1", 2},
      {"core sw1", "core  sw1", 2},
      {"core-sw1", "core-sw1\xE2\x80\x8B", 2},  // U+200B is no white space
  };
  for (const Case& c : cases) {
    database_.Devices.clear();
    add(c.first, "10.0.0.1");
    add(c.second, "10.0.0.2");
    const DeviceMap map = deduplicateDevices(database_);
    EXPECT_EQ(map.size(), c.entries) << c.first << " / " << c.second;
    // The stored record keeps its name as read.
    EXPECT_EQ(map.devices()[0]->SysName, c.first);
  }
}

TEST_F(DeduplicateTest, LaterLastSeenMakesTheNewerRecord) {
  struct Case {
    const char* what;
    std::string_view first, second;
    std::string_view survivor;  // PrimaryIP of the newer record
  };
  const Case cases[] = {
      {"second later", "2024-01-01T00:00:00Z", "2024-02-01T00:00:00Z", "10.0.0.2"},
      {"first later", "2024-02-01T00:00:00Z", "2024-01-01T00:00:00Z", "10.0.0.1"},
      {"one instant, two offsets", "2024-01-01T12:00:00+02:00", "2024-01-01T10:00:00Z", "10.0.0.1"},
      {"same, other way round", "2024-01-01T10:00:00Z", "2024-01-01T12:00:00+02:00", "10.0.0.1"},
      {"unreadable first", "last tuesday", "2000-01-01T00:00:00Z", "10.0.0.2"},
      {"empty second", "2000-01-01T00:00:00Z", "", "10.0.0.1"},
      {"both unreadable", "", "never", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    database_.Devices.clear();
    add("sw", "10.0.0.1", c.first).AllIPs = lists_.texts({"10.0.0.1"});
    add("sw", "10.0.0.2", c.second).AllIPs = lists_.texts({"10.0.0.2"});
    const DeviceMap map = deduplicateDevices(database_);
    ASSERT_EQ(map.size(), 1u) << c.what;
    const Device& merged = *map.devices()[0];
    EXPECT_EQ(merged.PrimaryIP, c.survivor) << c.what;
    EXPECT_EQ(merged.LastSeen, c.survivor == "10.0.0.1" ? c.first : c.second) << c.what;
    EXPECT_EQ(merged.AllIPs.size(), 2u) << c.what;
  }
}

TEST_F(DeduplicateTest, EachRecordIsComparedWithTheNewestSoFar) {
  add("sw", "10.0.0.1", "2024-02-01T00:00:00Z");
  add("sw", "10.0.0.2", "2024-03-01T00:00:00Z");
  add("sw", "10.0.0.3", "2024-02-15T00:00:00Z");  // later than the first, not the newest
  const DeviceMap map = deduplicateDevices(database_);
  EXPECT_EQ(keys(map), std::vector<std::string>{"10.0.0.2"});
}

// Which older values survive depends on the order of the fold: file order, each
// step merging into the record accumulated so far.
TEST_F(DeduplicateTest, GroupOfThreeFoldsInFileOrder) {
  const SnmpValue aaa = snmpObject("map[a:1]");
  const SnmpValue bbb = snmpValue("abcdefgh");
  const SnmpValue cc = snmpValue("cc");
  Device& r1 = add("sw", "10.0.0.1", "2024-02-01T00:00:00Z", "r1");
  r1.AllIPs = lists_.texts({"10.0.0.1"});
  r1.Interfaces = lists_.interfaces({{"eth0", {"from-r1", "", "", ""}}});
  r1.SNMPDataByIP = lists_.snmp({{"10.0.0.9", aaa}});
  r1.Vendor = "unknown";
  r1.FirstSeen = "2024-01-10T00:00:00Z";
  r1.ScanCount = 1;
  Device& r2 = add("sw", "10.0.0.2", "2024-01-01T00:00:00Z", "r2");
  r2.AllIPs = lists_.texts({"10.0.0.2", "10.0.0.1"});
  r2.Interfaces =
      lists_.interfaces({{"eth0", {"from-r2", "", "", ""}}, {"eth1", {"r2", "", "", ""}}});
  r2.SNMPDataByIP = lists_.snmp({{"10.0.0.9", bbb}});
  r2.Vendor = "V2";
  r2.FirstSeen = "2024-01-05T00:00:00+01:00";
  r2.ScanCount = 2;
  r2.ConfidenceScore = 50;
  Device& r3 = add("sw", "10.0.0.3", "2024-03-01T00:00:00Z", "r3");
  r3.AllIPs = lists_.texts({"10.0.0.3"});
  r3.SNMPDataByIP = lists_.snmp({{"10.0.0.9", cc}});
  r3.FirstSeen = "2024-01-05T00:00:00Z";
  r3.ScanCount = 3;
  r3.ConfidenceScore = 40;

  const DeviceMap map = deduplicateDevices(database_);
  ASSERT_EQ(map.size(), 1u);
  const Device& merged = *map.devices()[0];
  EXPECT_EQ(merged.ID, "r3");
  EXPECT_EQ(merged.PrimaryIP, "10.0.0.3");
  EXPECT_EQ(std::vector<std::string_view>(merged.AllIPs.begin(), merged.AllIPs.end()),
            (std::vector<std::string_view>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  std::map<std::string_view, std::string_view> interfaces;
  for (const InterfaceEntry& e : merged.Interfaces) interfaces[e.key] = e.value.Name;
  // r2 met the accumulated r1 as the older side, so r1's eth0 stayed.
  EXPECT_EQ(interfaces,
            (std::map<std::string_view, std::string_view>{{"eth0", "from-r1"}, {"eth1", "r2"}}));
  ASSERT_EQ(merged.SNMPDataByIP.size(), 1u);
  // bbb tied with the newer side's aaa, cc was shorter than the accumulated aaa.
  EXPECT_EQ(merged.SNMPDataByIP[0].value, aaa);
  EXPECT_EQ(merged.Vendor, "V2");
  EXPECT_EQ(merged.FirstSeen, "2024-01-05T00:00:00+01:00");  // the earliest instant
  EXPECT_EQ(merged.ScanCount, 6);
  EXPECT_EQ(merged.ConfidenceScore, 50);
}

TEST_F(DeduplicateTest, OfUnnamedRecordsWithOnePrimaryIPTheLaterWins) {
  add("", "10.0.0.1", "", "first");
  add(" ", "10.0.0.1", "", "second");
  add("", "10.0.0.2", "", "other");
  EXPECT_EQ(ids(deduplicateDevices(database_)), (std::vector<std::string>{"second", "other"}));
}

TEST_F(DeduplicateTest, GroupReplacesUnnamedRecordWithItsPrimaryIP) {
  for (bool unnamedFirst : {true, false}) {
    database_.Devices.clear();
    if (unnamedFirst) add("", "10.0.0.1", "", "unnamed");
    add("sw", "10.0.0.1", "2024-02-01T00:00:00Z", "group-newer");
    add("sw", "10.0.0.2", "2024-01-01T00:00:00Z", "group-older");
    add("solo", "10.0.0.3", "", "solo");
    if (!unnamedFirst) add("", "10.0.0.1", "", "unnamed");
    add("", "10.0.0.3", "", "unnamed-3");
    const DeviceMap map = deduplicateDevices(database_);
    // The older record's PrimaryIP is no key.
    EXPECT_EQ(ids(map), (std::vector<std::string>{"group-newer", "solo"})) << unnamedFirst;
  }
}

TEST_F(DeduplicateTest, OfGroupsEndingOnOnePrimaryIPTheLaterNamedWins) {
  struct Record {
    std::string_view name, ip, lastSeen, id;
  };
  struct Case {
    const char* what;
    std::vector<Record> records;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"a then b", {{"a", "10.0.0.1", "", "a"}, {"b", "10.0.0.1", "", "b"}}, {"b"}},
      {"b then a", {{"b", "10.0.0.1", "", "b"}, {"a", "10.0.0.1", "", "a"}}, {"a"}},
      // The order of names counts, not the order of the groups' last records.
      {"a's records around b",
       {{"a", "10.0.0.1", "2024-02-01T00:00:00Z", "a-newer"},
        {"b", "10.0.0.1", "", "b"},
        {"a", "10.0.0.2", "2024-01-01T00:00:00Z", "a-older"}},
       {"b"}},
  };
  for (const Case& c : cases) {
    database_.Devices.clear();
    for (const Record& r : c.records) add(r.name, r.ip, r.lastSeen, r.id);
    EXPECT_EQ(ids(deduplicateDevices(database_)), c.ids) << c.what;
  }
}

TEST_F(DeduplicateTest, IteratesInByteWiseOrderOfPrimaryIP) {
  const std::vector<std::string> ips = {
      "9.0.0.1",
      "10.0.0.2",
      "10.0.0.10",
      "fe80:0000:0000:0000:0000:0000:0000:0002",
      "fe80:0000:0000:0000:0000:0000:0000:0001",
      "fe80:0000:0000:0",
      std::string("a\0", 2),
      "a",
      "\xC3\xA9",
      "",
  };
  // Each address twice: the later record must win however long the text is.
  for (const std::string& ip : ips) add("", ip, "", "earlier");
  for (const std::string& ip : ips) add("", ip, "", "later");
  std::vector<std::string> expected = ips;
  std::sort(expected.begin(), expected.end());
  const DeviceMap map = deduplicateDevices(database_);
  EXPECT_EQ(keys(map), expected);
  EXPECT_EQ(ids(map), std::vector<std::string>(ips.size(), "later"));
}

TEST_F(DeduplicateTest, LargeGroupMergesEveryRecord) {
  constexpr int kRecords = 5000;
  std::vector<std::string> ips;
  for (int i = 0; i < kRecords; ++i)
    ips.push_back("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
  std::vector<std::string_view> views(ips.begin(), ips.end());
  for (int i = 0; i < kRecords; ++i) {
    Device& d = add("sw", views[i], "2024-01-01T00:00:00Z");
    d.AllIPs = std::span(views).subspan(i, 1);
    d.ScanCount = 1;
  }
  const DeviceMap map = deduplicateDevices(database_);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.devices()[0]->PrimaryIP, "10.0.0.0");  // all tie: the first stays newer
  EXPECT_EQ(map.devices()[0]->AllIPs.size(), size_t{kRecords});
  EXPECT_TRUE(std::is_sorted(map.devices()[0]->AllIPs.begin(), map.devices()[0]->AllIPs.end()));
  EXPECT_EQ(map.devices()[0]->ScanCount, kRecords);
}

// The incremental fold must give what merging pair by pair gives. Random
// records with few distinct values make ties, shared keys and equal rendering
// lengths common.
TEST_F(DeduplicateTest, MatchesPairwiseMergesInFileOrder) {
  std::mt19937 random(2024);
  const auto pick = [&random](const auto& options) {
    return options[std::uniform_int_distribution<size_t>(0, std::size(options) - 1)(random)];
  };
  const std::string_view names[] = {"a", "b", " a", "c", "", " "};
  const std::string_view ips[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.10", ""};
  const std::string_view times[] = {"2024-01-01T00:00:00Z",
                                    "2024-01-01T02:00:00+02:00",
                                    "2024-01-02T00:00:00Z",
                                    "2024-01-03T00:00:00Z",
                                    "",
                                    "bad"};
  const std::string_view values[] = {"", "unknown", "V1", "V2"};
  const std::string_view keysOfInterfaces[] = {"e0", "e1", "e2"};
  // Equal lengths come in pairs that tell apart.
  const SnmpValue snmpValues[] = {snmpValue("x"), snmpObject("y"), snmpValue("xy"),
                                  snmpObject("yz"), snmpValue("xyz")};
  std::deque<std::vector<std::string_view>> addressLists;
  std::deque<std::vector<InterfaceEntry>> interfaceLists;
  std::deque<std::vector<SnmpEntry>> snmpLists;
  std::deque<std::string> texts;

  for (int round = 0; round < 200; ++round) {
    database_.Devices.clear();
    const int records = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < records; ++i) {
      Device& d = add(pick(names), pick(ips), pick(times), texts.emplace_back(std::to_string(i)));
      auto& addresses = addressLists.emplace_back();
      auto& interfaces = interfaceLists.emplace_back();
      auto& snmp = snmpLists.emplace_back();
      for (int k = random() % 4; k > 0; --k) addresses.push_back(pick(ips));
      for (std::string_view key : keysOfInterfaces) {
        if (random() % 2) interfaces.push_back({key, {d.ID, "", "", ""}});
      }
      for (std::string_view ip : ips) {
        if (random() % 2) snmp.push_back({ip, pick(snmpValues)});
      }
      d.AllIPs = addresses;
      d.MACAddresses = addresses;
      d.Interfaces = interfaces;
      d.SNMPDataByIP = snmp;
      d.Vendor = pick(values);
      d.DeviceType = pick(values);
      d.Model = pick(values);
      d.FirstSeen = pick(times);
      d.ScanCount = random() % 5;
      d.ConfidenceScore = random() % 3;
      d.DetectionMethod = d.ID;
    }

    // The reference: pairwise merges, groups in order of first appearance,
    // later keys replacing earlier ones.
    MergeStorage storage;
    std::vector<std::string_view> groupOrder;
    std::map<std::string_view, Device> groups;
    std::map<std::string_view, Device> expected;
    for (const DeviceEntry& entry : database_.Devices) {
      const Device& d = entry.device;
      const std::string_view name = trimWhiteSpace(d.SysName);
      if (name.empty()) {
        expected[d.PrimaryIP] = d;
        continue;
      }
      auto [it, isNew] = groups.try_emplace(name, d);
      if (isNew) {
        groupOrder.push_back(name);
      } else if (parseTimestamp(d.LastSeen).after(parseTimestamp(it->second.LastSeen))) {
        it->second = mergeDevices(it->second, d, storage);
      } else {
        it->second = mergeDevices(d, it->second, storage);
      }
    }
    for (std::string_view name : groupOrder) expected[groups[name].PrimaryIP] = groups[name];

    const DeviceMap map = deduplicateDevices(database_);
    ASSERT_EQ(map.size(), expected.size()) << round;
    size_t i = 0;
    for (const auto& [ip, want] : expected) {
      const Device& got = *map.devices()[i++];
      SCOPED_TRACE(::testing::Message() << "round " << round << " ip " << ip);
      EXPECT_EQ(got.ID, want.ID);
      EXPECT_EQ(got.PrimaryIP, want.PrimaryIP);
      EXPECT_EQ(got.LastSeen, want.LastSeen);
      EXPECT_EQ(got.FirstSeen, want.FirstSeen);
      EXPECT_EQ(got.Vendor, want.Vendor);
      EXPECT_EQ(got.DeviceType, want.DeviceType);
      EXPECT_EQ(got.Model, want.Model);
      EXPECT_EQ(got.ScanCount, want.ScanCount);
      EXPECT_EQ(got.ConfidenceScore, want.ConfidenceScore);
      EXPECT_EQ(got.DetectionMethod, want.DetectionMethod);
      EXPECT_TRUE(std::ranges::equal(got.AllIPs, want.AllIPs));
      EXPECT_TRUE(std::ranges::equal(got.MACAddresses, want.MACAddresses));
      std::map<std::string_view, std::string_view> gotInterfaces, wantInterfaces;
      for (const InterfaceEntry& e : got.Interfaces) gotInterfaces[e.key] = e.value.Name;
      for (const InterfaceEntry& e : want.Interfaces) wantInterfaces[e.key] = e.value.Name;
      EXPECT_EQ(gotInterfaces, wantInterfaces);
      std::map<std::string_view, SnmpValue> gotSnmp, wantSnmp;
      for (const SnmpEntry& e : got.SNMPDataByIP) gotSnmp[e.ip] = e.value;
      for (const SnmpEntry& e : want.SNMPDataByIP) wantSnmp[e.ip] = e.value;
      EXPECT_EQ(gotSnmp, wantSnmp);
    }
  }
}

}  // namespace
}  // namespace scan_report
