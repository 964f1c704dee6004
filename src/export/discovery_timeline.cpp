/*
 * Counts devices by first-seen day in buckets of equal length. One walk collects the days, because
 * the bucket length depends on their whole range; a second pass turns each day's distance from the
 * first bucket into an index. bucketDays reverses that mapping to give a bucket's dates, and
 * dayText prints a day.
 */
#include "export/discovery_timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dedup/map_walk.h"
#include "util/timestamp.h"

namespace scan_report {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::sys_seconds;

// The days a readable timestamp can show.
constexpr sys_days kEarliestDay = std::chrono::year{0} / 1 / 1;
constexpr sys_days kLatestDay = std::chrono::year{9999} / 12 / 31;

// The calendar day the stored text shows.
sys_days localDay(const PointInTime& t) {
  // The offset is added before rounding down, so 23:30 UTC at +02:00 falls on the next day.
  // Truncating instead of floor would move times before 1970 a day later.
  const sys_seconds local{std::chrono::seconds{t.seconds - kUnixEpochSeconds + t.offsetSeconds}};
  return std::chrono::floor<days>(local);
}

}  // namespace

std::string dayText(sys_days day) {
  const std::chrono::year_month_day date{day};
  const int year = static_cast<int>(date.year());
  char text[16];
  std::snprintf(text, sizeof text, "%s%04d-%02u-%02u", year < 0 ? "-" : "", std::abs(year),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

BucketDays bucketDays(const DiscoveryTimeline& timeline, size_t bucket) {
  const sys_days first =
      timeline.firstDay + days{static_cast<int64_t>(bucket) * timeline.daysPerBucket};
  const sys_days last = first + days{timeline.daysPerBucket - 1};
  return {std::max(first, kEarliestDay), std::min(last, kLatestDay)};
}

DiscoveryTimeline buildDiscoveryTimeline(const DeviceMap& devices,
                                         const std::optional<PointInTime>& latestSeen) {
  DiscoveryTimeline timeline;
  std::vector<sys_days> firstDays;
  firstDays.reserve(devices.size());
  walkDevices(devices.devices(), [&](const Device& device) {
    const PointInTime firstSeen = parseTimestamp(device.FirstSeen);
    if (firstSeen.isZero()) {
      ++timeline.undated;
    } else {
      firstDays.push_back(localDay(firstSeen));
    }
    return true;
  });
  if (firstDays.empty()) return timeline;

  const auto [earliest, latest] = std::minmax_element(firstDays.begin(), firstDays.end());
  const sys_days firstDay = *earliest;
  sys_days lastDay = *latest;
  if (latestSeen) lastDay = std::max(lastDay, localDay(*latestSeen));
  // Readable timestamps lie within years 0000 to 9999, so these spans stay small.
  if ((lastDay - firstDay).count() + 1 <= kMaxDailyDays) {
    timeline.firstDay = firstDay;
    timeline.daysPerBucket = 1;
  } else {
    // Weekday subtraction gives 0 to 6 days, so a Sunday goes back six days to its Monday.
    timeline.firstDay = firstDay - (std::chrono::weekday{firstDay} - std::chrono::Monday);
    const int64_t weeks = (lastDay - timeline.firstDay).count() / 7 + 1;
    // Rounds up to whole weeks: 160 weeks give 7 days per bucket, 161 give (161 + 159) / 160 = 2
    // weeks, so 14 days.
    timeline.daysPerBucket = 7 * ((weeks + kMaxColumns - 1) / kMaxColumns);
  }
  const int64_t buckets = (lastDay - timeline.firstDay).count() / timeline.daysPerBucket + 1;
  timeline.counts.assign(static_cast<size_t>(buckets), 0);
  // No bounds check is needed: firstDay is at or before each collected day, and lastDay, which
  // latestSeen can only move later, sized the counts.
  for (const sys_days day : firstDays) {
    ++timeline
          .counts[static_cast<size_t>((day - timeline.firstDay).count() / timeline.daysPerBucket)];
  }
  return timeline;
}

}  // namespace scan_report
