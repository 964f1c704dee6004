// The closing section of the report: discovery period, subnet density and its
// class, the most and least populated subnets, the SNMP and known-vendor
// shares, then the blocks of infrastructure.h.
//
// analyzeNetwork computes every figure of the section from the run's one
// counting walk (report_stats.h: countDevices), for the console to print and
// the exports to write; printNetworkAnalysis prints them, one write per line,
// and ends the section with an empty line. Without devices it prints only the
// heading, one line saying so, and the empty line. Ties in the subnet ranking
// go to the byte-wise smaller key for the most populated subnet and to the
// greater key for the least populated one, so the output never depends on walk
// order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/infrastructure.h"
#include "report/report_stats.h"
#include "util/timestamp.h"
#include "util/writer.h"

namespace scan_report {

struct DensityClass {
  std::string_view networkType;
  std::string_view efficiencyDescription;
};

struct SubnetFigure {
  std::string subnet;  // the subnet key, "a.b.c.0/24" or "unknown"
  int64_t count = 0;
};

// The figures of the section for a map with at least one device. The texts
// are owned or static: nothing points into the map.
struct NetworkAnalysis {
  int64_t totalDevices = 0;
  // The earliest readable FirstSeen and the latest readable LastSeen, each in
  // the offset it was written with; nullopt unless both were found.
  struct DiscoveryPeriod {
    PointInTime earliestSeen;
    PointInTime latestSeen;
    int64_t nanos = 0;  // latest minus earliest, clamped; may be negative
  };
  std::optional<DiscoveryPeriod> discoveryPeriod;
  int64_t totalSubnets = 0;
  double avgDevicesPerSubnet = 0;
  DensityClass density;
  SubnetFigure mostPopulated;
  std::optional<SubnetFigure> leastPopulated;  // nullopt with a single subnet
  int64_t snmpEnabledCount = 0;
  int64_t knownVendorCount = 0;
  InfrastructureBreakdown infrastructure;
  ScanRecommendations recommendations;
  std::array<ScanEstimate, 5> estimates;
};

// nullopt for counts without devices (the section then only says there is no
// data).
std::optional<NetworkAnalysis> analyzeNetwork(const DeviceCounts& counts);

void printNetworkAnalysis(const std::optional<NetworkAnalysis>& analysis, Writer& out);

// Class of a density (devices per /24 subnet): above 100 Very Dense, above 50
// Dense, above 20 Moderate, above 5 Sparse, else Very Sparse. Strict bounds on
// the unrounded value.
DensityClass classifyDensity(double avgDevicesPerSubnet);

}  // namespace scan_report
