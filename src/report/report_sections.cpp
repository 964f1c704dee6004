/*
 * Turns the deduplicated devices into the console report. One walk fills a DeviceCounts, from
 * which both the statistics and the network analysis are derived, and GenerateReport hands these
 * figures to the block functions in the order they appear on screen. The blocks keep no state
 * between calls, so their order decides only the layout. Ranked lists and confidence ranges share
 * one line format, while the most-scanned rows are assembled column by column.
 */
#include "report/report_sections.h"

#include <array>
#include <string>

#include "report/ranking.h"
#include "report/report_lines.h"
#include "util/format.h"
#include "util/path_base.h"
#include "util/timestamp.h"
#include "util/utf8.h"

namespace scan_report {

namespace {

// "   <name padded to width>: <count in 3 columns> devices (<share>)".
void printCountLine(std::string_view name, size_t nameWidth, int64_t count, int64_t total,
                    Writer& out) {
  // The line is built completely before it is printed, which keeps it a single write. With width
  // 15, count 7 and total 21, the name "unknown" gets 8 spaces after it, the count becomes "  7"
  // and the share "33.3%".
  std::string line("   ");
  appendPadded(line, name, nameWidth, /*leftAlign=*/true);
  line.append(": ");
  appendIntPadded(line, count, 3);
  line.append(" devices (");
  appendPercent(line, count, total);
  line.append(")\n");
  out.print(line);
}

// `heading` brings its own line feed. Shares are taken of `total`, not of the entries listed, so a
// list cut at `limit` can add up to less than 100%.
void printRanked(std::string_view heading, const TextCounts& counts, size_t limit, size_t nameWidth,
                 int64_t total, Writer& out) {
  out.print(heading);
  for (const NameCount& entry : topByCount(counts, limit)) {
    printCountLine(entry.name, nameWidth, entry.count, total, out);
  }
  out.print("\n");
}

}  // namespace

std::string shortenHostname(std::string_view hostname) {
  // 22 bytes of the name plus the three dots fill the 25 bytes exactly.
  constexpr size_t kKept = kHostnameWidth - 3;
  // The limit counts bytes, not characters: 13 characters of three bytes each make 39 bytes and
  // are shortened.
  if (hostname.size() <= kHostnameWidth) return std::string(hostname);
  // hostname[cut] is the first byte left out, and it exists because the name is longer than 25
  // bytes. While it is a continuation byte, the cut lies inside a character and moves back. With
  // three-byte characters, byte 22 continues the one starting at byte 21, so the cut becomes 21
  // and 7 whole characters stay.
  size_t cut = kKept;
  while (cut > 0 && utf8::isContinuation(static_cast<unsigned char>(hostname[cut]))) --cut;
  std::string shortened(hostname.substr(0, cut));
  shortened.append("...");
  return shortened;
}

ReportFigures computeReportFigures(const DeviceMap& devices, unsigned threads) {
  // The counts hold views into `devices`, so the map must stay alive and unchanged until both
  // results are made. The results own their texts and may outlive it.
  const DeviceCounts counts = countDevices(devices, threads);
  return {GenerateStats(counts), analyzeNetwork(counts)};
}

void GenerateReport(const ReportGenerator& generator, const DeviceMap& devices, Writer& out) {
  GenerateReport(generator, computeReportFigures(devices), out);
}

void GenerateReport(const ReportGenerator& generator, const ReportFigures& figures, Writer& out) {
  const ReportStats& stats = figures.stats;
  const DeviceDatabase& database = generator.database();
  printTitleBox(out);
  printDatabaseOverview(generator.filename(), database, out);
  printDeviceSummary(stats, out);
  printVendorBreakdown(stats, out);
  printDeviceTypeBreakdown(stats, out);
  printSubnetDistribution(stats, out);
  printConfidenceDistribution(stats, out);
  printMostScannedDevices(stats, out);
  printDatabaseConfiguration(database, out);
  // The analysis may be nullopt here; printNetworkAnalysis then still prints its heading and a
  // line saying there is no data.
  printNetworkAnalysis(figures.analysis, out);
}

void printTitleBox(Writer& out) {
  out.print("╔══════════════════════════════════════════════════════════════╗\n");
  out.print("║                    NETWORK SCANNER REPORT                   ║\n");
  out.print("╚══════════════════════════════════════════════════════════════╝\n");
  out.print("\n");
}

void printDatabaseOverview(std::string_view path, const DeviceDatabase& database, Writer& out) {
  out.print("📊 DATABASE OVERVIEW\n");
  printLabelled("   File: ", pathBase(path), out);
  printLabelled("   Last Updated: ", formatTimestamp(database.LastUpdated), out);
  printLabelled("   Database Version: ", database.Version, out);
  out.print("\n");
}

void printDeviceSummary(const ReportStats& stats, Writer& out) {
  out.print("🔍 DEVICE SUMMARY\n");
  printLabelledInt("   Total Devices: ", stats.TotalDevices, out);
  // The unit is empty because the label already says what is counted: 3 known vendors among 4
  // devices print as "3 (75.0%)".
  printShareLine("   Known Vendors: ", stats.KnownVendors, "", stats.TotalDevices, out);
  printShareLine("   Unknown Devices: ", stats.UnknownDevices, "", stats.TotalDevices, out);
  printShareLine("   SNMP Enabled: ", stats.SNMPEnabledDevices, "", stats.TotalDevices, out);
  out.print("\n");
}

void printVendorBreakdown(const ReportStats& stats, Writer& out) {
  printRanked("🏢 VENDOR BREAKDOWN\n", stats.DevicesByVendor, 10, 15, stats.TotalDevices, out);
}

void printDeviceTypeBreakdown(const ReportStats& stats, Writer& out) {
  printRanked("🔧 DEVICE TYPE BREAKDOWN\n", stats.DevicesByType, 8, 20, stats.TotalDevices, out);
}

void printSubnetDistribution(const ReportStats& stats, Writer& out) {
  printRanked("🌐 SUBNET DISTRIBUTION (Top 10)\n", stats.DevicesBySubnet, 10, 18, stats.TotalDevices,
              out);
}

void printConfidenceDistribution(const ReportStats& stats, Writer& out) {
  out.print("📈 CONFIDENCE DISTRIBUTION\n");
  // Walks the fixed table of ranges rather than the map, because GenerateStats stores no entry for
  // a range without devices. This gives the lines their fixed order and lets countInRange supply
  // the zeros.
  for (const ConfidenceRange& range : kConfidenceRanges) {
    printCountLine(range.label, 15, countInRange(stats, range), stats.TotalDevices, out);
  }
  out.print("\n");
}

void printMostScannedDevices(const ReportStats& stats, Writer& out) {
  // The statistics keep up to 20 rows, so the list needs this limit of its own, besides the check
  // for fewer rows.
  constexpr size_t kShown = 10;
  out.print("🔄 MOST FREQUENTLY SCANNED DEVICES (Top 10)\n");
  std::string line;
  for (size_t i = 0; i < stats.TopDevicesByScans.size() && i < kShown; ++i) {
    const DeviceScanCount& row = stats.TopDevicesByScans[i];
    // assign drops the previous row's text, so one string serves all rows.
    line.assign("   ");
    appendIntPadded(line, static_cast<int64_t>(i + 1), 2);
    line.append(". ");
    appendPadded(line, row.IP, 15, /*leftAlign=*/true);
    line.push_back(' ');
    // Shortening has to come before padding, since padding only widens a text and would let a long
    // name shift the columns after it.
    appendPadded(line, shortenHostname(row.Hostname()), kHostnameWidth, /*leftAlign=*/true);
    line.push_back(' ');
    appendPadded(line, row.Vendor, 10, /*leftAlign=*/true);
    line.append(" (");
    appendInt(line, row.ScanCount);
    line.append(" scans)\n");
    out.print(line);
  }
  out.print("\n");
}

void printDatabaseConfiguration(const DeviceDatabase& database, Writer& out) {
  if (!database.Config) return;
  const DatabaseConfig& config = *database.Config;
  out.print("⚙️  DATABASE CONFIGURATION\n");
  printLabelledInt("   Max Devices: ", config.MaxDevices, out);
  printLabelledInt("   Max Sessions: ", config.MaxSessions, out);
  printLabelledBool("   Auto Cleanup: ", config.AutoCleanup, out);
  printLabelledBool("   Backups Enabled: ", config.BackupEnabled, out);
  if (config.BackupEnabled) printLabelledInt("   Backup Count: ", config.BackupCount, out);
  out.print("\n");
}

}  // namespace scan_report
