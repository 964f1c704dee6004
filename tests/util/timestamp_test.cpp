#include "util/timestamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace scan_report {
namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
// Seconds from the zero time's instant to 2024-05-06T07:08:09Z.
constexpr int64_t kSample = 63850576089;

struct ReadCase {
  const char* text;
  int64_t seconds;  // instant, counted from 0001-01-01T00:00:00Z
  int32_t nanos;
  int32_t offsetSeconds;
};

TEST(ParseTimestamp, ReadsEachAcceptedForm) {
  const ReadCase cases[] = {
      {"2024-05-06T07:08:09Z", kSample, 0, 0},
      {"2024-05-06T07:08:09.123456789+02:00", kSample - 2 * kHour, 123456789, 7200},
      {"2024-05-06T07:08:09-05:00", kSample + 5 * kHour, 0, -18000},
      {"2024-05-06T07:08:09-00:00", kSample, 0, 0},
      {"2024-05-06 07:08:09", kSample, 0, 0},
      {"2024-05-06    07:08:09.5", kSample, 500000000, 0},
      {"2024-05-06 7:08:09", kSample, 0, 0},
      {"2024-05-06T7:08:09Z", kSample, 0, 0},
      {"2024-05-06T07:08:09,5Z", kSample, 500000000, 0},
      {"2024-05-06T07:08:09.1Z", kSample, 100000000, 0},
      // Only the first nine fraction digits count; the rest are dropped unrounded.
      {"2024-05-06T07:08:09.123456789999Z", kSample, 123456789, 0},
      {"2024-05-06T07:08:09.000000000999Z", kSample, 0, 0},
      // Offsets are taken up to 24 hours and 60 minutes.
      {"2024-05-06T07:08:09+24:60", kSample - 25 * kHour, 0, 90000},
      {"2024-05-06T07:08:09+05:30", kSample - 5 * kHour - 1800, 0, 19800},
      {"2024-05-06T00:00:00Z", kSample - 7 * kHour - 8 * 60 - 9, 0, 0},
      {"2024-05-06T23:59:59Z", kSample + 16 * kHour + 51 * 60 + 50, 0, 0},
      // Leap days: Gregorian rule, with year 0000 a leap year.
      {"2024-02-29T00:00:00Z", 63844761600, 0, 0},
      {"2000-02-29T00:00:00Z", 63087379200, 0, 0},
      {"0000-02-29T00:00:00Z", -307 * kDay, 0, 0},
      {"9999-12-31T23:59:59Z", 315537897599, 0, 0},
      {"0001-01-01T00:00:00.000000001Z", 0, 1, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    const PointInTime t = parseTimestamp(c.text);
    EXPECT_EQ(t.seconds, c.seconds);
    EXPECT_EQ(t.nanos, c.nanos);
    EXPECT_EQ(t.offsetSeconds, c.offsetSeconds);
  }
}

TEST(ParseTimestamp, RefusesEverythingElseAsTheZeroTime) {
  const char* const cases[] = {
      "",
      "2024-05-06T07:08:09",         // no zone
      "2024-05-06",                  // no time
      "2024-05-06t07:08:09Z",        // lower-case t
      "2024-05-06T07:08:09z",        // lower-case z
      "2024-05-06 07:08:09Z",        // zone after the blank form
      "2024-05-06 07:08:09+02:00",   // offset after the blank form
      " 2024-05-06T07:08:09Z",       // leading blank
      "2024-05-06T07:08:09Z ",       // trailing blank
      "2024-05-06 07:08:09 ",        // trailing blank
      "2024-05-06\t07:08:09",        // only blanks separate
      "2024-05-0607:08:09",          // nothing separates
      "2023-02-29T00:00:00Z",        // not a leap year
      "1900-02-29T00:00:00Z",        // centuries are not leap years
      "2024-04-31T00:00:00Z",        // April has 30 days
      "2024-00-10T00:00:00Z",        // month 0
      "2024-13-10T00:00:00Z",        // month 13
      "2024-05-00T00:00:00Z",        // day 0
      "2024-05-06T24:00:00Z",        // hour 24
      "2024-05-06T07:60:00Z",        // minute 60
      "2024-05-06T07:08:60Z",        // second 60
      "2024-05-06T007:08:09Z",       // three-digit hour
      "2024-05-06T07:8:09Z",         // one-digit minute
      "2024-05-06T07:08:9Z",         // one-digit second
      "2024-5-06T07:08:09Z",         // one-digit month
      "2024-05-6T07:08:09Z",         // one-digit day
      "24-05-06T07:08:09Z",          // two-digit year
      "+2024-05-06T07:08:09Z",       // signed year
      "2024-05-06T07:08:09.Z",       // point without a digit
      "2024-05-06T07:08:09,Z",       // comma without a digit
      "2024-05-06 07:08:09.",        // point at the end
      "2024-05-06T07:08:09+0530",    // offset without its colon
      "2024-05-06T07:08:09+05",      // offset without minutes
      "2024-05-06T07:08:09+5:30",    // one-digit offset hour
      "2024-05-06T07:08:09+25:00",   // offset hours past 24
      "2024-05-06T07:08:09+05:61",   // offset minutes past 60
      "2024-05-06T07:08:09ZZ",       // extra character
      "2024-05-06T07:08:09+02:00Z",  // extra character
      "2024-05-06T07:08:09.5.5Z",    // second fraction
      "2024-05-0xT07:08:09Z",        // a letter where a digit goes
      "2024-05-06T07:0/:09Z",        // the byte before '0'
      "2024-05-06T07:08:0:Z",        // the byte after '9'
      "yesterday",
      "2024-05-06T07:08:09\xC2\xA0",  // non-breaking space is not a blank
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const PointInTime t = parseTimestamp(text);
    EXPECT_TRUE(t.isZero());
    EXPECT_EQ(t.offsetSeconds, 0);
  }
}

TEST(ParseTimestamp, KeepsTheWrittenOffsetButComparesInstants) {
  const PointInTime east = parseTimestamp("2024-03-01T10:00:00+02:00");
  const PointInTime utc = parseTimestamp("2024-03-01T08:00:00Z");
  EXPECT_EQ(east.seconds, utc.seconds);
  EXPECT_EQ(east.offsetSeconds, 7200);
  EXPECT_FALSE(east.before(utc));
  EXPECT_FALSE(east.after(utc));

  const PointInTime later = parseTimestamp("2024-03-01T08:00:00.000000001Z");
  EXPECT_TRUE(utc.before(later));
  EXPECT_TRUE(later.after(east));
}

TEST(ParseTimestamp, ZeroTimeAndInstantsBeforeIt) {
  const PointInTime zero{};
  EXPECT_TRUE(zero.isZero());
  EXPECT_FALSE(zero.before(zero));
  EXPECT_FALSE(zero.after(zero));
  EXPECT_TRUE(zero.before(parseTimestamp("0001-01-01T00:00:00.000000001Z")));

  // Text naming the zero time's instant reads as the zero time, whatever its offset.
  const PointInTime named = parseTimestamp("0001-01-01T01:00:00+01:00");
  EXPECT_TRUE(named.isZero());
  EXPECT_EQ(named.offsetSeconds, 3600);

  const char* const earlier[] = {
      "0000-12-31T23:59:59Z",
      "0000-01-01T00:00:00Z",
      "0001-01-01T00:30:00+01:00",
      "0001-01-01T00:00:00.5+00:01",
  };
  for (const char* text : earlier) {
    SCOPED_TRACE(text);
    const PointInTime t = parseTimestamp(text);
    EXPECT_FALSE(t.isZero());
    EXPECT_TRUE(t.before(zero));
    EXPECT_TRUE(zero.after(t));
  }
  const PointInTime yearZero = parseTimestamp("0000-12-31T23:59:59.25Z");
  EXPECT_EQ(yearZero.seconds, -1);
  EXPECT_EQ(yearZero.nanos, 250000000);
  EXPECT_TRUE(yearZero.before(zero));
  EXPECT_EQ(parseTimestamp("0000-01-01T00:00:00Z").seconds, -366 * kDay);
  EXPECT_EQ(parseTimestamp("0001-01-01T00:30:00+01:00").seconds, -1800);
}

// Counts every day of years 0000 to 9999 and reads the ends of February in
// every year and every day (the impossible days 29 to 31 too) in a spread of
// years: a day is read exactly when it exists, read days lie as far apart as
// the count says, and the instant printed back in its offset is the written
// reading.
TEST(ParseTimestamp, WholeCalendarIsConsistent) {
  const auto isLeap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const auto readWholeYear = [](int y) {
    return y % 97 == 0 || y <= 1 || y == 1600 || y == 1900 || y == 2000 || y == 2100 || y >= 9998;
  };
  const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Midnight, in seconds of written reading, of the day before the one visited.
  int64_t previous = parseTimestamp("0000-01-01T00:00:00Z").seconds - kDay;
  int checked = 0;
  for (int year = 0; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int days = monthDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
      for (int day = 1; day <= 31; ++day) {
        const bool read =
            readWholeYear(year) || (month == 2 && day >= 27) || (month == 3 && day == 1);
        if (!read) {
          if (day <= days) previous += kDay;
          continue;
        }
        char text[40];
        // Offsets that move the instant into the previous or next day.
        const int offsetHours = (year + month + day) % 3 == 0 ? -13 : 14;
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:07%c%02d:00", year, month, day,
                      day % 24, year % 60, offsetHours < 0 ? '-' : '+',
                      offsetHours < 0 ? -offsetHours : offsetHours);
        const PointInTime t = parseTimestamp(text);
        if (day > days) {
          ASSERT_TRUE(t.isZero()) << text;
          continue;
        }
        ASSERT_EQ(t.offsetSeconds, offsetHours * kHour) << text;
        const int64_t written = t.seconds + t.offsetSeconds;
        const int64_t midnight = written - (day % 24) * kHour - (year % 60) * 60 - 7;
        ASSERT_EQ(midnight, previous + kDay) << text;
        previous = midnight;

        std::string minutes;
        appendDateTimeMinutes(minutes, t);
        ASSERT_EQ(minutes, formatTimestamp(text).substr(0, 16)) << text;
        ++checked;
      }
    }
  }
  EXPECT_EQ(previous, parseTimestamp("9999-12-31T00:00:00Z").seconds);
  EXPECT_GT(checked, 60000);
}

