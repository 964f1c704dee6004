// Number and width formatting for printed text, and the duration and plural
// helpers of the report.
//
// Fixed-point printing is correctly rounded from the double's exact binary
// value, exact halves to the even digit; NaN prints "NaN" and the infinities
// "+Inf" and "-Inf". Widths count Unicode code points (a byte that is not valid
// UTF-8 counts as one), pad with blanks, and never cut a longer value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scan_report {

void appendInt(std::string& out, int64_t value);
// `value` with `decimals` digits after the point (0 gives no point).
void appendFixed(std::string& out, double value, int decimals);
void appendBool(std::string& out, bool value);

// Number of code points in `text`, counting each invalid byte as one.
size_t codePointCount(std::string_view text);

// `text` padded with blanks to at least `width` code points: on the right
// when `leftAlign` (like %-15s), else on the left (like %15s).
void appendPadded(std::string& out, std::string_view text, size_t width, bool leftAlign);
// An integer right-aligned in `width` columns (like %3d).
void appendIntPadded(std::string& out, int64_t value, size_t width);

// "N seconds" below a minute (all negatives too), "N.N minutes" below an hour,
// "N.N hours" below a day, else "N day"/"N days". `nanos` is a duration.
std::string formatDuration(int64_t nanos);

// "" for exactly 1, "s" otherwise.
std::string_view pluralize(int64_t count);

}  // namespace scan_report
