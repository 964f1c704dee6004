// How the report prints a share of a total, and the line shapes that recur
// across the report's blocks. Each print function prints one whole line
// (ending in a line feed) as a single write through `out`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/writer.h"

namespace scan_report {

// `count` / `total` * 100, divided first in double precision.
double percentage(int64_t count, int64_t total);

// Appends the percentage with one decimal and a percent sign ("33.3%"). A
// total of 0 (a database without devices) prints "0.0%", never "NaN%".
void appendPercent(std::string& out, int64_t count, int64_t total);

// "<label><text>".
void printLabelled(std::string_view label, std::string_view text, Writer& out);
// "<label><value>" with the value in decimal.
void printLabelledInt(std::string_view label, int64_t value, Writer& out);
// "<label>true" or "<label>false".
void printLabelledBool(std::string_view label, bool value, Writer& out);
// "<label><count><unit> (<share of total>%)", the share as appendPercent prints it.
void printShareLine(std::string_view label, int64_t count, std::string_view unit, int64_t total,
                    Writer& out);

// "     ... and <total - shown> more" under a list that shows its first
// `shown` entries; nothing when it shows them all.
void printMoreLine(size_t total, size_t shown, Writer& out);

}  // namespace scan_report
