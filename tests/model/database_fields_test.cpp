// How the loader fills the records: every field from its key, kinds, nulls,
// number ranges, key folding and repeated keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "load_text.h"

namespace scan_report::testing {
namespace {

// Tests pass a small JSON text to load() and inspect the records through database(), or pass a bad
// one to loadError() and compare the start of the message. withDevice() wraps the members of a
// single device in a document, and onlyDevice() fetches that device back. The local helpers copy
// stored lists and maps into vectors of strings in stored order, so one comparison covers
// contents, order and count. Each generator stays in a local variable while references into its
// database are in use.
std::vector<std::string> texts(std::span<const PackedText> list) {
  return {list.begin(), list.end()};
}

// Joins key and count into one string such as "b=5", so a count stored under the wrong key fails
// the comparison just as a missing entry does.
std::vector<std::string> countKeys(std::span<const CountEntry> map) {
  std::vector<std::string> keys;
  for (const CountEntry& e : map)
    keys.push_back(std::string(e.key) + "=" + std::to_string(e.value));
  return keys;
}

// The vendor follows the key because it tells which of several definitions of a device was kept,
// as in "d1:y". A device without a vendor gives "b:". The pointer is dereferenced unchecked, so
// every entry must have a record.
std::vector<std::string> deviceKeys(const ReportGenerator& g) {
  std::vector<std::string> keys;
  for (const DeviceEntry& e : g.database().Devices) {
    keys.push_back(std::string(e.key) + ":" + std::string(e.device->Vendor));
  }
  return keys;
}

// The scalar members of dev-1 all have different values, so two keys mixed up in the loader would
// show as a mismatch. Keep them distinct when adding a field.
TEST(DatabaseFields, FillsEveryFieldFromItsKey) {
  ReportGenerator g = load(R"({
    "version": "2.1", "last_updated": "2024-06-03T14:05:40Z", "total_devices": 2,
    "devices": {
      "dev-1": {
        "id": "dev-1", "primary_ip": "10.0.0.1", "all_ips": ["10.0.0.1", "10.0.1.1"],
        "mac_addresses": ["aa:bb"], "interfaces": {"eth0": {"name": "eth0",
        "ip_address": "10.0.0.1", "status": "up", "type": "ethernet"}},
        "vendor": "V", "device_type": "router", "model": "M", "serial_number": "S",
        "sys_descr": "D", "sys_name": "N", "first_seen": "F", "last_seen": "L",
        "scan_count": 42, "last_scan_id": "scan-1", "identity_method": "snmp",
        "identity_confidence": 98, "snmp_data_by_ip": {"10.0.0.1": {"sys_name": "N"}},
        "confidence_score": -95, "detection_method": "ping"
      },
      "dev-2": {}
    },
    "sessions": [{"id": "s1", "timestamp": "T", "target_ip": "10.0.0.0/24",
                  "scan_type": "full", "devices_found": 5, "new_devices": 1, "duration": "3s"}],
    "statistics": {"total_devices": 7, "total_sessions": 8, "vendor_breakdown": {"V": 1},
                   "type_breakdown": {"router": 2}, "last_scan_date": "X", "oldest_device": "Y",
                   "avg_confidence": 87.5, "devices_per_subnet": {"10.0.0.0/24": 3},
                   "error_stats": {"timeout": 4}},
    "config": {"max_sessions": 10, "max_devices": 20, "auto_cleanup": true,
               "cleanup_interval": 30, "backup_enabled": true, "backup_count": 5,
               "compress_backups": false}
  })");
  const DeviceDatabase& db = g.database();
  EXPECT_EQ(db.Version, "2.1");
  EXPECT_EQ(db.LastUpdated, "2024-06-03T14:05:40Z");
  EXPECT_EQ(db.TotalDevices, 2);
  ASSERT_EQ(db.Devices.size(), 2u);
  EXPECT_EQ(db.Devices[0].key, "dev-1");
  EXPECT_EQ(db.Devices[1].key, "dev-2");
  const Device& d = *db.Devices[0].device;
  EXPECT_EQ(d.ID, "dev-1");
  EXPECT_EQ(d.PrimaryIP, "10.0.0.1");
  EXPECT_EQ(texts(d.AllIPs), (std::vector<std::string>{"10.0.0.1", "10.0.1.1"}));
  EXPECT_EQ(texts(d.MACAddresses), (std::vector<std::string>{"aa:bb"}));
  ASSERT_EQ(d.Interfaces.size(), 1u);
  EXPECT_EQ(d.Interfaces[0].key, "eth0");
  EXPECT_EQ(d.Vendor, "V");
  EXPECT_EQ(d.DeviceType, "router");
  EXPECT_EQ(d.Model, "M");
  EXPECT_EQ(d.SerialNumber, "S");
  EXPECT_EQ(d.SysDescr, "D");
  EXPECT_EQ(d.SysName, "N");
  EXPECT_EQ(d.FirstSeen, "F");
  EXPECT_EQ(d.LastSeen, "L");
  EXPECT_EQ(d.ScanCount, 42);
  EXPECT_EQ(d.LastScanID, "scan-1");
  EXPECT_EQ(d.IdentityMethod, "snmp");
  EXPECT_EQ(d.IdentityConfidence, 98);
  ASSERT_EQ(d.SNMPDataByIP.size(), 1u);
  EXPECT_EQ(d.SNMPDataByIP[0].ip, "10.0.0.1");
  // The expectation looks at a flag and not at the nested text: {"sys_name": "N"} has a member, so
  // it counts as a non-empty object.
  EXPECT_TRUE(d.SNMPDataByIP[0].value.nonEmptyObject);
  EXPECT_EQ(d.ConfidenceScore, -95);
  EXPECT_EQ(d.DetectionMethod, "ping");
  // An empty object still produces a record under its key, with its strings empty.
  EXPECT_EQ(db.Devices[1].device->PrimaryIP, "");

