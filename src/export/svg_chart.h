// The report page's charts, drawn as inline SVG: horizontal bars for ranked
// counts (vendors, device types, subnets, confidence ranges, kinds of
// equipment) and columns for counts over time (the discovery timeline).
//
// Each chart is one <svg role="img"> element with a <title> and a <desc>
// (its text alternative: the figures of up to kDescribedEntries entries in
// words), sized by its viewBox so that it scales with the page. Colours come
// from the page's style sheet through class names, never from the chart.
// Every label is escaped by appendHtmlText; a label longer than
// kLabelCodePoints code points is shortened for drawing (never inside a
// character) and shown whole in the entry's <title>.
//
// Horizontal bars: one <g class="entry"> per entry in the given order, holding
// <title> (the whole label), <text class="label">, <rect class="bar"> whose
// width is count / greatest count of the largest bar width, and
// <text class="value"> reading "<count> (<share>%)" with the share as the
// console report prints it. Columns: one <g class="entry"> per column, holding
// <title> ("<label>: <count> devices"), and <rect class="bar"> scaled to the
// greatest count. A chart without entries draws its `emptyText` instead.
// A ranked chart cut to its first entries (Chart::more > 0) ends with one
// <g class="more"> line, "<more> more" with the figures of the entries left
// out, and no bar; its description ends "; and <more> more".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scan_report {

struct ChartEntry {
  std::string label;
  int64_t count = 0;
};

struct Chart {
  std::string_view id;     // unique on the page; names the <svg> element
  std::string_view title;  // a fixed text of the report
  std::string_view emptyText;
  std::vector<ChartEntry> entries;  // in drawing order
  int64_t total = 0;                // the base of the percentages
  size_t more = 0;                  // entries left out after `entries`
  int64_t moreCount = 0;            // their counts, added up
};

inline constexpr size_t kLabelCodePoints = 28;
inline constexpr size_t kDescribedEntries = 20;

void appendBarChart(std::string& out, const Chart& chart);

// `axisFrom` and `axisTo` are the texts under the first and the last column.
void appendColumnChart(std::string& out, const Chart& chart, std::string_view axisFrom,
                       std::string_view axisTo);

}  // namespace scan_report
