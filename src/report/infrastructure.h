// The three blocks that close the network analysis: the devices by kind of
// equipment, the scanning recommendations, and the scan-time estimates.
//
// Each block is a computation that returns its figures (for the console and
// for the exports alike) and a printer of those figures. The printers print
// through `out`, one write per line, with no empty lines of their own. They
// are meant to be called with at least one device (`totalDevices` >= 1,
// `avgDensity` finite and above 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/ranking.h"
#include "util/writer.h"

namespace scan_report {

struct InfrastructureBreakdown {
  int64_t infrastructureDevices = 0;
  int64_t endUserDevices = 0;
  int64_t managementDevices = 0;
};

// Sums the counts of device types into the three kinds of equipment, as
// analyzeInfrastructureTypes describes.
InfrastructureBreakdown countInfrastructureTypes(const ViewCounts& typeCounts);

// The three lines of a breakdown, shares of `totalDevices`.
void printInfrastructureBreakdown(const InfrastructureBreakdown& breakdown, int64_t totalDevices,
                                  Writer& out);

// Sums the counts of device types into network infrastructure (router,
// switch, firewall, wireless, access_point), end-user equipment (workstation,
// laptop, server, printer) and management systems (ups, pdu, kvm, monitor);
// names match whole and exactly, other types count nowhere. Prints the three
// sums with their shares of `totalDevices`.
void analyzeInfrastructureTypes(const ViewCounts& typeCounts, int64_t totalDevices, Writer& out);

// The recommended settings; the texts are static.
struct ScanRecommendations {
  std::string_view concurrency;  // "25-50", "50-70", "70-100" or "100+"
  std::string_view timeout;      // "4-5 seconds", ...
  std::string_view rationale;
  std::string_view snmpStrategy;  // "Enable full fingerprinting (high SNMP adoption)", ...
  double snmpPercentage = 0;      // the share that chose the strategy
};

// The settings generateOptimizationRecommendations prints.
ScanRecommendations recommendScanSettings(double avgDensity, int64_t snmpDevices,
                                          int64_t totalDevices);
void printRecommendations(const ScanRecommendations& recommendations, Writer& out);

// Concurrency, timeout and rationale by density (tiers above 50, above 20,
// above 5, else), then the SNMP strategy by the share of SNMP-enabled devices
// (above 60, above 30, else). Every bound is strict and applies to the
// unrounded value.
void generateOptimizationRecommendations(double avgDensity, int64_t snmpDevices,
                                         int64_t totalDevices, Writer& out);

// Scan times at 16.9 addresses per second for /24, /22, /20, /19 and /18, each
// with the devices expected at `avgDensity` devices per /24.
void estimateScanningPerformance(double avgDensity, Writer& out);

// The scan rate every estimate assumes: 16.9 addresses per second, in tenths
// for exact arithmetic, and as the report and the page word it.
inline constexpr int64_t kScanRateTenthsPerSecond = 169;
inline constexpr std::string_view kScanRateText = "16.9 IPs/sec";

// Appends a scan time as the report words it: below a minute as whole
// seconds, below an hour as minutes, else as hours (one decimal each):
// "42 seconds", "2.5 minutes", "1.3 hours".
void appendScanTime(std::string& out, double seconds);

// One row of the estimates: a network size, its usable addresses, the time a
// scan of them takes at 16.9 addresses per second, and the devices expected
// there (hosts * avgDensity / 254, truncated toward zero).
struct ScanEstimate {
  std::string_view network;  // "/24", "/22", "/20", "/19", "/18"
  int64_t hosts = 0;
  double seconds = 0;
  int64_t expectedDevices = 0;
};

std::array<ScanEstimate, 5> estimateScans(double avgDensity);
void printEstimates(const std::array<ScanEstimate, 5>& estimates, Writer& out);

// One line of the estimates: `seconds` below a minute prints as whole
// seconds, below an hour as minutes, else as hours (one decimal each). The
// expected devices are hosts * avgDensity / 254, truncated toward zero.
std::string estimateLine(std::string_view network, int64_t hosts, double seconds,
                         double avgDensity);

}  // namespace scan_report