  // ASSERT stops the test here, because the next line dereferences the optional. The same holds
  // for Config below.
  ASSERT_TRUE(db.Statistics.has_value());
  const DatabaseStats& st = *db.Statistics;
  // The text claims 7 devices and 8 sessions but holds two devices and one session, so these
  // figures must be stored as read and not counted from the collections.
  EXPECT_EQ(st.TotalDevices, 7);
  EXPECT_EQ(st.TotalSessions, 8);
  EXPECT_EQ(countKeys(st.VendorBreakdown), (std::vector<std::string>{"V=1"}));
  EXPECT_EQ(countKeys(st.TypeBreakdown), (std::vector<std::string>{"router=2"}));
  EXPECT_EQ(st.LastScanDate, "X");
  EXPECT_EQ(st.OldestDevice, "Y");
  EXPECT_EQ(st.AvgConfidence, 87.5);
  EXPECT_EQ(countKeys(st.DevicesPerSubnet), (std::vector<std::string>{"10.0.0.0/24=3"}));
  EXPECT_EQ(countKeys(st.ErrorStats), (std::vector<std::string>{"timeout=4"}));

  ASSERT_TRUE(db.Config.has_value());
  const DatabaseConfig& c = *db.Config;
  EXPECT_EQ(c.MaxSessions, 10);
  EXPECT_EQ(c.MaxDevices, 20);
  EXPECT_TRUE(c.AutoCleanup);
  EXPECT_EQ(c.CleanupInterval, 30);
  EXPECT_TRUE(c.BackupEnabled);
  EXPECT_EQ(c.BackupCount, 5);
  EXPECT_FALSE(c.CompressBackups);
}

TEST(DatabaseFields, EmptyAndNullDocumentsAreEmptyDatabases) {
  // A bare null at the top loads like an empty object and is no error. In the third document the
  // two sections are present but null, which must leave the optionals unset just as absence does.
  for (const char* json : {"{}", "null", R"({"statistics": null, "config": null})"}) {
    ReportGenerator g = load(json);
    const DeviceDatabase& db = g.database();
    EXPECT_EQ(db.Version, "");
    EXPECT_EQ(db.LastUpdated, "");
    EXPECT_EQ(db.TotalDevices, 0);
    EXPECT_TRUE(db.Devices.empty());
    EXPECT_FALSE(db.Statistics.has_value());
    EXPECT_FALSE(db.Config.has_value()) << json;
  }
}

// Integer fields go by how the number is spelled, not by its value: 3.0, 3e0 and 1E2 are whole
// numbers, yet each is refused because it has a fraction or an exponent. Digits alone can still
// fail, as 9223372036854775808 is one past the largest 64-bit value.
TEST(DatabaseFields, RefusesValuesOfAnotherKind) {
  struct Case {
    std::string device;  // one device member, or empty for `top`
    std::string top;     // one database member
    std::string reason;  // start of the reason
  };
  // The reason names the innermost key that has a field of its own. A bad status inside interface
  // "e" is reported as status, but a string in place of that interface is reported as interfaces,
  // since "e" is data. Numbers inside snmp_data_by_ip are range-checked too, though their message
  // carries no key.
  const Case cases[] = {
      {R"("scan_count": 3.0)", "", "scan_count: expected an integer, found 3.0 at"},
      {R"("scan_count": 3e0)", "", "scan_count: expected an integer, found 3e0 at"},
      {R"("scan_count": 1E2)", "", "scan_count: expected an integer, found 1E2 at"},
      {R"("scan_count": "3")", "", "scan_count: expected an integer, found a string at"},
      {R"("scan_count": true)", "", "scan_count: expected an integer, found a boolean at"},
      {R"("scan_count": 9223372036854775808)", "",
       "scan_count: integer 9223372036854775808 is beyond the 64-bit range at"},
      {R"("confidence_score": -9223372036854775809)", "",
       "confidence_score: integer -9223372036854775809 is beyond the 64-bit range at"},
      {R"("identity_confidence": 100000000000000000000)", "",
       "identity_confidence: integer 100000000000000000000 is beyond the 64-bit range at"},
      {R"("vendor": 1)", "", "vendor: expected a string, found a number at"},
      {R"("vendor": ["a"])", "", "vendor: expected a string, found an array at"},
      {R"("all_ips": "10.0.0.1")", "", "all_ips: expected an array, found a string at"},
      {R"("all_ips": [1])", "", "all_ips: expected a string, found a number at"},
      {R"("mac_addresses": [["a"]])", "", "mac_addresses: expected a string, found an array at"},
      {R"("interfaces": [])", "", "interfaces: expected an object, found an array at"},
      {R"("interfaces": {"e": "up"})", "", "interfaces: expected an object, found a string at"},
      {R"("interfaces": {"e": {"status": 1}})", "", "status: expected a string, found a number at"},
      {R"("snmp_data_by_ip": [])", "", "snmp_data_by_ip: expected an object, found an array at"},
      {R"("snmp_data_by_ip": {"ip": {"n": 1e400}})", "",
       "number 1e400 is beyond the range of a double at"},
      {R"("snmp_data_by_ip": {"ip": [-2e308]})", "",
       "number -2e308 is beyond the range of a double at"},
      {"", R"("devices": [])", "devices: expected an object, found an array at"},
      {"", R"("devices": {"d": []})", "devices: expected an object, found an array at"},
      {"", R"("total_devices": 1.0)", "total_devices: expected an integer, found 1.0 at"},
      {"", R"("version": 2.1)", "version: expected a string, found a number at"},
      {"", R"("sessions": {})", "sessions: expected an array, found an object at"},
      {"", R"("sessions": ["s"])", "sessions: expected an object, found a string at"},
      {"", R"("sessions": [{"devices_found": "1"}])",
       "devices_found: expected an integer, found a string"},
      {"", R"("statistics": [])", "statistics: expected an object, found an array at"},
      {"", R"("statistics": {"avg_confidence": "1"})",
       "avg_confidence: expected a number, found a string"},
      {"", R"("statistics": {"avg_confidence": 1e309})",
       "avg_confidence: number 1e309 is beyond the range of a double at"},
      {"", R"("statistics": {"avg_confidence": -1.7976931348623159e308})",
       "avg_confidence: number -1.7976931348623159e308 is beyond the range of a double at"},
      {"", R"("statistics": {"vendor_breakdown": {"a": 1.5}})",
       "vendor_breakdown: expected an integer, found 1.5 at"},
      {"", R"("statistics": {"error_stats": []})",
       "error_stats: expected an object, found an array at"},
      {"", R"("config": "x")", "config: expected an object, found a string at"},
      {"", R"("config": {"auto_cleanup": "true"})",
       "auto_cleanup: expected a boolean, found a string"},
      {"", R"("config": {"backup_enabled": 1})",
       "backup_enabled: expected a boolean, found a number"},
  };
  for (const Case& c : cases) {
    // Exactly one of the two members is filled in each row. An empty device text selects the
    // database member, which is put straight into the top-level object.
    const std::string json =
        c.device.empty() ? "{" + c.top + "}" : withDevice("{" + c.device + "}");
    const std::string error = loadError(json);
    // rfind with position 0 matches only at the start, so this is a prefix test. Rows can end at
    // the word "at" without spelling out the position that follows.
    EXPECT_EQ(error.rfind("error parsing JSON: " + c.reason, 0), 0u) << json << "\n" << error;
  }
}

// Integers are tested at both ends of the 64-bit range, the last values accepted before the
// refusals in the table above. An integer -0 is simply 0, whereas a double keeps the sign.
TEST(DatabaseFields, ReadsNumbersByTheirKind) {
  ReportGenerator g = load(withDevice(
      R"({"scan_count": -0, "identity_confidence": 9223372036854775807,
          "confidence_score": -9223372036854775808})"));
  const Device& d = onlyDevice(g);
  EXPECT_EQ(d.ScanCount, 0);
  EXPECT_EQ(d.IdentityConfidence, INT64_MAX);
  EXPECT_EQ(d.ConfidenceScore, INT64_MIN);

  struct Case {
    const char* literal;
    double expected;
  };
  // Underflow and overflow are treated differently: 1e-400 is too small for a double and loads as
  // 0, while 1e309 is refused. At the upper edge 1.7976931348623158e308 still rounds down to the
  // largest double, but a last digit of 9 goes past it and is an error.
  const Case doubles[] = {
      {"0.1", 0.1},
      {"-2.5E+2", -250},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9e-324", 4.9e-324},
      // Just below the midpoints where rounding would reach infinity or leave zero.
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"2.4703282292062328e-324", 4.9e-324},
      {"2.4703282292062327e-324", 0.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.000000000000000000000000000001", 1e-30},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"-0.0", -0.0},
      {"0e999999999999", 0.0},
  };
  for (const Case& c : doubles) {
    ReportGenerator s =
        load(std::string(R"({"statistics": {"avg_confidence": )") + c.literal + "}}");
    const double value = s.database().Statistics->AvgConfidence;
    EXPECT_EQ(value, c.expected) << c.literal;
    // Comparing with == treats 0.0 and -0.0 as equal, so the sign needs its own check for "-0.0"
    // and "-1e-400".
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << c.literal;
  }
}

// Each key comes first with a value and then with null, which shows what null does to something
// already stored. With a null alone, keeping the old value and resetting it would look the same.
TEST(DatabaseFields, NullKeepsScalarsAndEmptiesCollections) {
  ReportGenerator g = load(R"({
    "version": "1", "version": null, "total_devices": 3, "total_devices": null,
    "sessions": [{}], "sessions": null,
    "config": {"max_devices": 1}, "config": null,
    "statistics": {"vendor_breakdown": {"a": 1}, "avg_confidence": 2.5},
    "statistics": {"vendor_breakdown": null, "avg_confidence": null},
    "devices": {"d": {"vendor": "x", "vendor": null, "scan_count": 4, "scan_count": null,
                      "all_ips": ["a"], "all_ips": null, "interfaces": {"e": {}},
                      "interfaces": null, "snmp_data_by_ip": {"ip": 1}, "snmp_data_by_ip": null}}
  })");
  const DeviceDatabase& db = g.database();
  EXPECT_EQ(db.Version, "1");
  EXPECT_EQ(db.TotalDevices, 3);
  // An optional section is reset by null as a whole, so the max_devices read just before goes with
  // it.
  EXPECT_FALSE(db.Config.has_value());
  // The second statistics object is applied on top of the first, and its nulls act field by field:
  // the breakdown is emptied, while avg_confidence keeps 2.5.
  ASSERT_TRUE(db.Statistics.has_value());
  EXPECT_TRUE(db.Statistics->VendorBreakdown.empty());
  EXPECT_EQ(db.Statistics->AvgConfidence, 2.5);
  const Device& d = onlyDevice(g);
  EXPECT_EQ(d.Vendor, "x");
  EXPECT_EQ(d.ScanCount, 4);
  EXPECT_TRUE(d.AllIPs.empty());
  EXPECT_TRUE(d.Interfaces.empty());
  EXPECT_TRUE(d.SNMPDataByIP.empty());
}

