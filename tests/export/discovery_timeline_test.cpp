// The discovery timeline: calendar days in the written offset, daily or
// weekly buckets without gaps, and a bounded number of buckets.
#include "export/discovery_timeline.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <string_view>
#include <vector>

namespace scan_report {
namespace {

// The devices of `firstSeen`, one per address; the map views `ips` and
// `database`, which the caller keeps.
struct Devices {
  std::vector<std::string> ips;
  std::deque<Device> records;
  DeviceDatabase database;
  DeviceMap map;
};

void fill(Devices& devices, const std::vector<std::string_view>& firstSeen) {
  std::vector<std::string>& ips = devices.ips;
  DeviceDatabase& database = devices.database;
  for (size_t i = 0; i < firstSeen.size(); ++i) ips.push_back("10.0.0." + std::to_string(i));
  for (size_t i = 0; i < firstSeen.size(); ++i) {
    Device& d = devices.records.emplace_back();
    d.PrimaryIP = ips[i];
    d.FirstSeen = firstSeen[i];
    database.Devices.push_back({ips[i], &d});
  }
  devices.map = deduplicateDevices(database);
}

int64_t sum(const std::vector<int64_t>& counts) {
  return std::accumulate(counts.begin(), counts.end(), int64_t{0});
}

TEST(DayText, PrintsTheCivilDate) {
  EXPECT_EQ(dayText(0), "0001-01-01");
  EXPECT_EQ(dayText(719162), "1970-01-01");
  EXPECT_EQ(dayText(719162 + 19782), "2024-02-29");
  EXPECT_EQ(dayText(-1), "0000-12-31");
}

TEST(DiscoveryTimeline, CountsPerDayInTheWrittenOffset) {
  std::vector<std::string> ips;
  // 23:30 at -05:00 is the next day in UTC, 00:10 at +02:00 the day before:
  // both count on the date their text shows.
  Devices owned;
  fill(owned, {"2024-03-01T10:00:00Z", "2024-03-01T23:30:00-05:00", "2024-03-03T00:10:00+02:00",
               "yesterday", ""});
  const DeviceMap& devices = owned.map;
  const DiscoveryTimeline timeline = buildDiscoveryTimeline(devices, std::nullopt);
  EXPECT_EQ(dayText(timeline.firstDay), "2024-03-01");
  EXPECT_EQ(timeline.daysPerBucket, 1);
  EXPECT_EQ(timeline.counts, (std::vector<int64_t>{2, 0, 1}));
  EXPECT_EQ(timeline.undated, 2);
}

TEST(DiscoveryTimeline, LongPeriodsCountPerWeekFromMonday) {
  Devices owned;
  fill(owned, {"2024-01-03T10:00:00Z", "2024-06-01T10:00:00Z"});
  const DeviceMap& devices = owned.map;
  // The period runs on to the latest last-seen time.
  const DiscoveryTimeline timeline =
      buildDiscoveryTimeline(devices, parseTimestamp("2024-06-10T08:00:00Z"));
  EXPECT_EQ(dayText(timeline.firstDay), "2024-01-01");  // a Monday
  EXPECT_EQ(timeline.daysPerBucket, 7);
  EXPECT_EQ(timeline.counts.size(), 24u);  // 2024-01-01 to 2024-06-16
  EXPECT_EQ(timeline.counts.front(), 1);
  EXPECT_EQ(sum(timeline.counts), 2);
}

TEST(DiscoveryTimeline, ExtremePeriodsKeepABoundedNumberOfBuckets) {
  Devices owned;
  fill(owned, {"0000-01-01T00:00:00+23:59", "9999-12-31T23:59:59Z", "2024-01-01T00:00:00Z"});
  const DeviceMap& devices = owned.map;
  const DiscoveryTimeline timeline = buildDiscoveryTimeline(devices, std::nullopt);
  EXPECT_LE(timeline.counts.size(), static_cast<size_t>(kMaxColumns));
  EXPECT_EQ(timeline.daysPerBucket % 7, 0);
  EXPECT_EQ(sum(timeline.counts), 3);
  EXPECT_EQ(timeline.undated, 0);
}

TEST(DiscoveryTimeline, NoReadableTimeGivesNoBuckets) {
  Devices owned;
  fill(owned, {"", "0001-01-01T00:00:00Z"});
  const DeviceMap& devices = owned.map;
  const DiscoveryTimeline timeline = buildDiscoveryTimeline(devices, std::nullopt);
  EXPECT_TRUE(timeline.counts.empty());
  EXPECT_EQ(timeline.undated, 2);
}

}  // namespace
}  // namespace scan_report
