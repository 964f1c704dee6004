/*
 * Computes a share in double precision, so that 1 of 3 is not cut to 0, and formats it.
 */
#include "report/percentage.h"

#include "util/format.h"

namespace scan_report {

double percentage(int64_t count, int64_t total) {
  return static_cast<double>(count) / static_cast<double>(total) * 100;
}

void appendPercent(std::string& out, int64_t count, int64_t total) {
  appendFixed(out, total == 0 ? 0.0 : percentage(count, total), 1);
  out.push_back('%');
}

}  // namespace scan_report