// A null inside a collection still takes up its place, unlike a null for the whole collection,
// which empties it.
TEST(DatabaseFields, NullEntriesAndElementsAreStoredEmpty) {
  ReportGenerator g = load(R"({
    "devices": {"a": null, "b": {"all_ips": ["x", null, "y"],
                                 "interfaces": {"e": null}, "snmp_data_by_ip": {"ip": null}}},
    "sessions": [null, {"id": "s"}],
    "statistics": {"type_breakdown": {"t": null}}
  })");
  const DeviceDatabase& db = g.database();
  ASSERT_EQ(db.Devices.size(), 2u);
  EXPECT_EQ(db.Devices[0].key, "a");
  // The record exists even though its value was null, so code walking the devices can follow the
  // pointer for "a" as for any other key.
  EXPECT_EQ(db.Devices[0].device->ID, "");
  const Device& d = *db.Devices[1].device;
  // The null becomes an empty string in the middle, so "y" stays at index 2.
  EXPECT_EQ(texts(d.AllIPs), (std::vector<std::string>{"x", "", "y"}));
  ASSERT_EQ(d.Interfaces.size(), 1u);
  EXPECT_EQ(d.Interfaces[0].key, "e");
  ASSERT_EQ(d.SNMPDataByIP.size(), 1u);
  EXPECT_EQ(d.SNMPDataByIP[0].value, (SnmpValue{5, false}));  // "<nil>"
  // A key seen for the first time has no earlier count to keep, so null leaves it at 0.
  EXPECT_EQ(countKeys(db.Statistics->TypeBreakdown), (std::vector<std::string>{"t=0"}));
}

