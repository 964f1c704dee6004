/*
 * Builds the report's common line shapes. Every function assembles the whole line, newline
 * included, in a local string and hands it to the writer in a single print call, which keeps to
 * one write per line.
 */
#include "report/report_lines.h"

#include <string>

#include "util/format.h"

namespace scan_report {

double percentage(int64_t count, int64_t total) {
  return static_cast<double>(count) / static_cast<double>(total) * 100;
}

void appendPercent(std::string& out, int64_t count, int64_t total) {
  // A zero total is caught before dividing, since 0 / 0 in doubles is NaN.
  appendFixed(out, total == 0 ? 0.0 : percentage(count, total), 1);
  out.push_back('%');
}

void printLabelled(std::string_view label, std::string_view text, Writer& out) {
  std::string line(label);
  line.append(text).push_back('\n');
  out.print(line);
}

void printLabelledInt(std::string_view label, int64_t value, Writer& out) {
  std::string line(label);
  appendInt(line, value);
  line.push_back('\n');
  out.print(line);
}

void printLabelledBool(std::string_view label, bool value, Writer& out) {
  std::string line(label);
  appendBool(line, value);
  line.push_back('\n');
  out.print(line);
}

// The unit carries its own leading space: 3 of 8 with " devices" gives "3 devices (37.5%)" after
// the label.
void printShareLine(std::string_view label, int64_t count, std::string_view unit, int64_t total,
                    Writer& out) {
  std::string line(label);
  appendInt(line, count);
  line.append(unit).append(" (");
  appendPercent(line, count, total);
  line.append(")\n");
  out.print(line);
}

void printMoreLine(size_t total, size_t shown, Writer& out) {
  // Also guards the unsigned subtraction below, which would wrap to a huge number if `shown`
  // exceeded `total`.
  if (total <= shown) return;
  std::string line("     ... and ");
  appendInt(line, static_cast<int64_t>(total - shown));
  line.append(" more\n");
  out.print(line);
}

}  // namespace scan_report
