/*
 * Builds each chart as markup appended to the caller's string, in one pass over the entries. Both
 * chart functions begin with openSvg, which writes the start tag and the text alternative but
 * leaves the element open, so every way out of them has to append the closing tag. Lengths come
 * from scaled, measured against the greatest count among the entries, while percentages use the
 * chart's total; the longest bar is therefore full length whatever its share.
 */
#include "export/svg_chart.h"

#include <algorithm>

#include "export/html_text.h"
#include "report/report_lines.h"
#include "util/format.h"
#include "util/utf8.h"

namespace scan_report {
namespace {

// Horizontal bars, in viewBox units.
constexpr double kWidth = 720;
constexpr double kLabelRight = 196;
// The longest bar ends at 204 + 400 = 604 and its value text starts at 610, which leaves 110 units
// before the right edge for the figures.
constexpr double kBarLeft = 204;
constexpr double kBarMax = 400;
constexpr double kRowHeight = 22;
constexpr double kBarHeight = 14;
// Columns.
constexpr double kColumnTop = 24;
// The baseline falls at 24 + 160 = 184; the band above the columns holds the "Highest" line.
constexpr double kColumnHeight = 160;
constexpr double kColumnLeft = 8;
constexpr double kColumnRight = 712;

// The label as drawn: at most kLabelCodePoints code points, the last of them
// an ellipsis when the label was cut.
std::string drawnLabel(std::string_view label) {
  if (codePointCount(label) <= kLabelCodePoints) return std::string(label);
  // One code point is reserved for the ellipsis: a label of 30 code points keeps its first 27 and
  // is drawn as 28.
  size_t kept = 0;
  size_t cut = 0;
  while (cut < label.size() && kept < kLabelCodePoints - 1) {
    ++cut;
    // Moves past the rest of a multi-byte character, so that the cut falls before a lead byte or
    // at the end. The increment before this loop guarantees progress even on a stray continuation
    // byte.
    while (cut < label.size() && utf8::isContinuation(static_cast<unsigned char>(label[cut])))
      ++cut;
    ++kept;
  }
  std::string shortened(label.substr(0, cut));
  shortened.append("\xE2\x80\xA6");
  return shortened;
}

void appendNumber(std::string& out, double value) { appendFixed(out, value, 2); }

void appendValueText(std::string& out, const ChartEntry& entry, int64_t total) {
  appendInt(out, entry.count);
  out.append(" (");
  appendPercent(out, entry.count, total);
  out.push_back(')');
}

// Starting from 0 makes an empty chart, or one whose counts are all zero, return 0, which scaled
// accepts.
int64_t greatestCount(const Chart& chart) {
  int64_t greatest = 0;
  for (const ChartEntry& entry : chart.entries) greatest = std::max(greatest, entry.count);
  return greatest;
}

// The guard avoids a division by zero when every count is 0. With a greatest count of 20, a count
// of 5 gives a quarter of the full length: 100 of 400.
double scaled(int64_t count, int64_t greatest, double full) {
  if (greatest <= 0 || count <= 0) return 0;
  return static_cast<double>(count) / static_cast<double>(greatest) * full;
}

// <svg ...><title>..</title><desc>..</desc>, the description naming the first
// entries with their figures.
void openSvg(std::string& out, const Chart& chart, double height, std::string_view kind) {
  out.append("<svg class=\"chart ").append(kind).append("\" id=\"");
  // The id is appended without escaping, here and in the ids derived from it, so it must be plain
  // text that can stand in an attribute.
  out.append(chart.id).append("\" role=\"img\" viewBox=\"0 0 ");
  appendNumber(out, kWidth);
  out.push_back(' ');
  appendNumber(out, height);
  out.append("\" aria-labelledby=\"").append(chart.id).append("-title ");
  out.append(chart.id).append("-desc\" xmlns=\"http://www.w3.org/2000/svg\">");
  out.append("<title id=\"").append(chart.id).append("-title\">");
  appendHtmlText(out, chart.title);
  out.append("</title><desc id=\"").append(chart.id).append("-desc\">");
  if (chart.entries.empty()) {
    appendHtmlText(out, chart.emptyText);
  } else {
    const size_t described = std::min(chart.entries.size(), kDescribedEntries);
    for (size_t i = 0; i < described; ++i) {
      if (i > 0) out.append("; ");
      appendHtmlText(out, chart.entries[i].label);
      out.append(": ");
      appendValueText(out, chart.entries[i], chart.total);
    }
    // Adds the entries drawn but not described to those never passed in: 25 entries with 5 left
    // out give 25 - 20 + 5 = 10.
    const size_t more = chart.entries.size() - described + chart.more;
    if (more > 0) {
      out.append("; and ");
      appendInt(out, static_cast<int64_t>(more));
      out.append(" more");
    }
    out.push_back('.');
  }
  out.append("</desc>");
}

void appendEmptyText(std::string& out, const Chart& chart, double y) {
  out.append("<text class=\"empty\" x=\"8\" y=\"");
  appendNumber(out, y);
  out.append("\">");
  appendHtmlText(out, chart.emptyText);
  out.append("</text>");
}

}  // namespace

void appendBarChart(std::string& out, const Chart& chart) {
  // At least one row is reserved so that an empty chart has room for its text: 22 + 8 = 30 units
  // high, with the text at 20. Three entries and a "more" line make four rows, 96 units.
  const size_t rows = std::max<size_t>(chart.entries.size() + (chart.more > 0 ? 1 : 0), 1);
  openSvg(out, chart, static_cast<double>(rows) * kRowHeight + 8, "bars");
  if (chart.entries.empty()) appendEmptyText(out, chart, 20);
  const int64_t greatest = greatestCount(chart);
  double y = 4;
  for (const ChartEntry& entry : chart.entries) {
    const double width = scaled(entry.count, greatest, kBarMax);
    // The text baseline sits 3 units above the bar's lower edge: 4 + 14 - 3 = 15 in the first row.
    const double textY = y + kBarHeight - 3;
    out.append("<g class=\"entry\"><title>");
    appendHtmlText(out, entry.label);
    out.append("</title><text class=\"label\" x=\"");
    appendNumber(out, kLabelRight);
    out.append("\" y=\"");
    appendNumber(out, textY);
    out.append("\">");
    appendHtmlText(out, drawnLabel(entry.label));
    out.append("</text><rect class=\"bar\" x=\"");
    appendNumber(out, kBarLeft);
    out.append("\" y=\"");
    appendNumber(out, y);
    out.append("\" width=\"");
    appendNumber(out, width);
    out.append("\" height=\"");
    appendNumber(out, kBarHeight);
    out.append("\"></rect><text class=\"value\" x=\"");
    appendNumber(out, kBarLeft + width + 6);
    out.append("\" y=\"");
    appendNumber(out, textY);
    out.append("\">");
    appendValueText(out, entry, chart.total);
    out.append("</text></g>");
    y += kRowHeight;
  }
  if (chart.more > 0) {
    const double textY = y + kBarHeight - 3;
    out.append("<g class=\"more\"><text class=\"label\" x=\"");
    appendNumber(out, kLabelRight);
    out.append("\" y=\"");
    appendNumber(out, textY);
    out.append("\">");
    appendInt(out, static_cast<int64_t>(chart.more));
    out.append(" more</text><text class=\"value\" x=\"");
    appendNumber(out, kBarLeft);
    out.append("\" y=\"");
    appendNumber(out, textY);
    out.append("\">");
    // The temporary entry needs no label, since appendValueText reads only the count. This sum
    // takes no part in greatestCount, so a large remainder does not shorten the bars above.
    appendValueText(out, {std::string(), chart.moreCount}, chart.total);
    out.append("</text></g>");
  }
  out.append("</svg>");
}

void appendColumnChart(std::string& out, const Chart& chart, std::string_view axisFrom,
                       std::string_view axisTo) {
  const double height = kColumnTop + kColumnHeight + 24;
  openSvg(out, chart, height, "columns");
  const double baseline = kColumnTop + kColumnHeight;
  out.append("<line class=\"axis\" x1=\"");
  appendNumber(out, kColumnLeft);
  out.append("\" y1=\"");
  appendNumber(out, baseline);
  out.append("\" x2=\"");
  appendNumber(out, kColumnRight);
  out.append("\" y2=\"");
  appendNumber(out, baseline);
  out.append("\"></line>");
  // Returning here, with the axis line already drawn, also keeps the slot width below from being
  // divided by zero entries.
  if (chart.entries.empty()) {
    appendEmptyText(out, chart, kColumnTop + kColumnHeight / 2);
    out.append("</svg>");
    return;
  }
  const int64_t greatest = greatestCount(chart);
  out.append("<text class=\"value\" x=\"");
  appendNumber(out, kColumnLeft);
  out.append("\" y=\"14\">");
  out.append("Highest: ");
  appendInt(out, greatest);
  out.append(" devices</text>");

  // The columns share the 704 units between the two edges: 32 entries get 22 units each, drawn 21
  // wide with the gap.
  const double slot = (kColumnRight - kColumnLeft) / static_cast<double>(chart.entries.size());
  // Narrow columns give up the gap, which would take a quarter or more of their width; this starts
  // at 176 entries, where a slot is exactly 4.
  const double gap = slot > 4 ? 1 : 0;
  double x = kColumnLeft;
  for (const ChartEntry& entry : chart.entries) {
    const double columnHeight = scaled(entry.count, greatest, kColumnHeight);
    out.append("<g class=\"entry\"><title>");
    appendHtmlText(out, entry.label);
    out.append(": ");
    appendInt(out, entry.count);
    out.append(" devices</title><rect class=\"bar\" x=\"");
    appendNumber(out, x);
    out.append("\" y=\"");
    // SVG's y grows downwards, so a column is placed by its top edge: one 40 units high starts at
    // 144 and ends on the baseline at 184.
    appendNumber(out, baseline - columnHeight);
    out.append("\" width=\"");
    appendNumber(out, slot - gap);
    out.append("\" height=\"");
    appendNumber(out, columnHeight);
    out.append("\"></rect></g>");
    x += slot;
  }
  out.append("<text class=\"axis-label\" x=\"");
  appendNumber(out, kColumnLeft);
  out.append("\" y=\"");
  // Puts the axis texts at 202, within the 24 units that the chart's height of 208 leaves below
  // the baseline.
  appendNumber(out, baseline + 18);
  out.append("\">");
  appendHtmlText(out, axisFrom);
  out.append("</text><text class=\"axis-label end\" x=\"");
  appendNumber(out, kColumnRight);
  out.append("\" y=\"");
  appendNumber(out, baseline + 18);
  out.append("\">");
  appendHtmlText(out, axisTo);
  out.append("</text></svg>");
}

}  // namespace scan_report
