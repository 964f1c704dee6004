// Helpers of the report tests: loading fixture databases, building databases
// of a given shape, capturing the report, and comparing it with golden files.
//
// Golden files live in tests/report/golden/. Only scripts/update-goldens.sh
// rewrites them, by starting the tests with the argument --update-goldens
// (review the change by hand, then commit); nothing in the environment does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/report_generator.h"

namespace scan_report::testing {

// Loads tests/report/fixtures/<name> by its path, so the report shows <name>.
ReportGenerator loadFixture(std::string_view name);

// Parses `json` as a database loaded from `filename`.
ReportGenerator loadText(std::string_view json, std::string filename);

// A database of `devices` unnamed devices spread round-robin over `subnets`
// /24 subnets, all vendor "Acme", type "router", scan count 1 and confidence
// 90; the first `snmpDevices` of them answer SNMP.
std::string generatedDatabase(int64_t devices, int64_t subnets, int64_t snmpDevices);

// The whole report for `generator`.
std::string reportOf(const ReportGenerator& generator);

// Fails the test unless `actual` equals tests/report/golden/<name> byte for
// byte (or rewrites the file in update mode).
void expectGolden(const std::string& actual, std::string_view name);

}  // namespace scan_report::testing
