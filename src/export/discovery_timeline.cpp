#include "export/discovery_timeline.h"

#include <algorithm>
#include <limits>

#include "dedup/map_walk.h"
#include "util/timestamp.h"

namespace scan_report {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kDaysToUnixEpoch = 719162;

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The calendar day the stored text shows.
int64_t localDay(const PointInTime& t) {
  return floorDiv(t.seconds + t.offsetSeconds, kSecondsPerDay);
}

}  // namespace

std::string dayText(int64_t day) {
  // Civil date from a day count (proleptic Gregorian), in 400-year eras.
  const int64_t z = day - kDaysToUnixEpoch + 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int64_t dayOfMonth = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  std::string text;
  auto appendDigits = [&text](int64_t value, int digits) {
    std::string part = std::to_string(value < 0 ? -value : value);
    if (value < 0) text.push_back('-');
    if (part.size() < static_cast<size_t>(digits)) text.append(digits - part.size(), '0');
    text.append(part);
  };
  appendDigits(year, 4);
  text.push_back('-');
  appendDigits(month, 2);
  text.push_back('-');
  appendDigits(dayOfMonth, 2);
  return text;
}

DiscoveryTimeline buildDiscoveryTimeline(const DeviceMap& devices,
                                         const std::optional<PointInTime>& latestSeen) {
  DiscoveryTimeline timeline;
  std::vector<int64_t> firstDays;
  firstDays.reserve(devices.size());
  int64_t lastDay = latestSeen ? localDay(*latestSeen) : std::numeric_limits<int64_t>::min();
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
  const int64_t firstDay = *earliest;
  lastDay = std::max(lastDay, *latest);
  // Readable timestamps lie within years 0000 to 9999, so these spans stay small.
  if (lastDay - firstDay + 1 <= kMaxDailyDays) {
    timeline.firstDay = firstDay;
    timeline.daysPerBucket = 1;
  } else {
    // Day 0 (0001-01-01) is a Monday, so multiples of 7 start weeks on Mondays.
    timeline.firstDay = floorDiv(firstDay, 7) * 7;
    const int64_t weeks = (lastDay - timeline.firstDay) / 7 + 1;
    timeline.daysPerBucket = 7 * ((weeks + kMaxColumns - 1) / kMaxColumns);
  }
  const int64_t buckets = (lastDay - timeline.firstDay) / timeline.daysPerBucket + 1;
  timeline.counts.assign(static_cast<size_t>(buckets), 0);
  for (int64_t day : firstDays) {
    ++timeline.counts[static_cast<size_t>((day - timeline.firstDay) / timeline.daysPerBucket)];
  }
  return timeline;
}

}  // namespace scan_report
