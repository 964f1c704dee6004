#include "util/format.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "util/text.h"

namespace scan_report {

void appendInt(std::string& out, int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void appendFixed(std::string& out, double value, int decimals) {
  if (std::isnan(value)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out.append(value > 0 ? "+Inf" : "-Inf");
    return;
  }
  if (decimals < 0) decimals = 0;
  // to_chars with a precision prints the exact binary value rounded to
  // nearest with ties to even, independent of locale and rounding mode.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec == std::errc()) {
    out.append(buf, r.ptr);
    return;
  }
  // Only very large precisions get here: a double has at most 309 integer
  // digits, plus the sign and the point.
  const size_t start = out.size();
  out.resize(start + 312 + static_cast<size_t>(decimals));
  r = std::to_chars(out.data() + start, out.data() + out.size(), value, std::chars_format::fixed,
                    decimals);
  out.resize(static_cast<size_t>(r.ptr - out.data()));
}

void appendBool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

size_t codePointCount(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else {
      i += decodeFirstChar(text.substr(i)).length;
    }
    ++count;
  }
  return count;
}

void appendPadded(std::string& out, std::string_view text, size_t width, bool leftAlign) {
  const size_t length = codePointCount(text);
  const size_t fill = width > length ? width - length : 0;
  if (!leftAlign) out.append(fill, ' ');
  out.append(text);
  if (leftAlign) out.append(fill, ' ');
}

void appendIntPadded(std::string& out, int64_t value, size_t width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  const size_t length = static_cast<size_t>(r.ptr - buf);
  if (width > length) out.append(width - length, ' ');
  out.append(buf, r.ptr);
}

namespace {

// `d` in units of `unit` nanoseconds: the truncated quotient plus the
// remainder (which keeps the sign of `d`) as a fraction of the unit. Splitting
// first keeps the whole part exact however large `d` is.
double inUnits(int64_t d, int64_t unit, double unitAsDouble) {
  return static_cast<double>(d / unit) + static_cast<double>(d % unit) / unitAsDouble;
}

}  // namespace

std::string formatDuration(int64_t nanos) {
  constexpr int64_t kSecond = 1'000'000'000;
  constexpr int64_t kMinute = 60 * kSecond;
  constexpr int64_t kHour = 60 * kMinute;
  constexpr int64_t kDay = 24 * kHour;

  std::string out;
  if (nanos < kMinute) {
    appendFixed(out, inUnits(nanos, kSecond, 1e9), 0);
    out.append(" seconds");
  } else if (nanos < kHour) {
    appendFixed(out, inUnits(nanos, kMinute, 6e10), 1);
    out.append(" minutes");
  } else if (nanos < kDay) {
    appendFixed(out, inUnits(nanos, kHour, 3.6e12), 1);
    out.append(" hours");
  } else {
    // At most about 2.6 million hours, so the day count fits any integer type.
    const auto days = static_cast<int64_t>(std::trunc(inUnits(nanos, kHour, 3.6e12) / 24.0));
    appendInt(out, days);
    out.append(" day");
    out.append(pluralize(days));
  }
  return out;
}

std::string_view pluralize(int64_t count) { return count == 1 ? "" : "s"; }

}  // namespace scan_report
