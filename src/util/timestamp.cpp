#include "util/timestamp.h"

#include <cstddef>
#include <limits>

namespace scan_report {

namespace {

// The fields of a timestamp as written, before any offset is applied.
struct ClockReading {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int32_t nanos = 0;
  int32_t offsetSeconds = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
int digitValue(char c) { return c - '0'; }

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date; valid for any
// year, negative ones included (eras of 400 years, March-based years).
constexpr int64_t daysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// The inverse of daysFromCivil.
CivilDate civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The zero time's day, 0001-01-01, counted from 1970-01-01.
constexpr int64_t kEpochDays = daysFromCivil(1, 1, 1);
static_assert(kEpochDays == -719162);

// A cursor over the text; every reader advances it only on success of the
// whole piece, and the caller drops the form on the first failure.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool atEnd() const { return p_ == end_; }
  bool peekIs(char c) const { return p_ != end_ && *p_ == c; }

  bool literal(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // Exactly `n` digits.
  bool fixedDigits(int n, int& value) {
    if (end_ - p_ < n) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
      if (!isDigit(p_[i])) return false;
      v = v * 10 + digitValue(p_[i]);
    }
    p_ += n;
    value = v;
    return true;
  }

  // One or two digits.
  bool shortNumber(int& value) {
    if (p_ == end_ || !isDigit(*p_)) return false;
    int v = digitValue(*p_++);
    if (p_ != end_ && isDigit(*p_)) v = v * 10 + digitValue(*p_++);
    value = v;
    return true;
  }

  // "YYYY-MM-DD" with the day checked against the month.
  bool date(ClockReading& r) {
    if (!fixedDigits(4, r.year) || !literal('-') || !fixedDigits(2, r.month) || !literal('-') ||
        !fixedDigits(2, r.day)) {
      return false;
    }
    return r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= daysInMonth(r.year, r.month);
  }

  // "h[h]:mm:ss" then an optional fraction of "." or "," and at least one digit.
  bool timeOfDay(ClockReading& r) {
    if (!shortNumber(r.hour) || !literal(':') || !fixedDigits(2, r.minute) || !literal(':') ||
        !fixedDigits(2, r.second)) {
      return false;
    }
    if (r.hour > 23 || r.minute > 59 || r.second > 59) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == ',')) {
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      int32_t nanos = 0;
      int taken = 0;
      for (; p_ != end_ && isDigit(*p_); ++p_) {
        // Digits past the ninth are dropped, not rounded.
        if (taken < 9) {
          nanos = nanos * 10 + digitValue(*p_);
          ++taken;
        }
      }
      for (; taken < 9; ++taken) nanos *= 10;
      r.nanos = nanos;
    }
    return true;
  }

  // "Z" or "+hh:mm" / "-hh:mm" with hours up to 24 and minutes up to 60.
  bool zone(ClockReading& r) {
    if (literal('Z')) {
      r.offsetSeconds = 0;
      return true;
    }
    if (p_ == end_ || (*p_ != '+' && *p_ != '-')) return false;
    const bool negative = *p_++ == '-';
    int hours = 0;
    int minutes = 0;
    if (!fixedDigits(2, hours) || !literal(':') || !fixedDigits(2, minutes)) return false;
    if (hours > 24 || minutes > 60) return false;
    const int32_t offset = hours * 3600 + minutes * 60;
    r.offsetSeconds = negative ? -offset : offset;
    return true;
  }

  void skipBlanks() {
    while (p_ != end_ && *p_ == ' ') ++p_;
  }

 private:
  const char* p_;
  const char* end_;
};

// Date "T" time zone: the form with a zone. The forms that demand a numeric
// offset, with or without a fraction, accept a subset of what this one does, so
// they never decide a result of their own and are not tried separately.
bool readZonedForm(std::string_view text, ClockReading& r) {
  Reader in(text);
  return in.date(r) && in.literal('T') && in.timeOfDay(r) && in.zone(r) && in.atEnd();
}

// Date, one or more blanks, time; no zone, read as UTC.
bool readBlankSeparatedForm(std::string_view text, ClockReading& r) {
  Reader in(text);
  if (!in.date(r) || !in.peekIs(' ')) return false;
  in.skipBlanks();
  r.offsetSeconds = 0;
  return in.timeOfDay(r) && in.atEnd();
}