TEST(DatabaseFields, MatchesKeysExactlyElseUnderCaseFolding) {
  struct Case {
    std::string key;
    bool fillsSysName;
  };
  // Folding maps one character to one character. The long s folds to a plain s and matches, the
  // fullwidth S folds only to its own fullwidth small letter, and sharp s would need two letters.
  // The rows with a doubled backslash put the escape into the JSON itself, so the loader has to
  // decode it first.
  const Case cases[] = {
      {"sys_name", true},
      {"SYS_NAME", true},
      {"Sys_Name", true},
      {"\xC5\xBFys_name", true},  // U+017F long s
      {"\\u017fYS_NAME", true},   // the same, escaped
      {"sy\\u0073_name", true},   // escapes are decoded before matching
      {"sys_name ", false},
      {"sysname", false},
      {"\xEF\xBC\xB3YS_NAME", false},  // fullwidth S does not fold to s
      {"\xC3\x9Fys_name", false},      // sharp s only folds fully, to ss
  };
  for (const Case& c : cases) {
    ReportGenerator g = load(withDevice("{\"" + c.key + "\": \"n\"}"));
    // A key that matches nothing is skipped without an error: the load succeeds and the field
    // stays empty.
    EXPECT_EQ(onlyDevice(g).SysName, c.fillsSysName ? "n" : "") << c.key;
  }
  // U+212A Kelvin sign folds to k; a dotted capital I does not fold to i.
  ReportGenerator g = load(
      "{\"config\": {\"BAC\xE2\x84\xAAUP_ENABLED\": true}, \"devices\": {\"d\": {\"\xC4\xB0"
      "d\": \"x\"}}}");
  EXPECT_TRUE(g.database().Config->BackupEnabled);
  // The key is U+0130 followed by "d". Its literal is split after \xB0 because a hex escape runs
  // on as long as hex digits follow and would swallow the "d".
  EXPECT_EQ(onlyDevice(g).ID, "");
}