TEST(FormatTimestamp, PrintsTheWrittenClockReading) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"2024-05-06T07:08:09Z", "2024-05-06 07:08:09"},
      // No rounding up, no conversion to UTC.
      {"2024-05-06T07:08:09.999-05:00", "2024-05-06 07:08:09"},
      {"2024-05-06T23:30:00+24:60", "2024-05-06 23:30:00"},
      {"2024-05-06T7:08:09Z", "2024-05-06 07:08:09"},
      {"2024-05-06   7:08:09,123", "2024-05-06 07:08:09"},
      {"0001-01-01T00:00:00Z", "0001-01-01 00:00:00"},
      {"0000-02-29T12:00:00+01:00", "0000-02-29 12:00:00"},
      {"", ""},
      {"yesterday", "yesterday"},
      {"2024-05-06T07:08:09", "2024-05-06T07:08:09"},
      {"2023-02-29T00:00:00Z", "2023-02-29T00:00:00Z"},
      {" 2024-05-06T07:08:09Z", " 2024-05-06T07:08:09Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatTimestamp(c.text), c.printed) << c.text;
  }
}

TEST(AppendDateTimeMinutes, PrintsInTheCarriedOffset) {
  const struct {
    PointInTime point;
    const char* printed;
  } cases[] = {
      {PointInTime{}, "0001-01-01 00:00"},
      {parseTimestamp("2024-03-01T10:05:59.9+02:00"), "2024-03-01 10:05"},
      {parseTimestamp("2024-03-01T00:30:00-05:00"), "2024-03-01 00:30"},
      {parseTimestamp("2024-02-29T23:59:00+14:00"), "2024-02-29 23:59"},
      {parseTimestamp("0000-12-31T23:59:00+01:00"), "0000-12-31 23:59"},
      {parseTimestamp("0000-01-01T00:00:00Z"), "0000-01-01 00:00"},
      {PointInTime{-1, 0, 0}, "0000-12-31 23:59"},
      {PointInTime{0, 0, -60}, "0000-12-31 23:59"},
  };
  for (const auto& c : cases) {
    std::string out = "at ";
    appendDateTimeMinutes(out, c.point);
    EXPECT_EQ(out, std::string("at ") + c.printed);
  }
}

