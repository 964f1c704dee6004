// Comparing two scans: which devices are the same device, what counts as a
// change, the console block, and a generated pair with known mutations.
#include "report/changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedup/deduplicate.h"
#include "model/loader.h"
#include "report/changes_block.h"
#include "util/writer.h"

namespace scan_report {
namespace {

// Wraps the given members in a database that has devices and nothing else. A failed load is
// reported with EXPECT because ASSERT needs a function returning void.
ReportGenerator loadDevices(const std::string& devicesJson) {
  Result<ReportGenerator> loaded = parseDatabaseText("{\"devices\": {" + devicesJson + "}}");
  // error() is asked for only when the load failed, as the message is built from it.
  EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message()) << devicesJson;
  return std::move(loaded.value());
}

std::vector<std::string> ips(const std::vector<const Device*>& devices) {
  std::vector<std::string> out;
  for (const Device* device : devices) out.emplace_back(device->PrimaryIP);
  return out;
}

// "old ip>new ip: field,field" per changed pair.
std::vector<std::string> describe(const std::vector<ChangedDevice>& changed) {
  std::vector<std::string> out;
  for (const ChangedDevice& pair : changed) {
    std::string line =
        std::string(pair.before->PrimaryIP) + ">" + std::string(pair.after->PrimaryIP) + ":";
    for (size_t i = 0; i < pair.fields.size(); ++i) {
      line.append(i == 0 ? " " : ",").append(pair.fields[i]->name());
    }
    out.push_back(line);
  }
  return out;
}

// Names are matched before MAC addresses. In the row on this, new b carries m1, which was a's MAC;
// matching by MAC first would pair old a with new b. By name b stays b, and old a is then left to
// pair with the nameless c through m1.
TEST(CompareDevices, EachRuleOnASmallPair) {
  // Matching is more lenient than comparing. " a " still finds "a", but system_name is then listed
  // as changed, and a name of blanks counts as none, so that device is found by its address.
  const struct {
    const char* rule;
    std::string before;
    std::string after;
    // New devices by address. When two new records share the MAC of one old device, the lower
    // address takes the match and the other lands here, even if it comes first in the JSON.
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<std::string> changed;
    // Counts merged devices, not records: the two records named x become one device. A different
    // last_seen or scan_count does not make a device changed.
    int64_t unchanged;
  } cases[] = {
      {"a new device",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a"})",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a"},
          "b": {"primary_ip": "10.0.0.2", "sys_name": "b"})",
       {"10.0.0.2"},
       {},
       {},
       1},
      {"a gone device",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a"},
          "b": {"primary_ip": "10.0.0.2"})",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a"})",
       {},
       {"10.0.0.2"},
       {},
       1},
      {"a changed vendor",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a", "vendor": "X"})",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": " a ", "vendor": "Y"})",
       {},
       {},
       {"10.0.0.1>10.0.0.1: vendor,system_name"},
       0},
      {"moved to another IP, kept its MAC",
       R"("a": {"primary_ip": "10.0.0.1", "all_ips": ["10.0.0.1"], "mac_addresses": ["m1"]})",
       R"("a": {"primary_ip": "10.0.0.9", "all_ips": ["10.0.0.9"], "mac_addresses": ["m1"]})",
       {},
       {},
       {"10.0.0.1>10.0.0.9: primary_ip,all_ips"},
       0},
      {"lost its system name, matched by MAC",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "sw", "mac_addresses": ["m1", "m2"]})",
       R"("a": {"primary_ip": "10.0.0.5", "mac_addresses": ["m3", "m2"]})",
       {},
       {},
       {"10.0.0.1>10.0.0.5: primary_ip,system_name,mac_addresses"},
       0},
      {"lost its system name, matched by IP",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "sw"})",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "  "})",
       {},
       {},
       {"10.0.0.1>10.0.0.1: system_name"},
       0},
      {"two devices swapped IPs",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a"},
          "b": {"primary_ip": "10.0.0.2", "sys_name": "b"})",
       R"("a": {"primary_ip": "10.0.0.2", "sys_name": "a"},
          "b": {"primary_ip": "10.0.0.1", "sys_name": "b"})",
       {},
       {},
       {"10.0.0.2>10.0.0.1: primary_ip", "10.0.0.1>10.0.0.2: primary_ip"},
       0},
      {"merged from two records in one file, one record in the other",
       R"("a1": {"primary_ip": "10.0.0.1", "all_ips": ["10.0.0.1"], "sys_name": "x",
                 "mac_addresses": ["m1"], "last_seen": "2024-05-01T00:00:00Z"},
          "a2": {"primary_ip": "10.0.0.2", "all_ips": ["10.0.0.2"], "sys_name": "x",
                 "mac_addresses": ["m1"], "last_seen": "2024-04-01T00:00:00Z"})",
       R"("a": {"primary_ip": "10.0.0.1", "all_ips": ["10.0.0.2", "10.0.0.1", "10.0.0.1"],
                "sys_name": "x", "mac_addresses": ["m1"]})",
       {},
       {},
       {},
       1},
      {"a name match comes before a MAC match",
       R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a", "mac_addresses": ["m1"]},
          "b": {"primary_ip": "10.0.0.2", "sys_name": "b", "mac_addresses": ["m2"]})",
       R"("b": {"primary_ip": "10.0.0.2", "sys_name": "b", "mac_addresses": ["m1"]},
          "c": {"primary_ip": "10.0.0.3", "mac_addresses": ["m1"]})",
       {},
       {},
       {"10.0.0.2>10.0.0.2: mac_addresses", "10.0.0.1>10.0.0.3: primary_ip,system_name"},
       0},
      {"several candidates: the first in address order wins",
       R"("a": {"primary_ip": "10.0.0.1", "mac_addresses": ["m1"]})",
       R"("c": {"primary_ip": "10.0.0.3", "mac_addresses": ["m1"]},
          "b": {"primary_ip": "10.0.0.2", "mac_addresses": ["m1"]})",
       {"10.0.0.3"},
       {},
       {"10.0.0.1>10.0.0.2: primary_ip"},
       0},
      {"interfaces and SNMP",
       R"("a": {"primary_ip": "10.0.0.1", "interfaces": {"e0": {}},
                "snmp_data_by_ip": {"10.0.0.1": {"k": 1}}})",
       R"("a": {"primary_ip": "10.0.0.1", "interfaces": {"e0": {}, "e1": {}},
                "snmp_data_by_ip": {"10.0.0.1": {}}, "scan_count": 7})",
       {},
       {},
       {"10.0.0.1>10.0.0.1: interface_count,snmp_enabled"},
       0},
  };
  for (const auto& c : cases) {
    const ReportGenerator before = loadDevices(c.before);
    const ReportGenerator after = loadDevices(c.after);
    const DeviceMap beforeMap = deduplicateDevices(before);
    const DeviceMap afterMap = deduplicateDevices(after);
    // The older map goes first; swapping the arguments would turn added devices into removed ones.
    const DeviceChanges changes = compareDevices(beforeMap, afterMap);
    EXPECT_EQ(ips(changes.added), c.added) << c.rule;
    EXPECT_EQ(ips(changes.removed), c.removed) << c.rule;
    EXPECT_EQ(describe(changes.changed), c.changed) << c.rule;
    EXPECT_EQ(changes.unchanged, c.unchanged) << c.rule;

    // Identical files: everything unchanged.
    const DeviceChanges same = compareDevices(afterMap, afterMap);
    EXPECT_TRUE(same.added.empty() && same.removed.empty() && same.changed.empty()) << c.rule;
    // Measured against the map and not the JSON, since merging can leave fewer devices than there
    // were records.
    EXPECT_EQ(same.unchanged, static_cast<int64_t>(afterMap.size())) << c.rule;
  }
}