// What a repeat does depends on the kind of value: sections and maps are merged, lists are
// replaced, and scalars take the later value.
TEST(DatabaseFields, RepeatedKeysApplyInOrder) {
  ReportGenerator g = load(R"({
    "config": {"max_devices": 5, "auto_cleanup": true}, "config": {"max_sessions": 3},
    "statistics": {"vendor_breakdown": {"a": 1, "b": 2}, "total_devices": 9},
    "statistics": {"vendor_breakdown": {"c": 3, "b": 5}},
    "devices": {"d1": {"vendor": "x", "model": "m"}, "d2": {"vendor": "v2"}, "d1": {"vendor": "y"}},
    "sessions": [{"id": "1"}, {"id": "2"}], "sessions": [{"id": "3"}],
    "devices": {"d3": {"vendor": "v3"}, "d2": {"vendor": "w2"}}
  })");
  const DeviceDatabase& db = g.database();
  // Only the first config sets max_devices and only the second sets max_sessions, so finding both
  // proves the two objects were merged.
  EXPECT_EQ(db.Config->MaxDevices, 5);
  EXPECT_TRUE(db.Config->AutoCleanup);
  EXPECT_EQ(db.Config->MaxSessions, 3);
  EXPECT_EQ(db.Statistics->TotalDevices, 9);
  // "b" keeps its second place and takes the value 5, "a" is untouched, and "c" goes to the end
  // although it comes before "b" in the second object.
  EXPECT_EQ(countKeys(db.Statistics->VendorBreakdown),
            (std::vector<std::string>{"a=1", "b=5", "c=3"}));
  // d1 is repeated within one devices object and d2 across two. Both keep their first position
  // with the later vendor, and d3 is appended.
  EXPECT_EQ(deviceKeys(g), (std::vector<std::string>{"d1:y", "d2:w2", "d3:v3"}));
  EXPECT_EQ(db.Devices[0].device->Model, "");  // a repeated device is replaced whole

  ReportGenerator h = load(withDevice(R"({
    "vendor": "a", "VENDOR": "b", "all_ips": ["1", "2"], "all_ips": ["3"],
    "interfaces": {"e0": {"name": "first"}, "e1": {}}, "interfaces": {"e2": {}, "e0": {"type": "t"}},
    "snmp_data_by_ip": {"ip1": 1, "ip2": 22}, "snmp_data_by_ip": {"ip1": 333}
  })"));
  const Device& d = onlyDevice(h);
  // "VENDOR" reaches the same field through case folding, so it counts as a repeat and the later
  // value wins.
  EXPECT_EQ(d.Vendor, "b");
  EXPECT_EQ(texts(d.AllIPs), (std::vector<std::string>{"3"}));
  // The second object lists e2 before e0, yet e0 stays at index 0, e1 survives without being
  // mentioned, and e2 is appended at index 2.
  ASSERT_EQ(d.Interfaces.size(), 3u);
  EXPECT_EQ(d.Interfaces[0].key, "e0");
  EXPECT_EQ(d.Interfaces[2].key, "e2");
  ASSERT_EQ(d.SNMPDataByIP.size(), 2u);
  EXPECT_EQ(d.SNMPDataByIP[0].ip, "ip1");
  EXPECT_EQ(d.SNMPDataByIP[0].value.renderedLength, 3u);  // "333"
  EXPECT_EQ(d.SNMPDataByIP[1].value.renderedLength, 2u);  // "22"

  // A null map in between starts the map afresh.
  ReportGenerator n = load(R"({"devices": {"a": {}}, "devices": null, "devices": {"b": {}}})");
  // Without the null the two objects would merge and "a" would still be listed.
  EXPECT_EQ(deviceKeys(n), (std::vector<std::string>{"b:"}));
}