TEST(AppendRfc3339Timestamp, KeepsTheRecordedOffsetOrRefuses) {
  const struct {
    const char* text;
    const char* written;  // nullptr: refused, nothing appended
  } cases[] = {
      {"2024-05-06T07:08:09Z", "2024-05-06T07:08:09Z"},
      {"2024-05-06T07:08:09.120-05:30", "2024-05-06T07:08:09.12-05:30"},
      {"2024-05-06T07:08:09.000000001+00:00", "2024-05-06T07:08:09.000000001Z"},
      {"2024-05-06T7:08:09+02:00", "2024-05-06T07:08:09+02:00"},
      {"2024-05-06   7:08:09,5", "2024-05-06T07:08:09.5Z"},
      // A stored zero time is a readable time, not a missing one.
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      // Minute 60 is carried into the hour; a whole day of offset cannot be
      // written, so the instant is given in UTC.
      {"2024-05-06T10:00:00+01:60", "2024-05-06T10:00:00+02:00"},
      {"2024-05-06T23:30:00+24:00", "2024-05-05T23:30:00Z"},
      {"0000-01-01T00:30:00+24:00", nullptr},
      {"", nullptr},
      {"yesterday", nullptr},
      {"2024-05-06T07:08:09", nullptr},
  };
  for (const auto& c : cases) {
    std::string out = "at ";
    const bool written = appendRfc3339Timestamp(out, c.text);
    EXPECT_EQ(written, c.written != nullptr) << c.text;
    EXPECT_EQ(out, std::string("at ") + (c.written ? c.written : "")) << c.text;
  }
}

