#include "report/report_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_fixture.h"

namespace scan_report {
namespace {

using testing::loadFixture;
using testing::loadText;

TEST(GenerateStats, CountsEveryDeduplicatedDeviceOnce) {
  const ReportStats stats = GenerateStats(deduplicateDevices(loadFixture("basic.json")));
  // Two records of one name merge into one device.
  EXPECT_EQ(stats.TotalDevices, 7);
  EXPECT_EQ(stats.KnownVendors, 5);
  EXPECT_EQ(stats.UnknownDevices, 2);
  EXPECT_EQ(stats.SNMPEnabledDevices, 2);
  EXPECT_EQ(stats.DevicesByVendor,
            (TextCounts{{"Acme", 2}, {"Zeta", 2}, {"unknown", 2}, {"Unknown", 1}}));
  EXPECT_EQ(stats.DevicesByType.at("unknown"), 1);
  EXPECT_EQ(stats.DevicesByType.at("Router"), 1);
  EXPECT_EQ(stats.DevicesBySubnet, (TextCounts{{"10.0.1.0/24", 4}, {"10.0.2.0/24", 3}}));
  EXPECT_EQ(stats.ConfidenceDistribution, (TextCounts{{std::string(kHighConfidence), 3},
                                                      {std::string(kMediumConfidence), 2},
                                                      {std::string(kLowConfidence), 2}}));
  EXPECT_TRUE(stats.ScanHistory.empty());
}

TEST(GenerateStats, KeepsTheTwentyMostScannedWithTiesByIp) {
  // 25 devices; scan counts repeat so the cut at 20 falls inside a tie.
  std::string json = R"({"devices": {)";
  for (int i = 0; i < 25; ++i) {
    if (i > 0) json += ",";
    json += R"("d)" + std::to_string(i) + R"(": {"primary_ip": "10.0.)" + std::to_string(i % 3) +
            "." + std::to_string(i) + R"(", "scan_count": )" + std::to_string(i % 7) +
            (i % 2 == 0 ? R"(, "sys_name": "host)" + std::to_string(i) + "\"" : "") + "}";
  }
  json += "}}";
  const ReportStats stats = GenerateStats(deduplicateDevices(loadText(json, "many.json")));
  ASSERT_EQ(stats.TopDevicesByScans.size(), kTopDevicesKept);
  std::vector<std::string> rows;
  for (const DeviceScanCount& row : stats.TopDevicesByScans) {
    rows.push_back(std::to_string(row.ScanCount) + " " + row.IP + " " +
                   std::string(row.Hostname()) + " " + row.Vendor);
  }
  // 17 devices have counts 6 to 2; 3 of the 4 with count 1 get in, the
  // byte-wise smallest IPs. Within a count IPs ascend ("10.0.0.12" < "10.0.0.6").
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "6 10.0.0.6 host6 unknown",      "6 10.0.1.13 10.0.1.13 unknown",
                      "6 10.0.2.20 host20 unknown",    "5 10.0.0.12 host12 unknown",
                      "5 10.0.1.19 10.0.1.19 unknown", "5 10.0.2.5 10.0.2.5 unknown",
                      "4 10.0.0.18 host18 unknown",    "4 10.0.1.4 host4 unknown",
                      "4 10.0.2.11 10.0.2.11 unknown", "3 10.0.0.24 host24 unknown",
                      "3 10.0.0.3 10.0.0.3 unknown",   "3 10.0.1.10 host10 unknown",
                      "3 10.0.2.17 10.0.2.17 unknown", "2 10.0.0.9 10.0.0.9 unknown",
                      "2 10.0.1.16 host16 unknown",    "2 10.0.2.2 host2 unknown",
                      "2 10.0.2.23 10.0.2.23 unknown", "1 10.0.0.15 10.0.0.15 unknown",
                      "1 10.0.1.1 10.0.1.1 unknown",   "1 10.0.1.22 host22 unknown"}));
}

// The ends of the discovery period keep the offset they were written in, so of
// times at one instant the device first in address order must give it, however
// the records lie in the file.
TEST(CountDevices, EqualInstantsInOtherOffsetsGoToTheSmallestAddress) {
  const std::string json = R"({"devices": {
    "c": {"primary_ip": "10.0.0.3", "sys_name": "c",
          "first_seen": "2024-01-01T12:00:00+02:00", "last_seen": "2024-02-01T12:00:00+02:00"},
    "a": {"primary_ip": "10.0.0.1", "sys_name": "a",
          "first_seen": "2024-01-01T10:00:00Z", "last_seen": "2024-02-01T10:00:00Z"},
    "b": {"primary_ip": "10.0.0.2", "sys_name": "b",
          "first_seen": "2024-01-01T09:00:00-01:00", "last_seen": "2024-02-01T09:00:00-01:00"}}})";
  const auto generator = loadText(json, "ties.json");
  const DeviceMap map = deduplicateDevices(generator);
  const DeviceCounts counts = countDevices(map);
  EXPECT_EQ(counts.earliestSeen.offsetSeconds, 0);
  EXPECT_EQ(counts.latestSeen.offsetSeconds, 0);
}