// The form nearly every stored timestamp has, "YYYY-MM-DDThh:mm:ssZ", read in
// one go: every report and export reads two per device. False when the text is
// not exactly this form with valid fields, and `r` is then untouched; the
// general readers decide such texts.
bool readCommonForm(std::string_view text, ClockReading& r) {
  if (text.size() != 20) return false;
  const char* p = text.data();
  if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':' || p[19] != 'Z') {
    return false;
  }
  bool allDigits = true;
  const auto number = [p, &allDigits](int at, int length) {
    int value = 0;
    for (int i = at; i < at + length; ++i) {
      const int digit = p[i] - '0';
      allDigits &= digit >= 0 && digit <= 9;
      value = value * 10 + digit;
    }
    return value;
  };
  ClockReading read;
  read.year = number(0, 4);
  read.month = number(5, 2);
  read.day = number(8, 2);
  read.hour = number(11, 2);
  read.minute = number(14, 2);
  read.second = number(17, 2);
  if (!allDigits || read.month < 1 || read.month > 12 || read.day < 1 ||
      read.day > daysInMonth(read.year, read.month) || read.hour > 23 || read.minute > 59 ||
      read.second > 59) {
    return false;
  }
  r = read;
  return true;
}

// Every readable form but the common one.
bool readOtherForms(std::string_view text, ClockReading& r) {
  // The shortest readable text is "YYYY-MM-DD h:mm:ss" or "YYYY-MM-DDTh:mm:ssZ".
  if (text.size() < 18) return false;
  if (text[10] == 'T') return readZonedForm(text, r);
  return readBlankSeparatedForm(text, r);
}

bool readTimestamp(std::string_view text, ClockReading& r) {
  return readCommonForm(text, r) || readOtherForms(text, r);
}

void appendDigits(std::string& out, int64_t value, int width) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  const bool negative = value < 0;
  // Work on the negative side so the smallest value needs no special case.
  int64_t v = negative ? value : -value;
  do {
    *--p = static_cast<char>('0' - v % 10);
    v /= 10;
  } while (v != 0);
  while (end - p < width) *--p = '0';
  if (negative) *--p = '-';
  out.append(p, end);
}

void appendTwo(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// "YYYY-MM-DD hh:mm": the date and clock reading common to both printed forms.
void appendDateHourMinute(std::string& out, int64_t year, int month, int day, int hour,
                          int minute) {
  appendDigits(out, year, 4);
  out.push_back('-');
  appendTwo(out, month);
  out.push_back('-');
  appendTwo(out, day);
  out.push_back(' ');
  appendTwo(out, hour);
  out.push_back(':');
  appendTwo(out, minute);
}

// The point in time a valid clock reading names.
PointInTime pointOf(const ClockReading& r) {
  const int64_t days = daysFromCivil(r.year, r.month, r.day) - kEpochDays;
  PointInTime t;
  t.seconds = days * 86400 + r.hour * 3600 + r.minute * 60 + r.second - r.offsetSeconds;
  t.nanos = r.nanos;
  t.offsetSeconds = r.offsetSeconds;
  return t;
}

}  // namespace

PointInTime parseTimestamp(std::string_view timestamp) {
  ClockReading r;
  if (!readTimestamp(timestamp, r)) return {};
  return pointOf(r);
}

std::optional<PointInTime> readPointInTime(std::string_view timestamp) {
  ClockReading r;
  if (!readTimestamp(timestamp, r)) return std::nullopt;
  return pointOf(r);
}

std::string formatTimestamp(std::string_view timestamp) {
  std::string out;
  appendFormattedTimestamp(out, timestamp);
  return out;
}

void appendFormattedTimestamp(std::string& out, std::string_view timestamp) {
  if (timestamp.empty()) return;
  ClockReading r;
  if (readCommonForm(timestamp, r)) {
    // The common form is the printed one but for its 'T' and 'Z'.
    out.append(timestamp.substr(0, 10)).push_back(' ');
    out.append(timestamp.substr(11, 8));
    return;
  }
  if (!readOtherForms(timestamp, r)) {
    out.append(timestamp);
    return;
  }
  appendDateHourMinute(out, r.year, r.month, r.day, r.hour, r.minute);
  out.push_back(':');
  appendTwo(out, r.second);
}

