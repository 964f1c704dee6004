// The discovery timeline of the HTML report: how many devices were first seen
// in each day or week of the discovery period.
//
// Days are calendar days in the UTC offset each timestamp was written with
// (the date the stored text shows). The period runs from the day of the
// earliest readable FirstSeen to the day of `latestSeen` (the analysis's
// latest readable LastSeen, or nullopt when it found none), or of the latest
// FirstSeen when that is later. A period of at most kMaxDailyDays
// days is counted per day; a longer one per week (Monday to Sunday), or per
// run of several whole weeks when it has more than kMaxColumns weeks, so there
// are never more than kMaxColumns buckets. Buckets cover the period without
// gaps, empty ones included. A device whose FirstSeen is empty, unreadable or
// the zero time counts as undated and in no bucket. Cannot fail.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dedup/deduplicate.h"
#include "util/timestamp.h"

namespace scan_report {

inline constexpr int64_t kMaxDailyDays = 92;
inline constexpr int64_t kMaxColumns = 160;

struct DiscoveryTimeline {
  // The first bucket's first day: the period's first day, or for weekly
  // buckets the Monday of its week.
  std::chrono::sys_days firstDay{};
  int64_t daysPerBucket = 1;  // 1, 7 or a multiple of 7
  std::vector<int64_t> counts;
  int64_t undated = 0;
};

DiscoveryTimeline buildDiscoveryTimeline(const DeviceMap& devices,
                                         const std::optional<PointInTime>& latestSeen);

// The first and the last day that bucket `bucket` (< counts.size()) stands
// for: its days, less those outside the years a timestamp can show (0000 to
// 9999). So a week that starts before 0000-01-01 is labelled from that day,
// and one that ends after 9999-12-31 up to it; every other bucket is whole.
struct BucketDays {
  std::chrono::sys_days first;
  std::chrono::sys_days last;
};
BucketDays bucketDays(const DiscoveryTimeline& timeline, size_t bucket);

// "YYYY-MM-DD" of a day of the years 0000 to 9999 (a year before 0000 gets
// a leading '-').
std::string dayText(std::chrono::sys_days day);

}  // namespace scan_report