TEST(DurationBetween, SubtractsInstantsAndClamps) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const PointInTime a = parseTimestamp("2024-03-01T10:00:00.25+02:00");
  const PointInTime b = parseTimestamp("2024-03-01T07:59:59.75Z");
  EXPECT_EQ(durationBetween(a, b), 500'000'000);
  EXPECT_EQ(durationBetween(b, a), -500'000'000);
  EXPECT_EQ(durationBetween(a, a), 0);
  EXPECT_EQ(durationBetween(parseTimestamp("9999-12-31T23:59:59Z"), PointInTime{}), kMax);
  EXPECT_EQ(durationBetween(PointInTime{}, parseTimestamp("9999-12-31T23:59:59Z")), kMin);

  // Near the ends of the range the nanoseconds decide.
  const PointInTime justFits{9223372036, 854775807, 0};
  EXPECT_EQ(durationBetween(justFits, PointInTime{}), kMax);
  const PointInTime pastEnd{9223372036, 854775808, 0};
  EXPECT_EQ(durationBetween(pastEnd, PointInTime{}), kMax);
  const PointInTime lowest{-9223372037, 145224192, 0};
  EXPECT_EQ(durationBetween(lowest, PointInTime{}), kMin);
  EXPECT_EQ(durationBetween(PointInTime{}, lowest), kMax);
  EXPECT_EQ(durationBetween(PointInTime{-9223372037, 145224193, 0}, PointInTime{}), kMin + 1);
  EXPECT_EQ(durationBetween(PointInTime{9223372037, 0, 0}, PointInTime{0, 145224194, 0}), kMax - 1);
  EXPECT_EQ(durationBetween(PointInTime{0, 145224194, 0}, PointInTime{9223372037, 0, 0}), kMin + 2);

  // Hand-built extremes whose seconds alone overflow.
  const PointInTime top{std::numeric_limits<int64_t>::max(), 0, 0};
  const PointInTime bottom{std::numeric_limits<int64_t>::min(), 0, 0};
  EXPECT_EQ(durationBetween(top, bottom), kMax);
  EXPECT_EQ(durationBetween(bottom, top), kMin);
}

}  // namespace
}  // namespace scan_report