int64_t durationBetween(const PointInTime& later, const PointInTime& earlier) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Seconds of points read from text differ by far less than int64 allows, but
  // a point may be built by hand, so every step is checked.
  int64_t seconds = 0;
  if (__builtin_sub_overflow(later.seconds, earlier.seconds, &seconds)) {
    return later.seconds > earlier.seconds ? kMax : kMin;
  }
  int64_t nanos = int64_t{later.nanos} - int64_t{earlier.nanos};
  // Give both parts one sign, so that the seconds overflow only when the sum
  // does: a difference of -1 s + 0.9 s must stay exact near the lower end.
  if (seconds > 0 && nanos < 0) {
    --seconds;
    nanos += 1'000'000'000;
  } else if (seconds < 0 && nanos > 0) {
    ++seconds;
    nanos -= 1'000'000'000;
  }
  int64_t total = 0;
  if (__builtin_mul_overflow(seconds, int64_t{1'000'000'000}, &total) ||
      __builtin_add_overflow(total, nanos, &total)) {
    return seconds > 0 ? kMax : kMin;
  }
  return total;
}

namespace {

// The clock reading of `t` moved to `offsetSeconds`: the civil date and the
// second of that day. Floor division keeps instants before the zero time on
// the right day; a sum beyond the int64 range is clamped.
struct LocalReading {
  CivilDate date;
  int64_t secondOfDay;
};

LocalReading localReading(const PointInTime& t, int32_t offsetSeconds) {
  int64_t local = 0;
  if (__builtin_add_overflow(t.seconds, int64_t{offsetSeconds}, &local)) {
    local = offsetSeconds > 0 ? std::numeric_limits<int64_t>::max()
                              : std::numeric_limits<int64_t>::min();
  }
  int64_t days = local / 86400;
  int64_t secondOfDay = local % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  return {civilFromDays(days + kEpochDays), secondOfDay};
}

// ".f" with the fraction's digits up to the last nonzero one; nothing for 0.
void appendFraction(std::string& out, int32_t nanos) {
  if (nanos <= 0) return;
  int32_t fraction = nanos;
  int digits = 9;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  out.push_back('.');
  appendDigits(out, fraction, digits);
}

}  // namespace

void appendDateTimeMinutes(std::string& out, const PointInTime& t) {
  const LocalReading r = localReading(t, t.offsetSeconds);
  appendDateHourMinute(out, r.date.year, r.date.month, r.date.day,
                       static_cast<int>(r.secondOfDay / 3600),
                       static_cast<int>(r.secondOfDay / 60 % 60));
}

bool appendRfc3339(std::string& out, const PointInTime& t) {
  constexpr int32_t kDay = 86400;
  const int32_t offset = t.offsetSeconds > -kDay && t.offsetSeconds < kDay ? t.offsetSeconds : 0;
  const LocalReading r = localReading(t, offset);
  if (r.date.year < 0 || r.date.year > 9999) return false;
  appendDateHourMinute(out, r.date.year, r.date.month, r.date.day,
                       static_cast<int>(r.secondOfDay / 3600),
                       static_cast<int>(r.secondOfDay / 60 % 60));
  out[out.size() - 6] = 'T';  // the blank between the date and the clock
  out.push_back(':');
  appendTwo(out, static_cast<int>(r.secondOfDay % 60));
  appendFraction(out, t.nanos);
  if (offset == 0) {
    out.push_back('Z');
    return true;
  }
  const int32_t magnitude = offset < 0 ? -offset : offset;
  out.push_back(offset < 0 ? '-' : '+');
  appendTwo(out, magnitude / 3600);
  out.push_back(':');
  appendTwo(out, magnitude / 60 % 60);
  return true;
}

bool appendRfc3339Timestamp(std::string& out, std::string_view timestamp) {
  ClockReading r;
  if (!readTimestamp(timestamp, r)) return false;
  // A UTC time, the form nearly every stored time has, is its own clock
  // reading; every other goes through the instant, which also normalises the
  // offset.
  if (r.offsetSeconds != 0) return appendRfc3339(out, pointOf(r));
  appendDateHourMinute(out, r.year, r.month, r.day, r.hour, r.minute);
  out[out.size() - 6] = 'T';
  out.push_back(':');
  appendTwo(out, r.second);
  appendFraction(out, r.nanos);
  out.push_back('Z');
  return true;
}

}  // namespace scan_report