// One pair that fills all three groups: 22 new devices to pass the cut, y gone, and x changed in
// three fields.
TEST(PrintChanges, GroupsCutAtTwentyWithFieldLines) {
  std::string before = R"("x": {"primary_ip": "10.1.0.1", "sys_name": "printer-with-a-long-name-01",
      "vendor": "Inkwell", "all_ips": ["10.1.0.1", "10.1.0.7"], "mac_addresses": ["m"]},
      "y": {"primary_ip": "10.1.0.2", "vendor": ""})";
  std::string after = R"("x": {"primary_ip": "10.1.0.1", "sys_name": "printer-with-a-long-name-01",
      "vendor": "", "all_ips": ["10.1.0.1", "10.1.0.8"], "mac_addresses": ["m"],
      "interfaces": {"e": {}}})";
  // The numbers 10 to 31 all have two digits, so text order is also numeric order and the cut
  // falls after 10.2.0.29.
  for (int i = 10; i < 32; ++i) {
    after += ",\"n" + std::to_string(i) + "\": {\"primary_ip\": \"10.2.0." + std::to_string(i) +
             "\", \"vendor\": \"Acme\"}";
  }
  const ReportGenerator oldDb = loadDevices(before);
  const ReportGenerator newDb = loadDevices(after);
  const DeviceMap oldMap = deduplicateDevices(oldDb);
  const DeviceMap newMap = deduplicateDevices(newDb);
  std::string printed;
  Writer out = Writer::toString(&printed);
  // The path mixes both kinds of slash on purpose. The heading must show only what follows the
  // last one, whichever it is.
  printChanges(compareDevices(oldMap, newMap), "scans/old\\scanner_devices.json", out);

  std::string expected =
      "🔀 CHANGES SINCE scanner_devices.json\n"
      "   New: 22, Gone: 1, Changed: 1, Unchanged: 0\n"
      "   New devices:\n";
  for (int i = 10; i < 30; ++i) {
    const std::string ip = "10.2.0." + std::to_string(i);
    // The address is padded to 16 columns and the name to 26. These devices have no name, so the
    // address stands in for it.
    expected += "     " + ip + std::string(16 - ip.size(), ' ') + ip +
                std::string(26 - ip.size(), ' ') + "Acme\n";
  }
  expected +=
      "     ... and 2 more\n"
      "   Gone devices:\n"
      "     10.1.0.2        10.1.0.2                  unknown\n"
      "   Changed devices:\n"
      "     10.1.0.1        printer-with-a-long-na... unknown\n"
      "       all_ips: added 10.1.0.8; removed 10.1.0.7\n"
      "       vendor: \"Inkwell\" → \"\"\n"
      "       interface_count: 0 → 1\n"
      "\n";
  EXPECT_EQ(printed, expected);
}