TEST(DatabaseFields, LargeMapsKeepFirstPositionsAndLaterValues) {
  // Enough keys that lookups go through the hash index; every key comes back
  // once more in reverse order.
  constexpr int kKeys = 300;
  std::string devices, counts;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kKeys; ++i) {
      // The second pass counts down from 299, so the order of the later occurrences is the reverse
      // of the first. Ascending positions in the result can then come only from the first pass.
      const int k = pass == 0 ? i : kKeys - 1 - i;
      const std::string key = std::string("\"k").append(std::to_string(k)).append("\"");
      // Both strings grow in step, so testing one of them for emptiness gives the right separator
      // for both.
      const char* sep = devices.empty() ? "" : ", ";
      devices.append(sep).append(key).append(": {\"vendor\": \"");
      devices.append(pass == 0 ? "old" : "new").append("\"}");
      // Values of the two passes cannot overlap, since k stays below 300: k7 is 7 at first and
      // 1007 on its return.
      counts.append(sep).append(key).append(": ").append(std::to_string(pass * 1000 + k));
    }
  }
  ReportGenerator g =
      load("{\"devices\": {" + devices + "}, \"statistics\": {\"error_stats\": {" + counts + "}}}");
  const DeviceDatabase& db = g.database();
  // The text holds 600 entries for each map, and a size of 300 shows that the repeats were found.
  // The loop below indexes up to kKeys, so a wrong size must stop the test here.
  ASSERT_EQ(db.Devices.size(), static_cast<size_t>(kKeys));
  ASSERT_EQ(db.Statistics->ErrorStats.size(), static_cast<size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(db.Devices[i].key, std::string("k").append(std::to_string(i)));
    EXPECT_EQ(db.Devices[i].device->Vendor, "new");
    EXPECT_EQ(db.Statistics->ErrorStats[i].value, 1000 + i);
  }
}

}  // namespace
}  // namespace scan_report::testing
