/*
 * Reduces lists of device records to one entry per PrimaryIP and checks which record survives.
 * Records with a name are first merged per trimmed name, records without one stand alone, and the
 * results then compete for their address, groups ahead of unnamed records. Each test fills the
 * fixture's database through add(), sets further fields through the returned reference, and calls
 * deduplicateDevices() only once the records are complete. Fixed cases pin down single rules; the
 * last test runs random records through the code and through a second, simple version of the same
 * rules, modelMerge() and the loop around it, and compares field by field.
 */
#include "dedup/deduplicate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dedup/device_accumulator.h"
#include "test_records.h"

namespace scan_report {
namespace {

using testing::RecordLists;
using testing::snmpObject;
using testing::snmpValue;

// Owns the records that the database merely points to. Tests that loop over cases empty
// database_.Devices between them but leave records_ alone, so it grows for as long as the test
// runs and earlier records stay valid.
class DeduplicateTest : public ::testing::Test {
 protected:
  // Appends a record, which stays where it is for the fixture's life.
  Device& add(std::string_view sysName, std::string_view primaryIP, std::string_view lastSeen = "",
              std::string_view id = "") {
    // A deque does not move its elements when it grows at the end. With a vector, a later add()
    // could leave both the pointers in database_ and the references that tests still hold
    // dangling.
    Device& device = records_.emplace_back();
    device.ID = id;
    device.SysName = sysName;
    device.PrimaryIP = primaryIP;
    device.LastSeen = lastSeen;
    database_.Devices.push_back({id, &device});
    return device;
  }

  // The addresses in the map's own order, so a comparison checks order as well as content. The
  // copies into strings also let it be used on a map that is only a temporary.
  static std::vector<std::string> keys(const DeviceMap& map) {
    std::vector<std::string> keys;
    for (const Device* device : map.devices()) keys.emplace_back(device->PrimaryIP);
    return keys;
  }

  // Tells which record won an address, which keys() cannot show when several records share one. A
  // merged entry carries the ID of its newest record.
  static std::vector<std::string> ids(const DeviceMap& map) {
    std::vector<std::string> ids;
    for (const Device* device : map.devices()) ids.emplace_back(device->ID);
    return ids;
  }

  std::deque<Device> records_;
  DeviceDatabase database_;
  RecordLists lists_;
};

// Every candidate that lost its address is kept aside with the winner, and the
// map is what it would be without the record of them.
TEST_F(DeduplicateTest, AddressCollisionsNameTheHiddenAndTheKept) {
  // Four unnamed records and three groups compete for four addresses. The records of grp are
  // merged before the competition, so grp-old is no candidate of its own and is neither kept nor
  // hidden.
  add("", "10.0.0.1", "", "unnamed-a");
  add("", "10.0.0.1", "", "unnamed-b");  // later unnamed record wins
  add("grp", "10.0.0.1", "2024-01-01T00:00:00Z", "grp-old");
  add("grp", "10.0.0.2", "2024-02-01T00:00:00Z", "grp-new");  // group ends on .2
  add("", "10.0.0.2", "", "unnamed-c");                       // a group beats an unnamed record
  add("solo", "10.0.0.3", "", "solo");
  add("other", "10.0.0.3", "", "other");  // the group named later wins
  add("", "10.0.0.4", "", "alone");
  const DeviceMap map = deduplicateDevices(database_);
  EXPECT_EQ(keys(map), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));
  EXPECT_EQ(ids(map), (std::vector<std::string>{"unnamed-b", "grp-new", "other", "alone"}));
  std::vector<std::string> collisions;
  for (const AddressCollision& c : map.collisions()) {
    collisions.push_back(std::string(c.hidden->ID) + ">" + std::string(c.kept->ID));
  }
  EXPECT_EQ(collisions,
            (std::vector<std::string>{"unnamed-a>unnamed-b", "unnamed-c>grp-new", "solo>other"}));
  // Candidates: four unnamed records and three groups.
  EXPECT_EQ(map.size() + map.collisions().size(), 7u);
}

TEST_F(DeduplicateTest, EmptyDatabaseGivesEmptyMap) {
  const DeviceMap map = deduplicateDevices(database_);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.size(), 0u);
}