// A generated pair: 1000 devices, of which 50 are removed, 40 change vendor,
// 20 move to another address keeping their name, 15 lose their name but keep
// their MAC, and 30 are added. The counts must come out exactly.
TEST(CompareDevices, GeneratedPairWithKnownMutations) {
  // The MAC depends on the number alone, so a device keeps it in both files whatever else changes.
  // The values are not escaped and must hold no quotes or backslashes.
  const auto device = [](int i, const std::string& ip, const std::string& name,
                         const std::string& vendor) {
    return "\"d" + std::to_string(i) + "\": {\"primary_ip\": \"" + ip + "\", \"all_ips\": [\"" +
           ip + "\"], \"sys_name\": \"" + name + "\", \"vendor\": \"" + vendor +
           "\", \"mac_addresses\": [\"mac-" + std::to_string(i) + "\"]}";
  };
  const auto ipOf = [](int i) {
    return "10." + std::to_string(i / 250) + ".0." + std::to_string(i % 250 + 1);
  };
  std::string before;
  std::string after;
  // The ranges do not overlap, so each device has one mutation at most: 0-49 gone, 50-89 vendor,
  // 90-109 moved, 110-124 nameless, 125-999 untouched.
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "host-" + std::to_string(i);
    if (i > 0) before += ",";
    before += device(i, ipOf(i), name, "Acme");
    if (i < 50) continue;  // gone
    // The comma cannot depend on the number as it does above, because the first 50 devices are
    // skipped and device 50 is the first one written.
    if (!after.empty()) after += ",";
    if (i < 90) {
      after += device(i, ipOf(i), name, "Other");  // vendor changed
    } else if (i < 110) {
      // A range that ipOf never yields, so a moved device cannot land on the address of another
      // and be merged with it or matched by address.
      after += device(i, "172.16.0." + std::to_string(i), name, "Acme");  // moved
    } else if (i < 125) {
      after += device(i, ipOf(i), "", "Acme");  // lost its name, kept its MAC
    } else {
      after += device(i, ipOf(i), name, "Acme");
    }
  }
  for (int i = 1000; i < 1030; ++i)
    after.append(",").append(device(i, ipOf(i), "new-" + std::to_string(i), "Acme"));

  const ReportGenerator oldDb = loadDevices(before);
  const ReportGenerator newDb = loadDevices(after);
  const DeviceMap oldMap = deduplicateDevices(oldDb);
  const DeviceMap newMap = deduplicateDevices(newDb);
  const DeviceChanges changes = compareDevices(oldMap, newMap);
  EXPECT_EQ(changes.added.size(), 30u);
  EXPECT_EQ(changes.removed.size(), 50u);
  // 40 new vendors, 20 moves and 15 lost names. A lost name that failed to match would show up as
  // one device removed and one added instead.
  EXPECT_EQ(changes.changed.size(), 75u);
  EXPECT_EQ(changes.unchanged, 1000 - 50 - 75);
  size_t moved = 0;
  for (const ChangedDevice& pair : changes.changed) {
    // The totals could be right with the wrong devices paired. A differing name is allowed only
    // where it was lost, and the MAC must then show that both sides are the same device.
    if (pair.before->SysName != pair.after->SysName) {
      EXPECT_EQ(pair.after->SysName, "");
      EXPECT_EQ(pair.before->MACAddresses[0], pair.after->MACAddresses[0]);
    }
    if (pair.before->PrimaryIP != pair.after->PrimaryIP) ++moved;
  }
  // Only the 20 devices sent to 172.16.0.x may differ in address; a wrong pairing would raise this
  // count.
  EXPECT_EQ(moved, 20u);
}

}  // namespace
}  // namespace scan_report
