// The closing section of the report: discovery period, subnet density and its
// class, the most and least populated subnets, the SNMP and known-vendor
// shares, then the blocks of infrastructure.h.
//
// generateScanPerformanceReport reads the run's deduplicated map, prints one
// write per line and ends the section with an empty line. Without devices it prints only the
// heading, one line saying so, and the empty line. Ties in the subnet ranking go to the byte-wise
// smaller key for the most populated subnet and to the greater key for the least populated one, so
// the output never depends on walk order.
#pragma once

#include <string_view>

#include "dedup/deduplicate.h"
#include "util/writer.h"

namespace scan_report {

void generateScanPerformanceReport(const DeviceMap& deviceMap, Writer& out);

struct DensityClass {
  std::string_view networkType;
  std::string_view efficiencyDescription;
};

// Class of a density (devices per /24 subnet): above 100 Very Dense, above 50
// Dense, above 20 Moderate, above 5 Sparse, else Very Sparse. Strict bounds on
// the unrounded value.
DensityClass classifyDensity(double avgDevicesPerSubnet);

}  // namespace scan_report
