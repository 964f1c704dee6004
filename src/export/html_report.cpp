/*
 * Builds the HTML page as text in one shared buffer and hands that buffer to an output sink
 * whenever it has grown large enough. writeHtmlReport drives everything: it calls the section
 * functions in page order, and each appends markup to the string owned by PageWriter. Functions
 * whose output is bounded take just that string, while those that write long lists take the
 * PageWriter, so that they can pass text on between rows and report a refused write as false. Once
 * a write is refused no further section is built, and the sink's own error becomes the result.
 * Fixed markup, ids and headings are appended as they stand; names and values from the database go
 * through the escaping functions.
 */
#include "export/html_report.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "dedup/map_walk.h"
#include "export/device_csv.h"
#include "export/discovery_timeline.h"
#include "export/export_file.h"
#include "export/html_assets.h"
#include "export/html_attention.h"
#include "export/html_text.h"
#include "export/svg_chart.h"
#include "model/device_columns.h"
#include "model/device_rules.h"
#include "report/compared_fields.h"
#include "report/infrastructure.h"
#include "report/ranking.h"
#include "report/report_lines.h"
#include "report/report_stats.h"
#include "report/scan_performance.h"
#include "util/format.h"
#include "util/path_base.h"
#include "util/timestamp.h"

namespace scan_report {
namespace {

// Bytes collect in the page text and go to the sink in pieces of about this
// size, so the page is never held whole.
constexpr size_t kPieceSize = 1 << 16;

// How the page script sorts a column: the name of its kind, as data-kind.
std::string_view kindName(ColumnKind kind) {
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // added without a case here.
  switch (kind) {
    case ColumnKind::kAddress:
      return "address";
    case ColumnKind::kNumber:
      return "number";
    // Leaves the switch so that the return at the end serves both text columns and any value
    // outside the listed kinds.
    case ColumnKind::kText:
      break;
  }
  return "text";
}

// Owns the page buffer and decides when it is passed on. The sink is held by reference and must
// outlive the writer.
class PageWriter {
 public:
  // Reserves twice the piece size because the size is checked after text has been added. With
  // 65,000 bytes held nothing is passed on; a 600-byte row then makes 65,600, above the limit of
  // 65,536, and the whole buffer goes out.
  explicit PageWriter(OutputSink& sink) : sink_(sink) { text_.reserve(2 * kPieceSize); }

  // Callers keep this reference across passOnSome and passOnAll. That works because the string is
  // cleared in place and never replaced, but any position or view into its content is void after
  // either call.
  std::string& text() { return text_; }

  // Hands the collected text to the sink once there is enough of it.
  bool passOnSome() { return text_.size() < kPieceSize || passOnAll(); }
  // The buffer is emptied even when the sink refuses it, so that text cannot be sent again. A
  // caller that gets false has to stop, or the page would continue with a gap.
  bool passOnAll() {
    const bool ok = sink_.write(text_);
    text_.clear();
    return ok;
  }