// A name made up of white space alone trims to nothing and counts as no name. If it were a name,
// such records would be merged into one group instead of keeping an entry each.
TEST_F(DeduplicateTest, UnnamedRecordsStandAloneUnderTheirPrimaryIP) {
  add("", "10.0.0.2");
  add(" \t\r\n", "10.0.0.1");
  add("\xC2\xA0\xE3\x80\x80", "10.0.0.3");  // U+00A0 and U+3000 are white space too
  // An empty address is a key like any other. It sorts before all others, which is why this fourth
  // record is entry 0 below.
  add("", "");
  const DeviceMap map = deduplicateDevices(database_);
  EXPECT_EQ(keys(map), (std::vector<std::string>{"", "10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  // Records that need no merge are the loaded records themselves.
  EXPECT_EQ(map.devices()[0], database_.Devices[3].device);
  EXPECT_EQ(map.devices()[1], database_.Devices[1].device);
}

TEST_F(DeduplicateTest, GroupsByTrimmedNameComparedByteForByte) {
  struct Case {
    std::string_view first, second;
    size_t entries;
  };
  // The count tells whether the two names fell into one group: 1 when they are equal after
  // trimming, 2 when not. Case and inner spaces count, so only white space at the ends may differ.
  const Case cases[] = {
      {"core-sw1", "core-sw1", 1},
      {"core-sw1", "core-sw1 ", 1},
      {"\tcore-sw1\n", "core-sw1\xC2\xA0", 1},
      {"core-sw1", "Core-SW1", 2},
      {"core sw1", "core  sw1", 2},
      {"core-sw1", "core-sw1\xE2\x80\x8B", 2},  // U+200B is no white space
  };
  for (const Case& c : cases) {
    // Takes the previous case's records out of the input only; the objects themselves stay in
    // records_.
    database_.Devices.clear();
    add(c.first, "10.0.0.1");
    add(c.second, "10.0.0.2");
    // Neither record has a LastSeen, so a merged pair is a tie and the first stays the newer side.
    // Unmerged, the first has the lower address. Either way entry 0 carries the first name,
    // untrimmed.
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
  // Instants are compared, not texts: 12:00 at +02:00 is 10:00 UTC, so those two rows are ties,
  // and a tie keeps the record that came first. Empty and unreadable times count as earlier than
  // any real one here, and as equal to each other.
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
    // Each record lists just its own address, so a merged list of two shows that the losing record
    // was merged in and not simply dropped.
    add("sw", "10.0.0.1", c.first).AllIPs = lists_.texts({"10.0.0.1"});
    add("sw", "10.0.0.2", c.second).AllIPs = lists_.texts({"10.0.0.2"});
    const DeviceMap map = deduplicateDevices(database_);
    // Has to stop the test on failure, since the next line reads entry 0.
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
  // Step one merges r2 into r1 with r1 as the newer side, February against January. Step two
  // merges that result into r3, seen in March, so r3 gives the ID and address while older values
  // survive only where a field's rule lets them.
  Device& r1 = add("sw", "10.0.0.1", "2024-02-01T00:00:00Z", "r1");
  r1.AllIPs = lists_.texts({"10.0.0.1"});
  r1.Interfaces = lists_.interfaces({{"eth0"}});
  r1.SNMPDataByIP = lists_.snmp({{"10.0.0.9", aaa}});
  r1.Vendor = "unknown";
  r1.FirstSeen = "2024-01-10T00:00:00Z";
  r1.ScanCount = 1;
  Device& r2 = add("sw", "10.0.0.2", "2024-01-01T00:00:00Z", "r2");
  r2.AllIPs = lists_.texts({"10.0.0.2", "10.0.0.1"});
  r2.Interfaces = lists_.interfaces({{"eth0"}, {"eth1"}});
  r2.SNMPDataByIP = lists_.snmp({{"10.0.0.9", bbb}});
  r2.Vendor = "V2";
  // At +01:00 this is 23:00 UTC on 4 January, one hour before r3's time although the date looks
  // the same. It wins both steps and keeps its text as written.
  r2.FirstSeen = "2024-01-05T00:00:00+01:00";
  r2.ScanCount = 2;
  r2.ConfidenceScore = 50;
  Device& r3 = add("sw", "10.0.0.3", "2024-03-01T00:00:00Z", "r3");
  r3.AllIPs = lists_.texts({"10.0.0.3"});
  // The renderings of aaa and bbb both have 8 characters, this one has 2. Step one keeps aaa on
  // the tie, and step two keeps it for being longer. Merging r2 and r3 first would have carried
  // bbb to the end, so this value shows the order of the fold.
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
  // The order of merged interfaces is left open, so the keys are compared as a set. A set would
  // hide a key that occurs twice, hence the separate check of the size.
  std::set<std::string_view> interfaces;
  for (const InterfaceEntry& e : merged.Interfaces) interfaces.insert(e.key);
  EXPECT_EQ(interfaces, (std::set<std::string_view>{"eth0", "eth1"}));
  EXPECT_EQ(merged.Interfaces.size(), 2u);
  ASSERT_EQ(merged.SNMPDataByIP.size(), 1u);
  // bbb tied with the newer side's aaa, cc was shorter than the accumulated aaa.
  EXPECT_EQ(merged.SNMPDataByIP[0].value, aaa);
  EXPECT_EQ(merged.Vendor, "V2");
  EXPECT_EQ(merged.FirstSeen, "2024-01-05T00:00:00+01:00");  // the earliest instant
  EXPECT_EQ(merged.ScanCount, 6);
  EXPECT_EQ(merged.ConfidenceScore, 50);
}

// Unnamed records are never merged: the later one replaces the earlier one whole, and here only
// the position in the file tells them apart.
TEST_F(DeduplicateTest, OfUnnamedRecordsWithOnePrimaryIPTheLaterWins) {
  add("", "10.0.0.1", "", "first");
  add(" ", "10.0.0.1", "", "second");
  add("", "10.0.0.2", "", "other");
  EXPECT_EQ(ids(deduplicateDevices(database_)), (std::vector<std::string>{"second", "other"}));
}

TEST_F(DeduplicateTest, GroupReplacesUnnamedRecordWithItsPrimaryIP) {
  // Runs with the unnamed record before and after the group, because a group must win the address
  // whatever the file order. The solo group shows that a single named record is enough to win.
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
  // A second loop, so that equal addresses lie ten records apart in the input and are not
  // neighbours.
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
  // Built in full before any record takes a part of it. Growing this vector or ips afterwards
  // could move what the records' lists refer to.
  std::vector<PackedText> views(ips.begin(), ips.end());
  for (int i = 0; i < kRecords; ++i) {
    Device& d = add("sw", views[i], "2024-01-01T00:00:00Z");
    // A list of one element within the shared vector, so the merge has to gather 5000 separate
    // lists into one.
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

// An independent model of the rules, for the randomized check below: plain
// sets, maps and loops, with the few texts' trims, instants and rendering
// lengths written out by hand rather than computed by the code under test.
struct ModelDevice {
  std::string_view id, primaryIP, sysName, sysDescr, lastSeen, lastScanID, firstSeen;
  std::string_view vendor, deviceType, model, serialNumber;
  std::string_view detectionMethod, identityMethod;
  int64_t scanCount = 0, confidenceScore = 0, identityConfidence = 0;
  // A record that is never merged keeps its order and its duplicates: b, a, b stays as it is,
  // while a single merge makes it a, b. The final comparison relies on that difference.
  std::vector<std::string_view> ips, macs;     // as given, until merged
  std::set<std::string_view> interfaces;       // the keys
  std::map<std::string_view, SnmpValue> snmp;  // address -> the value's facts
};

// Each time the test uses, by the order of its instant; 0 is the zero time
// that empty and unreadable texts read as.
int instantRank(std::string_view time) {
  static const std::map<std::string_view, int> kRanks = {
      {"", 0},
      {"bad", 0},
      {"2024-01-01T00:00:00Z", 1},
      {"2024-01-01T02:00:00+02:00", 1},  // the same instant
      {"2024-01-02T00:00:00Z", 2},
      {"2024-01-03T00:00:00Z", 3}};
  // Throws for a time that is not in the table, so a time added to the test's choices needs a rank
  // here as well.
  return kRanks.at(time);
}

// An exact comparison: "Unknown" or " unknown" would count as a known value.
bool isKnown(std::string_view vendorOrType) {
  return !vendorOrType.empty() && vendorOrType != "unknown";
}

// Starts from a copy of newer, so the ID, address, name, description, last sighting and scan ID
// need no step of their own. Returning a new value lets the caller assign the result to the very
// group it passed in.
ModelDevice modelMerge(const ModelDevice& older, const ModelDevice& newer) {
  ModelDevice merged = newer;
  // Both lists' addresses, each once, sorted.
  const auto unite = [](const auto& a, const auto& b) {
    std::set<std::string_view> both(a.begin(), a.end());
    both.insert(b.begin(), b.end());
    return std::vector<std::string_view>(both.begin(), both.end());
  };
  merged.ips = unite(older.ips, newer.ips);
  merged.macs = unite(older.macs, newer.macs);
  merged.interfaces.insert(older.interfaces.begin(), older.interfaces.end());
  for (const auto& [ip, text] : older.snmp) {
    auto found = merged.snmp.find(ip);
    // Strictly longer: with equal rendered lengths the newer side's value stays.
    if (found == merged.snmp.end() || text.renderedLength > found->second.renderedLength) {
      merged.snmp[ip] = text;
    }
  }
  // Rank 0 is the earliest, so an older record with an empty or unreadable time wins over a newer
  // one with a real date.
  if (instantRank(older.firstSeen) < instantRank(newer.firstSeen)) {
    merged.firstSeen = older.firstSeen;
  }
  merged.scanCount = older.scanCount + newer.scanCount;
  // The score decides for all four fields at once, so that method and confidence never come from
  // different records. A tie leaves newer's four in place.
  if (older.confidenceScore > newer.confidenceScore) {
    merged.confidenceScore = older.confidenceScore;
    merged.detectionMethod = older.detectionMethod;
    merged.identityMethod = older.identityMethod;
    merged.identityConfidence = older.identityConfidence;
  }
  // When neither side is known, newer's text stays even if one is empty and the other is
  // "unknown".
  if (!isKnown(newer.vendor) && isKnown(older.vendor)) merged.vendor = older.vendor;
  if (!isKnown(newer.deviceType) && isKnown(older.deviceType)) {
    merged.deviceType = older.deviceType;
  }
  // Only emptiness counts for these two; the word "unknown" is kept here like any other text.
  if (newer.model.empty()) merged.model = older.model;
  if (newer.serialNumber.empty()) merged.serialNumber = older.serialNumber;
  return merged;
}

// Random records with few distinct values, so that ties, shared keys and equal
// rendering lengths are common, deduplicated by the code and by the model.
TEST_F(DeduplicateTest, MatchesAModelOfTheRules) {
  // A fixed seed makes a failing round come back on the next run. The distributions may still give
  // other records with another standard library.
  std::mt19937 random(2024);
  // The upper bound is inclusive, hence the minus one; an empty list of options would wrap around.
  const auto pick = [&random](const auto& options) {
    return options[std::uniform_int_distribution<size_t>(0, std::size(options) - 1)(random)];
  };
  // Names with their trimmed form.
  const std::pair<std::string_view, std::string_view> names[] = {
      {"a", "a"}, {"b", "b"}, {" a", "a"}, {"c", "c"}, {"", ""}, {" ", ""}};
  const std::string_view ips[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.10", ""};
  const std::string_view macs[] = {"aa:00", "AA:00", "bb:01", ""};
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
  // Deques, because elements must stay where they are while more are added. The record loop holds
  // references to two elements of addressLists at once, and records and models keep views into all
  // four.
  std::deque<std::vector<PackedText>> addressLists;
  std::deque<std::vector<InterfaceEntry>> interfaceLists;
  std::deque<std::vector<SnmpEntry>> snmpLists;
  std::deque<std::string> texts;

  for (int round = 0; round < 300; ++round) {
    database_.Devices.clear();
    std::vector<std::string_view> trimmedNames;
    std::vector<ModelDevice> models;
    const int records = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < records; ++i) {
      const auto& [name, trimmed] = pick(names);
      trimmedNames.push_back(trimmed);
      // A view into the stored string. Short strings may hold their characters inside the object,
      // so moving the object would break the view.
      const std::string_view id = texts.emplace_back(std::to_string(i));
      Device& d = add(name, pick(ips), pick(times), id);
      auto& addresses = addressLists.emplace_back();
      auto& macAddresses = addressLists.emplace_back();
      auto& interfaces = interfaceLists.emplace_back();
      auto& snmp = snmpLists.emplace_back();
      for (int k = random() % 4; k > 0; --k) addresses.push_back(pick(ips));
      for (int k = random() % 3; k > 0; --k) macAddresses.push_back(pick(macs));
      // Offers each key at most once, so a record never starts out with duplicates. The size
      // checks at the end need that for records that were not merged.
      for (std::string_view key : keysOfInterfaces) {
        if (random() % 2) interfaces.push_back({key});
      }
      for (std::string_view ip : ips) {
        if (random() % 2) snmp.push_back({ip, pick(snmpValues)});
      }
      // Taken only after the vectors are filled, since growing one may move its elements away from
      // a view taken earlier.
      d.AllIPs = addresses;
      d.MACAddresses = macAddresses;
      d.Interfaces = interfaces;
      d.SNMPDataByIP = snmp;
      d.Vendor = pick(values);
      d.DeviceType = pick(values);
      d.Model = pick(values);
      d.SerialNumber = pick(values);
      // The record's number is in the text, so a value taken from the wrong side of a merge shows
      // up in the comparison.
      d.SysDescr = texts.emplace_back("descr " + std::to_string(i));
      d.LastScanID = texts.emplace_back("scan " + std::to_string(i));
      d.FirstSeen = pick(times);
      // Small ranges, here 0 to 4 and for the score 0 to 2, make equal scores frequent, which
      // exercises the tie rule.
      d.ScanCount = random() % 5;
      d.ConfidenceScore = random() % 3;
      d.DetectionMethod = texts.emplace_back("detection " + std::to_string(i));
      d.IdentityMethod = texts.emplace_back("identity " + std::to_string(i));
      d.IdentityConfidence = random() % 100;

      ModelDevice& m = models.emplace_back();
      m.id = d.ID;
      m.primaryIP = d.PrimaryIP;
      m.sysName = d.SysName;
      m.sysDescr = d.SysDescr;
      m.lastSeen = d.LastSeen;
      m.lastScanID = d.LastScanID;
      m.firstSeen = d.FirstSeen;
      m.vendor = d.Vendor;
      m.deviceType = d.DeviceType;
      m.model = d.Model;
      m.serialNumber = d.SerialNumber;
      m.detectionMethod = d.DetectionMethod;
      m.identityMethod = d.IdentityMethod;
      m.scanCount = d.ScanCount;
      m.confidenceScore = d.ConfidenceScore;
      m.identityConfidence = d.IdentityConfidence;
      m.ips.assign(addresses.begin(), addresses.end());
      m.macs.assign(macAddresses.begin(), macAddresses.end());
      for (const InterfaceEntry& e : interfaces) m.interfaces.insert(e.key);
      for (const SnmpEntry& e : snmp) m.snmp[e.ip] = e.value;
    }

    // The model: unnamed records under their address, later ones replacing
    // earlier ones; named ones merged per trimmed name in file order, the
    // strictly later sighting being the newer side; then the groups, in order
    // of their names' first appearance, replacing whatever has their address.
    std::map<std::string_view, ModelDevice> expected;
    // The groups map sorts by name, so the order of first appearance has to be kept separately.
    std::vector<std::string_view> groupOrder;
    std::map<std::string_view, ModelDevice> groups;
    for (size_t i = 0; i < models.size(); ++i) {
      const ModelDevice& record = models[i];
      if (trimmedNames[i].empty()) {
        expected[record.primaryIP] = record;
        continue;
      }
      // Leaves an existing group untouched, so a record whose name is already there goes on to one
      // of the merges below.
      auto [group, isNew] = groups.try_emplace(trimmedNames[i], record);
      if (isNew) {
        groupOrder.push_back(trimmedNames[i]);
      } else if (instantRank(record.lastSeen) > instantRank(group->second.lastSeen)) {
        // The group's lastSeen comes from the newer side of each merge, so a record is always held
        // against the newest sighting so far.
        group->second = modelMerge(group->second, record);
      } else {
        group->second = modelMerge(record, group->second);
      }
    }
    // Runs after all records are folded, because a group's address is final only then and because
    // groups must override unnamed records from anywhere in the file.
    for (std::string_view name : groupOrder) expected[groups[name].primaryIP] = groups[name];

    const DeviceMap map = deduplicateDevices(database_);
    // Stops on a mismatch, as the loop below would otherwise index past the end of the shorter
    // result.
    ASSERT_EQ(map.size(), expected.size()) << round;
    size_t i = 0;
    for (const auto& [ip, want] : expected) {
      // Both sides run in byte order of the address, so entry i belongs to the model's i-th key.
      const Device& got = *map.devices()[i++];
      SCOPED_TRACE(::testing::Message() << "round " << round << " ip " << ip);
      EXPECT_EQ(got.ID, want.id);
      EXPECT_EQ(got.PrimaryIP, want.primaryIP);
      EXPECT_EQ(got.SysName, want.sysName);
      EXPECT_EQ(got.SysDescr, want.sysDescr);
      EXPECT_EQ(got.LastSeen, want.lastSeen);
      EXPECT_EQ(got.LastScanID, want.lastScanID);
      EXPECT_EQ(got.FirstSeen, want.firstSeen);
      EXPECT_EQ(got.Vendor, want.vendor);
      EXPECT_EQ(got.DeviceType, want.deviceType);
      EXPECT_EQ(got.Model, want.model);
      EXPECT_EQ(got.SerialNumber, want.serialNumber);
      EXPECT_EQ(got.ScanCount, want.scanCount);
      EXPECT_EQ(got.ConfidenceScore, want.confidenceScore);
      EXPECT_EQ(got.DetectionMethod, want.detectionMethod);
      EXPECT_EQ(got.IdentityMethod, want.identityMethod);
      EXPECT_EQ(got.IdentityConfidence, want.identityConfidence);
      // Compares element by element, order and duplicates included. The comparison object takes
      // two different types, as one side holds PackedText and the other string views.
      EXPECT_TRUE(std::ranges::equal(got.AllIPs, want.ips, std::equal_to<>()));
      EXPECT_TRUE(std::ranges::equal(got.MACAddresses, want.macs, std::equal_to<>()));
      // Interfaces and SNMP entries are compared without regard to order. The sets and maps would
      // swallow duplicates, so the sizes are checked as well.
      std::set<std::string_view> gotInterfaces;
      std::map<std::string_view, SnmpValue> gotSnmp;
      for (const InterfaceEntry& e : got.Interfaces) gotInterfaces.insert(e.key);
      for (const SnmpEntry& e : got.SNMPDataByIP) gotSnmp[e.ip] = e.value;
      EXPECT_EQ(gotInterfaces, want.interfaces);
      EXPECT_EQ(got.Interfaces.size(), want.interfaces.size());
      EXPECT_EQ(gotSnmp, want.snmp);
      EXPECT_EQ(got.SNMPDataByIP.size(), want.snmp.size());
    }
  }
}

}  // namespace
}  // namespace scan_report
