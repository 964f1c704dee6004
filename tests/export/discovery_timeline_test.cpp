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
  using std::chrono::year;
  EXPECT_EQ(dayText(std::chrono::sys_days{year{1} / 1 / 1}), "0001-01-01");
  EXPECT_EQ(dayText(std::chrono::sys_days{}), "1970-01-01");
  EXPECT_EQ(dayText(std::chrono::sys_days{year{2024} / 2 / 29}), "2024-02-29");
  EXPECT_EQ(dayText(std::chrono::sys_days{year{0} / 12 / 31}), "0000-12-31");
  EXPECT_EQ(dayText(std::chrono::sys_days{year{-1} / 12 / 27}), "-0001-12-27");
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
  // Weeks within the years a timestamp can show are whole.
  EXPECT_EQ(dayText(bucketDays(timeline, 0).first), "2024-01-01");
  EXPECT_EQ(dayText(bucketDays(timeline, 0).last), "2024-01-07");
  EXPECT_EQ(dayText(bucketDays(timeline, 23).last), "2024-06-16");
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
  // The first bucket's Monday lies in the year before 0000 and the last one's
  // end after 9999: the labels stop at the days a timestamp can show.
  EXPECT_EQ(dayText(bucketDays(timeline, 0).first), "0000-01-01");
  EXPECT_EQ(dayText(bucketDays(timeline, timeline.counts.size() - 1).last), "9999-12-31");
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