 private:
  OutputSink& sink_;
  std::string text_;
};

// Both id and heading are written unescaped, so pass fixed text that is valid HTML. A heading that
// contains a database or file name has to be written out by hand, as appendChangesSummary does.
// Pair each call with closeSection, on early returns too.
void openSection(std::string& out, std::string_view id, std::string_view heading) {
  out.append("<section id=\"").append(id).append("\"><h2>").append(heading).append("</h2>\n");
}

void closeSection(std::string& out) { out.append("</section>\n"); }

// The term is written as it stands and must be fixed text; the value is escaped and isolated, so
// it may come from the database.
void appendFact(std::string& out, std::string_view term, std::string_view value) {
  out.append("<dt>").append(term).append("</dt><dd><bdi>");
  appendHtmlText(out, value);
  out.append("</bdi></dd>\n");
}

// One cell of a table row: its text, escaped, and whether it holds a number,
// which is aligned to the right.
struct Cell {
  // A view, not a copy. Strings made in the call, such as those from decimal(), live until the
  // full expression with appendRow ends, which is long enough; a Cell stored beyond that statement
  // would dangle.
  std::string_view text;
  bool number = false;
};

// Copies the cells into the page before it returns, so callers may reuse the buffers behind them
// for the next row.
void appendRow(std::string& out, std::initializer_list<Cell> cells) {
  out.append("<tr>");
  for (const Cell& cell : cells) {
    out.append(cell.number ? "<td class=\"number\">" : "<td>");
    appendHtmlText(out, cell.text);
    out.append("</td>");
  }
  out.append("</tr>\n");
}

// Returns an owned string for use inside an appendRow argument list, where several numbers must
// exist at the same time and one shared buffer would be overwritten.
std::string decimal(int64_t value) {
  std::string text;
  appendInt(text, value);
  return text;
}

void appendShare(std::string& out, int64_t count, int64_t total) {
  appendInt(out, count);
  out.append(" (");
  appendPercent(out, count, total);
  out.push_back(')');
}

// The total matters only when withShare is true. Callers that show a bare count can pass 0, since
// no percentage is then computed. Id and label are written unescaped.
void appendCard(std::string& out, std::string_view id, std::string_view label, int64_t count,
                int64_t total, bool withShare) {
  out.append("<div class=\"card\" id=\"").append(id).append("\"><div class=\"figure\">");
  if (withShare) {
    appendShare(out, count, total);
  } else {
    appendInt(out, count);
  }
  out.append("</div><div class=\"label\">").append(label).append("</div></div>\n");
}

// The policy has to stand before the style element, because a policy given in a meta element does
// not apply to content that precedes it. The charset comes first of all, as browsers look for it
// only near the start of the document.
void appendHead(std::string& out, const ReportGenerator& generator) {
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ");
  out.append(kReportScriptSource).append("; style-src ").append(kReportStyleSource);
  out.append(
      "; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<title>Network scanner report: ");
  // A title element holds text only, so a bdi tag would show up literally there; the file name is
  // isolated with Unicode marks instead.
  appendHtmlIsolated(out, pathBase(generator.filename()));
  // The style sheet goes between its tags with nothing added, not even a newline. A hash in the
  // policy covers the exact bytes between the tags, so one extra character would make the browser
  // reject the styles.
  out.append("</title>\n<style>").append(kReportStyle).append("</style>\n</head>\n<body>\n");
}

// The page's sections in order, for the table of contents; `changes` only
// with a comparison, `configuration` only when the database has one.
struct TocEntry {
  std::string_view id;
  std::string_view title;
};

// Each id listed here must equal the id its section is written with, or the link leads nowhere.
// The two flags must match the conditions under which writeHtmlReport writes those sections. The
// confidence charts and the list of changed devices have sections but no entry here.
void appendHeader(std::string& out, const ReportGenerator& generator, bool withAttention,
                  bool withChanges) {
  const DeviceDatabase& database = generator.database();
  out.append("<header><h1>Network scanner report</h1><p class=\"subtitle\"><bdi>");
  appendHtmlText(out, pathBase(generator.filename()));
  out.append("</bdi> &middot; last updated ");
  appendHtmlText(out, formatTimestamp(database.LastUpdated));
  out.append("</p>\n<nav class=\"toc\" aria-label=\"Sections\"><ol>");
  std::vector<TocEntry> entries;
  if (withAttention) entries.push_back({"attention", "Attention"});
  if (withChanges) entries.push_back({"changes", "Changes"});
  for (const TocEntry entry :
       {TocEntry{"summary", "Summary"}, TocEntry{"vendors", "Vendors"},
        TocEntry{"device-types", "Device types"}, TocEntry{"subnets", "Subnets"},
        TocEntry{"devices", "Devices"}, TocEntry{"analysis", "Network analysis"},
        TocEntry{"most-scanned", "Most scanned"}}) {
    entries.push_back(entry);
  }
  // The same test as in appendConfiguration, so the link exists exactly when the section does.
  if (database.Config) entries.push_back({"configuration", "Configuration"});
  entries.push_back({"overview", "Database"});
  for (const TocEntry& entry : entries) {
    out.append("<li><a href=\"#").append(entry.id).append("\">").append(entry.title);
    out.append("</a></li>");
  }
  out.append("</ol></nav></header>\n<main>\n");
}

void appendOverview(std::string& out, const ReportGenerator& generator) {
  const DeviceDatabase& database = generator.database();
  openSection(out, "overview", "Database overview");
  out.append("<dl class=\"facts\">\n");
  appendFact(out, "File", pathBase(generator.filename()));
  appendFact(out, "Last updated", formatTimestamp(database.LastUpdated));
  appendFact(out, "Database version", database.Version);
  out.append("</dl>\n");
  closeSection(out);
}

void appendSummary(std::string& out, const ReportStats& stats) {
  openSection(out, "summary", "Device summary");
  out.append("<div class=\"cards\">\n");
  // Shown without a share, which would only compare the total with itself.
  appendCard(out, "total-devices", "Total devices", stats.TotalDevices, stats.TotalDevices, false);
  appendCard(out, "known-vendors", "Known vendors", stats.KnownVendors, stats.TotalDevices, true);
  appendCard(out, "unknown-devices", "Unknown devices", stats.UnknownDevices, stats.TotalDevices,
             true);
  appendCard(out, "snmp-enabled", "SNMP enabled", stats.SNMPEnabledDevices, stats.TotalDevices,
             true);
  out.append("</div>\n");
  closeSection(out);
}

// A ranked chart draws this many entries; the rest are one "N more" line, and
// every entry is in the table under the chart.
constexpr size_t kChartEntries = 20;

// Hands the page text on in pieces while `rows` are appended one at a time.
template <typename Row>
bool appendRows(PageWriter& page, size_t rows, Row&& row) {
  // The check follows every row, so the buffer exceeds the piece size by no more than what was
  // added since the last check, however many rows there are. False means the sink refused a piece,
  // and the remaining rows are skipped. With zero rows nothing is written and the result is true.
  for (size_t i = 0; i < rows; ++i) {
    row(page.text(), i);
    if (!page.passOnSome()) return false;
  }
  return true;
}

// Writes one section with a chart of the leading entries and, only if some did not fit, a table of
// them all. The noun is made plural by adding an "s", so it must be one for which that is right,
// such as "device type". Heading, noun and ids are written unescaped.
bool appendRankedChart(PageWriter& page, std::string_view sectionId, std::string_view heading,
                       std::string_view chartId, std::string_view noun, const TextCounts& counts,
                       int64_t total) {
  std::string& out = page.text();
  // The limit is the number of counts, so nothing is cut off here; the split between chart and
  // table happens below.
  const std::vector<NameCount> ranked = topByCount(counts, counts.size());
  openSection(out, sectionId, heading);
  out.append("<p class=\"note\">");
  appendInt(out, static_cast<int64_t>(ranked.size()));
  out.append(" ").append(noun).append(ranked.size() == 1 ? "" : "s");
  out.append(", most devices first.</p>\n<figure>");
  Chart chart{chartId, heading, "No devices.", {}, total};
  for (const NameCount& entry : ranked) {
    // The first 20 entries become bars and the others are only counted and summed. With 23 vendors
    // the chart gets 20 entries, more becomes 3, and moreCount is the number of devices of those
    // last 3.
    if (chart.entries.size() < kChartEntries) {
      chart.entries.push_back({std::string(entry.name), entry.count});
    } else {
      ++chart.more;
      chart.moreCount += entry.count;
    }
  }
  appendBarChart(out, chart);
  out.append("</figure>\n");
  // True only from 21 entries on. With fewer, the chart already shows each of them and the table
  // would add nothing. This is also why the summary line can use the plural without a check.
  if (chart.more > 0) {
    out.append("<details><summary>All ");
    appendInt(out, static_cast<int64_t>(ranked.size()));
    out.append(" ").append(noun).append("s</summary><div class=\"table-wrap\"><table id=\"");
    out.append(chartId).append(
        "-all\" class=\"sortable\"><thead><tr><th data-kind=\"text\">Name</th>"
        "<th data-kind=\"number\" class=\"number\">Devices</th><th class=\"number\">Share</th>"
        "</tr></thead><tbody>\n");
    const bool ok = appendRows(page, ranked.size(), [&](std::string& text, size_t i) {
      // The row leaves out the closing tags of its cells and of itself. HTML allows that: the next
      // cell, the next row or the end of the table body closes them.
      text.append("<tr><td>");
      appendHtmlText(text, ranked[i].name);
      text.append("<td class=\"number\">");
      appendInt(text, ranked[i].count);
      text.append("<td class=\"number\">");
      appendPercent(text, ranked[i].count, total);
      text.append("\n");
    });
    // The open tags are left as they are, since after a refused write the rest of the page is
    // dropped.
    if (!ok) return false;
    out.append("</tbody></table></div></details>\n");
  }
  closeSection(out);
  return page.passOnSome();
}

void appendConfidence(std::string& out, const ReportStats& stats) {
  openSection(out, "confidence", "Confidence distribution");
  Chart chart{"chart-confidence", "Confidence distribution", "No devices.", {}, stats.TotalDevices};
  // Without devices the chart gets no entries at all, rather than a row of zero counts, and
  // carries the text "No devices." for that case.
  if (stats.TotalDevices > 0) {
    for (const ConfidenceRange& range : kConfidenceRanges) {
      chart.entries.push_back({std::string(range.label), countInRange(stats, range)});
    }
  }
  out.append("<figure>");
  appendBarChart(out, chart);
  out.append("</figure>\n");
  closeSection(out);
}

// The rank shown is simply the position in TopDevicesByScans, so that list must already be in its
// final order; nothing is sorted here.
void appendMostScanned(std::string& out, const ReportStats& stats) {
  constexpr size_t kShown = 10;
  openSection(out, "most-scanned", "Most frequently scanned devices");
  if (stats.TopDevicesByScans.empty()) {
    out.append("<p class=\"note\">No devices.</p>\n");
    closeSection(out);
    return;
  }
  out.append(
      "<div class=\"table-wrap\"><table><thead><tr><th class=\"number\">#</th><th>IP</th>"
      "<th>Hostname</th><th>Vendor</th><th class=\"number\">Scans</th></tr></thead><tbody>\n");
  for (size_t i = 0; i < stats.TopDevicesByScans.size() && i < kShown; ++i) {
    const DeviceScanCount& row = stats.TopDevicesByScans[i];
    appendRow(out, {{decimal(static_cast<int64_t>(i + 1)), true},
                    {row.IP},
                    {row.Hostname()},
                    {row.Vendor},
                    {decimal(row.ScanCount), true}});
  }
  out.append("</tbody></table></div>\n");
  closeSection(out);
}

void appendConfiguration(std::string& out, const DeviceDatabase& database) {
  if (!database.Config) return;
  const DatabaseConfig& config = *database.Config;
  std::string value;
  openSection(out, "configuration", "Database configuration");
  out.append("<dl class=\"facts\">\n");
  // Returns a view into the shared buffer, valid until the next call. Each result is used up by
  // its own appendFact before the following one; two calls within one statement would both show
  // the later number.
  auto number = [&value](int64_t n) -> std::string_view {
    value.clear();
    appendInt(value, n);
    return value;
  };
  appendFact(out, "Max devices", number(config.MaxDevices));
  appendFact(out, "Max sessions", number(config.MaxSessions));
  appendFact(out, "Auto cleanup", config.AutoCleanup ? "true" : "false");
  appendFact(out, "Backups enabled", config.BackupEnabled ? "true" : "false");
  // The count is listed only while backups are enabled.
  if (config.BackupEnabled) appendFact(out, "Backup count", number(config.BackupCount));
  out.append("</dl>\n");
  closeSection(out);
}

// Draws first-seen dates as columns, where each bucket covers the number of days that
// buildDiscoveryTimeline settled on. Devices without a readable date are in no bucket and are
// mentioned in the note instead.
void appendTimeline(std::string& out, const DeviceMap& devices,
                    const std::optional<PointInTime>& latestSeen) {
  const DiscoveryTimeline timeline = buildDiscoveryTimeline(devices, latestSeen);
  std::string heading = "Devices first seen per day";
  if (timeline.daysPerBucket == 7) {
    heading = "Devices first seen per week";
  } else if (timeline.daysPerBucket > 7) {
    // The bucket length is turned into weeks by whole division: 28 days per bucket reads "per 4
    // weeks".
    heading = "Devices first seen per " + std::to_string(timeline.daysPerBucket / 7) + " weeks";
  }
  out.append("<h3>Discovery timeline</h3>\n<p class=\"note\">").append(heading);
  if (timeline.undated > 0) {
    out.append("; ");
    appendInt(out, timeline.undated);
    out.append(timeline.undated == 1 ? " device has" : " devices have");
    out.append(" no readable first-seen time");
  }
  out.append(".</p>\n<figure>");
  // The total starts at 0 and is summed from the buckets below, so shares relate to the dated
  // devices only. With 50 devices of which 3 are undated, it ends at 47.
  Chart chart{"chart-timeline", heading, "No device has a readable first-seen time.", {}, 0};
  chart.entries.reserve(timeline.counts.size());
  for (size_t bucket = 0; bucket < timeline.counts.size(); ++bucket) {
    const BucketDays days = bucketDays(timeline, bucket);
    std::string label = dayText(days.first);
    // A bucket of one day is labelled with that date alone, a longer one with its first and last
    // day.
    if (timeline.daysPerBucket > 1) label.append(" to ").append(dayText(days.last));
    chart.entries.push_back({std::move(label), timeline.counts[bucket]});
    chart.total += timeline.counts[bucket];
  }
  const size_t buckets = timeline.counts.size();
  // The axis ends are looked up only when there is a bucket. With none, buckets - 1 would wrap
  // around to a huge index.
  const std::string from = buckets == 0 ? "" : dayText(bucketDays(timeline, 0).first);
  const std::string to = buckets == 0 ? "" : dayText(bucketDays(timeline, buckets - 1).last);
  appendColumnChart(out, chart, from, to);
  out.append("</figure>\n");
}

void appendShareFact(std::string& out, std::string_view term, int64_t count, int64_t total) {
  out.append("<dt>").append(term).append("</dt><dd>");
  appendShare(out, count, total);
  out.append("</dd>\n");
}

// Without an analysis the section is still opened and closed around a short note, because the
// table of contents links to it in every case.
void appendAnalysis(std::string& out, const std::optional<NetworkAnalysis>& found,
                    const DeviceMap& devices) {
  openSection(out, "analysis", "Scan performance and network analysis");
  if (!found) {
    out.append("<p class=\"note\">No device data available for analysis.</p>\n");
    closeSection(out);
    return;
  }
  const NetworkAnalysis& analysis = *found;
  // One buffer serves all the facts that follow. It has to be cleared or assigned before each new
  // value, or the text of the previous fact would stay in front.
  std::string value;
  out.append("<dl class=\"facts\">\n");
  // Without a period both facts are left out, and the timeline further down is given no latest
  // time either.
  if (analysis.discoveryPeriod) {
    value.clear();
    appendDateTimeMinutes(value, analysis.discoveryPeriod->earliestSeen);
    value.append(" to ");
    appendDateTimeMinutes(value, analysis.discoveryPeriod->latestSeen);
    appendFact(out, "Discovery period", value);
    appendFact(out, "Total discovery timespan", formatDuration(analysis.discoveryPeriod->nanos));
  }
  value.clear();
  appendInt(value, analysis.totalDevices);
  appendFact(out, "Total unique devices", value);
  value.clear();
  appendInt(value, analysis.totalSubnets);
  appendFact(out, "Active subnets", value);
  value.clear();
  appendFixed(value, analysis.avgDevicesPerSubnet, 1);
  value.append(" devices per /24 subnet");
  appendFact(out, "Network density", value);
  appendFact(out, "Network classification", analysis.density.networkType);
  appendFact(out, "Scanning characteristics", analysis.density.efficiencyDescription);
  value.assign(analysis.mostPopulated.subnet).append(" (");
  appendInt(value, analysis.mostPopulated.count);
  value.append(" devices)");
  appendFact(out, "Most populated", value);
  if (analysis.leastPopulated) {
    value.assign(analysis.leastPopulated->subnet).append(" (");
    appendInt(value, analysis.leastPopulated->count);
    value.append(" device").append(pluralize(analysis.leastPopulated->count)).append(")");
    appendFact(out, "Least populated", value);
  }
  // These two go through appendShareFact because they combine a count with its percentage; the
  // text is built from numbers, so it needs no escaping.
  appendShareFact(out, "SNMP enabled devices", analysis.snmpEnabledCount, analysis.totalDevices);
  appendShareFact(out, "Known vendor devices", analysis.knownVendorCount, analysis.totalDevices);
  out.append("</dl>\n");

  std::optional<PointInTime> latestSeen;
  if (analysis.discoveryPeriod) latestSeen = analysis.discoveryPeriod->latestSeen;
  appendTimeline(out, devices, latestSeen);

  out.append("<h3>Infrastructure breakdown</h3>\n<figure>");
  Chart infrastructure{"chart-infrastructure",
                       "Infrastructure breakdown",
                       "No devices.",
                       {{"Network Infrastructure", analysis.infrastructure.infrastructureDevices},
                        {"End User Equipment", analysis.infrastructure.endUserDevices},
                        {"Management Systems", analysis.infrastructure.managementDevices}},
                       analysis.totalDevices};
  appendBarChart(out, infrastructure);
  out.append("</figure>\n");

  const ScanRecommendations& recommendations = analysis.recommendations;
  out.append("<h3>Optimization recommendations</h3>\n<dl class=\"facts\">\n");
  appendFact(out, "Recommended concurrency", recommendations.concurrency);
  appendFact(out, "Recommended timeout", recommendations.timeout);
  appendFact(out, "Rationale", recommendations.rationale);
  appendFact(out, "SNMP strategy", recommendations.snmpStrategy);
  out.append("</dl>\n");

  out.append("<h3>Performance estimates</h3>\n<p class=\"note\">Based on your ");
  out.append(kScanRateText);
  out.append(
      " optimal rate.</p>\n<div class=\"table-wrap\"><table id=\"estimates\"><thead><tr>"
      "<th>Subnet</th>"
      "<th class=\"number\">Hosts</th><th class=\"number\">Scan time</th>"
      "<th class=\"number\">Devices expected</th></tr></thead><tbody>\n");
  std::string time;
  std::string expected;
  // The two strings are emptied at the start of each pass and viewed by the cells of that pass,
  // which appendRow has copied by the time the next one begins. An estimate of 12 devices is shown
  // as "~12".
  for (const ScanEstimate& estimate : analysis.estimates) {
    time.clear();
    appendScanTime(time, estimate.seconds);
    expected.clear();
    expected.push_back('~');
    appendInt(expected, estimate.expectedDevices);
    appendRow(
        out, {{estimate.network}, {decimal(estimate.hosts), true}, {time, true}, {expected, true}});
  }
  out.append("</tbody></table></div>\n");
  closeSection(out);
}

// Writes three cells but no row tags, so that the caller can add further cells; the table of
// changed devices uses this for its fourth column.
void appendChangedDeviceCells(std::string& out, const Device& device) {
  out.append("<td>");
  appendHtmlText(out, device.PrimaryIP);
  out.append("</td><td>");
  appendHtmlText(out, displayName(device));
  out.append("</td><td>");
  appendHtmlText(out, vendorOrUnknown(device).name);
  out.append("</td>");
}

// One changed field as the console words it, each device text isolated so
// that a bidirectional override in one value cannot reorder the rest.
void appendFieldChange(std::string& out, const ComparedField& field, const Device& before,
                       const Device& after) {
  // Anything but plain text is worded by fieldChangeText as one string and isolated as a whole.
  // Text fields are put together here instead, so that the old and the new value each get an
  // isolate of their own, with quotes and arrow outside both.
  if (field.shape != FieldShape::kText) {
    out.append("<bdi>");
    appendHtmlText(out, fieldChangeText(field, before, after));
    out.append("</bdi>");
    return;
  }
  out.append("&quot;<bdi>");
  appendHtmlText(out, field.read(before).text);
  out.append("</bdi>&quot; → &quot;<bdi>");
  appendHtmlText(out, field.read(after).text);
  out.append("</bdi>&quot;");
}

// The four counts, near the top of the page; the devices follow the device
// table (appendChangeDetails).
void appendChangesSummary(std::string& out, const DeviceChanges& changes,
                          std::string_view oldPath) {
  // Written out instead of calling openSection, because the heading contains a file name that must
  // be escaped and isolated.
  out.append("<section id=\"changes\"><h2>Changes since <bdi>");
  appendHtmlText(out, pathBase(oldPath));
  out.append("</bdi></h2>\n<div class=\"cards\">\n");
  appendCard(out, "changes-new", "New", static_cast<int64_t>(changes.added.size()), 0, false);
  appendCard(out, "changes-gone", "Gone", static_cast<int64_t>(changes.removed.size()), 0, false);
  appendCard(out, "changes-changed", "Changed", static_cast<int64_t>(changes.changed.size()), 0,
             false);
  appendCard(out, "changes-unchanged", "Unchanged", changes.unchanged, 0, false);
  out.append("</div>\n");
  // The link's target is written by appendChangeDetails, which applies the same test to the same
  // three lists. Change both together, or the link may point to a section that does not exist.
  if (!changes.added.empty() || !changes.removed.empty() || !changes.changed.empty()) {
    out.append(
        "<p class=\"note\"><a href=\"#changed-devices\">Every new, gone and changed "
        "device</a> follows the device table.</p>\n");
  }
  closeSection(out);
}

bool appendChangeGroup(PageWriter& page, std::string_view id, std::string_view heading,
                       const std::vector<const Device*>& devices) {
  // An empty group leaves out its heading and table. That is a success, not a refused write, hence
  // true.
  if (devices.empty()) return true;
  std::string& out = page.text();
  out.append("<h3>").append(heading).append("</h3>\n<div class=\"table-wrap\"><table id=\"");
  out.append(id).append(
      "\"><thead><tr><th>IP</th><th>System name</th><th>Vendor</th></tr></thead><tbody>\n");
  const bool ok = appendRows(page, devices.size(), [&](std::string& text, size_t i) {
    text.append("<tr>");
    appendChangedDeviceCells(text, *devices[i]);
    text.append("</tr>\n");
  });
  out.append("</tbody></table></div>\n");
  return ok;
}

// All devices of each group are listed: unlike a terminal, the page can hold
// them, and its reader can search it. Written a row at a time, so that a large
// comparison is never held whole.
bool appendChangeDetails(PageWriter& page, const DeviceChanges& changes) {
  std::string& out = page.text();
  if (changes.added.empty() && changes.removed.empty() && changes.changed.empty()) return true;
  openSection(out, "changed-devices", "New, gone and changed devices");
  if (!appendChangeGroup(page, "changes-new-devices", "New devices", changes.added) ||
      !appendChangeGroup(page, "changes-gone-devices", "Gone devices", changes.removed)) {
    // Stops at the first group that was refused; the other tables are not attempted.
    return false;
  }
  if (!changes.changed.empty()) {
    out.append(
        "<h3>Changed devices</h3>\n<div class=\"table-wrap\"><table id=\"changes-changed-devices\">"
        "<thead><tr><th>IP</th><th>System name</th><th>Vendor</th><th>Changes</th></tr></thead>"
        "<tbody>\n");
    const bool ok = appendRows(page, changes.changed.size(), [&](std::string& text, size_t i) {
      const ChangedDevice& pair = changes.changed[i];
      text.append("<tr>");
      // Address, name and vendor show the device as it is after the change. Earlier values appear
      // only in the list of changed fields.
      appendChangedDeviceCells(text, *pair.after);
      text.append("<td><ul class=\"field-changes\">");
      for (const ComparedField* field : pair.fields) {
        text.append("<li><code>").append(field->name()).append("</code>: ");
        appendFieldChange(text, *field, *pair.before, *pair.after);
        text.append("</li>");
      }
      text.append("</ul></td></tr>\n");
    });
    if (!ok) return false;
    out.append("</tbody></table></div>\n");
  }
  closeSection(out);
  return page.passOnSome();
}

// All_IPs and MAC_Addresses: lists joined with ";", which the page script
// breaks between their entries only.
bool isListColumn(const ColumnInfo& column) {
  return &column == &columnInfo(DeviceColumn::kAllIPs) ||
         &column == &columnInfo(DeviceColumn::kMACAddresses);
}

// Used twice for the device table: once for the empty table that the page script fills, with the
// attributes describing each column, and once for the noscript copy, which gets by without them.
// Both loop over the same columns, so the two heads agree.
void appendTableHead(std::string& out, bool forScript) {
  out.append("<thead><tr>");
  for (const ColumnInfo& column : kDeviceColumns) {
    out.append("<th");
    if (forScript) {
      out.append(" data-kind=\"").append(kindName(column.kind)).append("\"");
      if (isListColumn(column)) out.append(" data-list");
    }
    if (column.kind == ColumnKind::kNumber) out.append(" class=\"number\"");
    out.append(">").append(column.csvName).append("</th>");
  }
  out.append("</tr></thead>");
}

// Writes two tables: an empty one, hidden together with its controls until the script takes over,
// and one inside noscript that holds the rows. It returns with the second table, the noscript
// element, the wrapper and the section still open; writeHtmlReport closes them. The script finds
// elements by id, so ids here and in the script must change together.
bool appendDeviceTable(PageWriter& page, const DeviceMap& devices) {
  std::string& out = page.text();
  openSection(out, "devices", "Devices");
  out.append("<p class=\"note\">");
  appendInt(out, static_cast<int64_t>(devices.size()));
  out.append(devices.size() == 1 ? " merged device" : " merged devices");
  out.append(", with the columns of the CSV export.</p>\n");
  out.append(
      "<div class=\"controls\" id=\"table-controls\" hidden>"
      "<input id=\"table-filter\" type=\"search\" placeholder=\"Filter rows\" "
      "aria-label=\"Show only rows containing\" autocomplete=\"off\">"
      "<button type=\"button\" id=\"table-csv\">Download CSV</button>"
      "<span id=\"table-status\" role=\"status\"></span>"
      "<span class=\"pager\"><label>Rows per page <select id=\"page-size\">"
      "<option>50</option><option selected>100</option><option>500</option></select></label>"
      "<button type=\"button\" id=\"page-first\">First</button>"
      "<button type=\"button\" id=\"page-prev\">Previous</button>"
      "<label>Page <input id=\"page-number\" type=\"number\" min=\"1\" value=\"1\" "
      "inputmode=\"numeric\"></label> <span id=\"page-count\"></span>"
      "<button type=\"button\" id=\"page-next\">Next</button>"
      "<button type=\"button\" id=\"page-last\">Last</button></span></div>\n"
      "<div class=\"table-wrap devices-wrap\"><table id=\"device-table\" class=\"devices\" "
      "hidden>");
  appendTableHead(out, true);
  out.append("<tbody></tbody></table>\n");
  // With scripts the browser keeps this element's content as unparsed text,
  // which the page script reads the rows from; without them it is the table.
  out.append("<noscript id=\"device-data\"><table class=\"devices\">");
  appendTableHead(out, false);
  out.append("<tbody>");
  // Declared outside the callback so that one buffer serves all rows. The visitor appends each
  // value at once and keeps no view of it.
  std::string scratch;
  return walkDevices(devices.devices(), [&](const Device& device) {
    out.append("<tr>");
    visitDeviceFields(device, scratch, [&out](auto value) {
      out.append("<td>");
      // Chosen at compile time for each field type. Since the parameter is taken by value, its
      // type carries no const or reference and int64_t matches exactly; every other type must be
      // something appendHtmlText accepts.
      if constexpr (std::is_same_v<decltype(value), int64_t>) {
        appendInt(out, value);
      } else {
        appendHtmlText(out, value);
      }
    });
    // Checked after each device, so a refused write is noticed at the row where it happens.
    return page.passOnSome();
  });
}

}  // namespace

// Puts the sections in page order, with ok carrying the result: each later step runs only while it
// is true. The order here must agree with the table of contents written by appendHeader.
std::optional<Error> writeHtmlReport(const ExportRun& run, OutputSink& sink) {
  const ReportGenerator& generator = run.generator;
  const DeviceMap& devices = run.devices;
  const ReportStats& stats = run.figures.stats;
  PageWriter page(sink);
  std::string& out = page.text();
  // First what a reader looks for first: what needs attention and what
  // changed, the counts, the charts, then the devices; the details after.
  appendHead(out, generator);
  appendHeader(out, generator, run.attention != nullptr, run.comparison != nullptr);
  // What needs attention comes first, before any figure; then what changed.
  if (run.attention != nullptr) {
    // The changes are an optional extra for this section; without a comparison it receives a null
    // pointer.
    appendAttentionSection(out, *run.attention,
                           run.comparison != nullptr ? &run.comparison->changes : nullptr);
  }
  if (run.comparison) {
    appendChangesSummary(out, run.comparison->changes, run.comparison->oldPath);
  }
  appendSummary(out, stats);
  // The && stops at the first chart whose text the sink refuses, so the following ones are not
  // even built.
  bool ok = appendRankedChart(page, "vendors", "Vendor breakdown", "chart-vendors", "vendor",
                              stats.DevicesByVendor, stats.TotalDevices) &&
            appendRankedChart(page, "device-types", "Device type breakdown", "chart-device-types",
                              "device type", stats.DevicesByType, stats.TotalDevices) &&
            appendRankedChart(page, "subnets", "Subnet distribution", "chart-subnets", "subnet",
                              stats.DevicesBySubnet, stats.TotalDevices);
  if (ok) {
    appendConfidence(out, stats);
    // Passes on what the confidence section has added before the long table starts.
    ok = page.passOnSome() && appendDeviceTable(page, devices);
  }
  if (ok) {
    // Closes what appendDeviceTable left open, from the inside out: table body, table, noscript,
    // wrapper, then the section. Anything written before this line would land inside the noscript
    // element.
    out.append("</tbody></table></noscript></div>\n");
    closeSection(out);
    appendAnalysis(out, run.figures.analysis, devices);
    appendMostScanned(out, stats);
    appendConfiguration(out, generator.database());
    appendOverview(out, generator);
    // The sections above are bounded, so they collect in the buffer and are checked once here. The
    // details of the changes can be long and therefore check for themselves.
    ok = page.passOnSome() &&
         (!run.comparison || appendChangeDetails(page, run.comparison->changes));
  }
  if (ok) {
    out.append("</main>\n<footer>Written by scan-report.</footer>\n<script>");
    // The script stands at the end of the body so that the tables and controls it works on have
    // been parsed when it runs. As with the style sheet, nothing may be added between the tags, or
    // its hash no longer matches.
    out.append(kReportScript).append("</script>\n</body>\n</html>\n");
    // Sends whatever is left regardless of its size; passOnSome would keep back a last piece
    // shorter than 64 KiB.
    ok = page.passOnAll();
  }
  // Every false above is treated as a refusal by the sink, so sink.error() must hold a reason at
  // this point: it is dereferenced without a check.
  if (!ok) return Error::wrap("error writing HTML file: ", *sink.error());
  return std::nullopt;
}

}  // namespace scan_report
