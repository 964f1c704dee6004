#include "report/report.h"

#include "report/report_sections.h"
#include "report/report_stats.h"
#include "report/scan_performance.h"

namespace scan_report {

void GenerateReport(const ReportGenerator& generator, const DeviceMap& devices, Writer& out) {
  // Every figure before the analysis comes from this one counting pass.
  const ReportStats stats = GenerateStats(devices);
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
  generateScanPerformanceReport(devices, out);
}

}  // namespace scan_report
