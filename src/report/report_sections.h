// The console report: every block from the title box to the closing network
// analysis, printed through `out` one write per line, each block closed by its
// empty line.
//
// GenerateReport takes the run's deduplicated map (built once per run and
// shared by every consumer), counts in one walk (report_stats.h), prints the
// overview, summary, breakdowns, confidence ranges, most-scanned devices and,
// when the database holds one, its configuration (the blocks below), then the
// network analysis (scan_performance.h). It reads the loaded records and
// never changes them; it cannot fail. The same database always prints the
// same bytes.
//
// The figures can also be computed apart (computeReportFigures) and handed to
// the report and to the exports, so a run that prints and exports them counts
// only once.
//
// In the blocks, percentages are shares of stats.TotalDevices (the
// deduplicated devices); with no devices they print as "0.0%". Ranked lists
// print in the order of ranking.h. Names are padded to their column by code
// points and never cut.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "dedup/deduplicate.h"
#include "model/device.h"
#include "model/report_generator.h"
#include "report/report_stats.h"
#include "report/scan_performance.h"
#include "util/writer.h"

namespace scan_report {

// Every figure of the report: the statistics and the network analysis (nullopt
// without devices). Owns its texts.
struct ReportFigures {
  ReportStats stats;
  std::optional<NetworkAnalysis> analysis;
};

// Counts on up to `threads` threads (report_stats.h: countDevices); the
// figures are the same for every thread count.
ReportFigures computeReportFigures(const DeviceMap& devices, unsigned threads = 1);

void GenerateReport(const ReportGenerator& generator, const DeviceMap& devices, Writer& out);
// The same report from figures computed before for the run's map.
void GenerateReport(const ReportGenerator& generator, const ReportFigures& figures, Writer& out);

// The three lines of the title box and an empty line.
void printTitleBox(Writer& out);

// File (the last element of `path`, see util/path_base.h), last update, version.
void printDatabaseOverview(std::string_view path, const DeviceDatabase& database, Writer& out);

// Total devices, known and unknown vendors, SNMP-enabled devices.
void printDeviceSummary(const ReportStats& stats, Writer& out);

// The top 10 vendors, top 8 device types and top 10 subnets.
void printVendorBreakdown(const ReportStats& stats, Writer& out);
void printDeviceTypeBreakdown(const ReportStats& stats, Writer& out);
void printSubnetDistribution(const ReportStats& stats, Writer& out);

// Always three lines: High, Medium, Low, with 0 for a range without devices.
void printConfidenceDistribution(const ReportStats& stats, Writer& out);

// The first 10 rows of stats.TopDevicesByScans, hostnames shortened by
// shortenHostname.
void printMostScannedDevices(const ReportStats& stats, Writer& out);

// Nothing at all without a configuration; the backup count only when backups
// are enabled.
void printDatabaseConfiguration(const DeviceDatabase& database, Writer& out);

inline constexpr size_t kHostnameWidth = 25;

// `hostname` unchanged when it has at most 25 bytes; otherwise its longest
// prefix of at most 22 bytes that ends on a UTF-8 character boundary, followed
// by "...". Never splits a character.
std::string shortenHostname(std::string_view hostname);

}  // namespace scan_report
