/*
 * Runs the console report in two stages: computeReportFigures derives all figures from the map,
 * then the second GenerateReport prints the blocks in their fixed order. The filename and
 * configuration come from the generator instead, so both arguments must describe the same
 * database.
 */
#include "report/report.h"

#include "report/report_sections.h"
#include "report/report_stats.h"
#include "report/scan_performance.h"

namespace scan_report {

ReportFigures computeReportFigures(const DeviceMap& devices) {
  return {GenerateStats(devices), analyzeNetwork(devices)};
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
  // The analysis is passed on as an optional, leaving the case without devices to the printer.
  printNetworkAnalysis(figures.analysis, out);
}

}  // namespace scan_report