// A database of `count` devices with every counted field varied: vendors
// known, unknown and differing in case, addresses in a few subnets or none,
// scan counts that tie at the cut of the most-scanned list, and times at equal
// instants written in other offsets.
std::string assortedDatabase(int count) {
  static const char* const kVendors[] = {"Acme", "", "unknown", "acme", "Zeta", "Unknown"};
  static const char* const kTypes[] = {"router", "", "switch", "printer", "firewall"};
  static const char* const kTimes[] = {
      "2024-01-01T10:00:00Z",  "2024-01-01T12:00:00+02:00", "2023-12-31T23:00:00-11:00", "soon", "",
      "2024-03-01T00:00:00.5Z"};
  std::string json = R"({"devices": {)";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string ip = i % 11 == 10 ? "host-" + n : "10.0." + std::to_string(i % 5) + "." + n;
    json += (i > 0 ? ",\n" : "") + ("\"d" + n + R"(": {"primary_ip": ")" + ip) +
            R"(", "sys_name": "s)" + n + R"(", "vendor": ")" + kVendors[i % 6] +
            R"(", "device_type": ")" + kTypes[i % 5] + R"(", "scan_count": )" +
            std::to_string(i * 13 % 9) + R"(, "confidence_score": )" +
            std::to_string(i * 37 % 101) + R"(, "first_seen": ")" + kTimes[i % 6] +
            R"(", "last_seen": ")" + kTimes[(i + 1) % 6] +
            (i % 4 == 0 ? R"(", "snmp_data_by_ip": {"x": {"sys_name": "a"}}})" : "\"}");
  }
  return json + "}}";
}

void expectSameCounts(const DeviceCounts& counts, const DeviceCounts& expected) {
  EXPECT_EQ(counts.total, expected.total);
  EXPECT_EQ(counts.knownVendors, expected.knownVendors);
  EXPECT_EQ(counts.snmpEnabled, expected.snmpEnabled);
  EXPECT_EQ(counts.byRange, expected.byRange);
  // The maps in the order they met their names, not only the same counts.
  using Entries = std::vector<std::pair<std::string_view, int64_t>>;
  EXPECT_EQ(Entries(counts.byVendor.begin(), counts.byVendor.end()),
            Entries(expected.byVendor.begin(), expected.byVendor.end()));
  EXPECT_EQ(Entries(counts.byType.begin(), counts.byType.end()),
            Entries(expected.byType.begin(), expected.byType.end()));
  const auto subnets = [](const DeviceCounts& c) {
    std::vector<std::pair<std::string, int64_t>> keys;
    for (const SubnetCount& subnet : c.bySubnet.entries())
      keys.emplace_back(subnet.key(), subnet.count);
    return keys;
  };
  EXPECT_EQ(subnets(counts), subnets(expected));
  EXPECT_EQ(counts.mostScanned, expected.mostScanned);
  for (const auto& [time, expectedTime] : {std::pair{counts.earliestSeen, expected.earliestSeen},
                                           std::pair{counts.latestSeen, expected.latestSeen}}) {
    EXPECT_EQ(time.seconds, expectedTime.seconds);
    EXPECT_EQ(time.nanos, expectedTime.nanos);
    EXPECT_EQ(time.offsetSeconds, expectedTime.offsetSeconds);
  }
}

// Counted in ranges on several threads, fewer devices than threads and more,
// the counts are the one walk's to the last field.
TEST(CountDevices, ManyThreadsCountAsOneWalk) {
  for (const int count : {0, 1, 2, 5, 7, 8, 40, 333}) {
    const auto generator = loadText(assortedDatabase(count), "assorted.json");
    const DeviceMap map = deduplicateDevices(generator);
    ASSERT_EQ(map.size(), static_cast<size_t>(count));
    const DeviceCounts one = countDevices(map);
    for (const unsigned threads : {1u, 2u, 7u}) {
      for (const size_t minRange : {size_t{1}, size_t{3}, kMinCountRange}) {
        SCOPED_TRACE(::testing::Message()
                     << count << " devices, " << threads << " threads, ranges of " << minRange);
        expectSameCounts(countDevices(map, threads, minRange), one);
      }
    }
  }
}

TEST(GenerateStats, EmptyDatabaseGivesZerosAndNoRows) {
  const ReportStats stats = GenerateStats(deduplicateDevices(loadText("null", "null.json")));
  EXPECT_EQ(stats.TotalDevices, 0);
  EXPECT_EQ(stats.KnownVendors + stats.UnknownDevices + stats.SNMPEnabledDevices, 0);
  EXPECT_TRUE(stats.DevicesByVendor.empty());
  EXPECT_TRUE(stats.DevicesBySubnet.empty());
  EXPECT_TRUE(stats.ConfidenceDistribution.empty());
  EXPECT_TRUE(stats.TopDevicesByScans.empty());
}

}  // namespace
}  // namespace scan_report
