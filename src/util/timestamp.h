// Reading and printing the timestamps stored in device records.
//
// A PointInTime is an instant to the nanosecond plus the UTC offset it was
// written with. Comparisons and differences use the instant alone; printing
// uses the written offset, so the printed clock reading is the stored one.
// The zero time (0001-01-01 00:00:00 UTC) stands for an empty or unreadable
// timestamp; isZero() compares the instant only.
//
// Accepted forms (each must match the whole text; "T" and "Z" upper case):
//   YYYY-MM-DDTh[h]:mm:ss[(.|,)digits](Z|+hh:mm|-hh:mm)
//   YYYY-MM-DD<one or more blanks>h[h]:mm:ss[(.|,)digits]   (read as UTC)
// Hours 0-23, seconds 0-59, days checked against the month (Gregorian leap
// years, year 0000 a leap year), offsets up to 24:60. Only the first nine
// fraction digits count; further digits are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scan_report {

struct PointInTime {
  // Seconds since the zero time's instant (0001-01-01T00:00:00Z); negative for
  // earlier instants (year 0000 or early 0001 with a positive offset).
  int64_t seconds = 0;
  int32_t nanos = 0;          // 0 to 999,999,999
  int32_t offsetSeconds = 0;  // the written UTC offset

  bool isZero() const { return seconds == 0 && nanos == 0; }
  bool before(const PointInTime& o) const {
    return seconds < o.seconds || (seconds == o.seconds && nanos < o.nanos);
  }
  bool after(const PointInTime& o) const { return o.before(*this); }
};

// Reads `timestamp`; an empty or unreadable text gives the zero time.
PointInTime parseTimestamp(std::string_view timestamp);
// The same, but nullopt for an empty or unreadable text, so a text naming the
// zero time itself is told apart from one that cannot be read.
std::optional<PointInTime> readPointInTime(std::string_view timestamp);

// Seconds from the zero time's instant to the Unix epoch (1970-01-01T00:00:00Z).
inline constexpr int64_t kUnixEpochSeconds = 62135596800;

// "YYYY-MM-DD hh:mm:ss" in the written offset for a readable timestamp; the
// empty text for an empty one; the text itself, unchanged, when unreadable.
std::string formatTimestamp(std::string_view timestamp);
// The same, appended to `out` (for callers that reuse a buffer).
void appendFormattedTimestamp(std::string& out, std::string_view timestamp);

// `later` minus `earlier` in nanoseconds, clamped to the int64 range.
int64_t durationBetween(const PointInTime& later, const PointInTime& earlier);

// Appends "YYYY-MM-DD hh:mm" of `t` in its own offset (seconds dropped).
void appendDateTimeMinutes(std::string& out, const PointInTime& t);

// Appends `t` as an RFC 3339 date-time, "YYYY-MM-DDThh:mm:ss[.f](Z|+hh:mm|-hh:mm)",
// in its own offset: the fraction has no trailing zeros (none for whole
// seconds) and a zero offset is "Z". An offset of a day or more, which RFC 3339
// cannot write, is replaced by "Z" (the instant is kept). Returns false, and
// appends nothing, when the year of the result lies outside 0000-9999.
bool appendRfc3339(std::string& out, const PointInTime& t);

// The same for a stored timestamp text: false, appending nothing, when the
// text is empty or unreadable. A readable text naming the zero time itself is
// written like any other.
bool appendRfc3339Timestamp(std::string& out, std::string_view timestamp);

}  // namespace scan_report
