// The three blocks that close the network analysis: the devices by kind of
// equipment, the scanning recommendations, and the scan-time estimates.
//
// Each prints its lines through `out`, one write per line, with no empty lines
// of its own. They are meant to be called with at least one device
// (`totalDevices` >= 1, `avgDensity` finite and above 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/ranking.h"
#include "util/writer.h"

namespace scan_report {

// Sums the counts of device types into network infrastructure (router,
// switch, firewall, wireless, access_point), end-user equipment (workstation,
// laptop, server, printer) and management systems (ups, pdu, kvm, monitor);
// names match whole and exactly, other types count nowhere. Prints the three
// sums with their shares of `totalDevices`.
void analyzeInfrastructureTypes(const ViewCounts& typeCounts, int64_t totalDevices, Writer& out);

// Concurrency, timeout and rationale by density (tiers above 50, above 20,
// above 5, else), then the SNMP strategy by the share of SNMP-enabled devices
// (above 60, above 30, else). Every bound is strict and applies to the
// unrounded value.
void generateOptimizationRecommendations(double avgDensity, int64_t snmpDevices,
                                         int64_t totalDevices, Writer& out);

// Scan times at 16.9 addresses per second for /24, /22, /20, /19 and /18, each
// with the devices expected at `avgDensity` devices per /24.
void estimateScanningPerformance(double avgDensity, Writer& out);

// One line of the estimates: `seconds` below a minute prints as whole
// seconds, below an hour as minutes, else as hours (one decimal each). The
// expected devices are hosts * avgDensity / 254, truncated toward zero.
std::string estimateLine(std::string_view network, int64_t hosts, double seconds,
                         double avgDensity);

}  // namespace scan_report
