// The one way the report prints a share of a total.
#pragma once

#include <cstdint>
#include <string>

namespace scan_report {

// `count` / `total` * 100, divided first in double precision.
double percentage(int64_t count, int64_t total);

// Appends the percentage with one decimal and a percent sign ("33.3%"). A
// total of 0 (a database without devices) prints "0.0%", never "NaN%".
void appendPercent(std::string& out, int64_t count, int64_t total);

}  // namespace scan_report
