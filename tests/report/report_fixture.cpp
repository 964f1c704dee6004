/*
 * Turns JSON into loaded databases, renders them as report text and compares that text with golden
 * files. Fixture files and in-memory JSON take separate parsing calls, but both fall back to an
 * empty database after recording a failure. One command line argument switches expectGolden from
 * comparing to writing.
 */
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/loader.h"
#include "report/report_sections.h"
#include "util/writer.h"

namespace scan_report::testing {

namespace {

const std::string kReportTestDir = std::string(SCAN_REPORT_SOURCE_DIR) + "/tests/report/";

// A function that returns a value cannot use the ASSERT macros, so a load error is recorded as a
// non-fatal failure and the test runs on with an empty database.
ReportGenerator unwrap(Result<ReportGenerator> loaded, std::string_view what) {
  if (!loaded.ok()) {
    ADD_FAILURE() << "cannot load " << what << ": " << loaded.error().message();
    return loadText("{}", "failed.json");
  }
  return std::move(loaded.value());
}

// Goldens are rewritten only when this test program was started with the
// argument --update-goldens, as scripts/update-goldens.sh starts it: never by
// anything a test run inherits, such as a variable left in a shell, which
// would turn every golden test into a pass.
bool updatingGoldens() {
  // Arguments in this file end in NUL bytes, hence the getline delimiter. If it cannot be opened,
  // the loop does not run and goldens are compared.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string argument;
  while (std::getline(in, argument, '\0')) {
    if (argument == "--update-goldens") return true;
  }
  return false;
}

}  // namespace

ReportGenerator loadFixture(std::string_view name) {
  const std::string path = kReportTestDir + "fixtures/" + std::string(name);
  return unwrap(NewReportGenerator(path), path);
}

ReportGenerator loadText(std::string_view json, std::string filename) {
  auto loaded = parseDatabaseText(json, filename);
  if (!loaded.ok()) {
    ADD_FAILURE() << "cannot parse " << filename << ": " << loaded.error().message();
    return std::move(parseDatabaseText("{}", filename).value());
  }
  return std::move(loaded.value());
}

std::string generatedDatabase(int64_t devices, int64_t subnets, int64_t snmpDevices) {
  std::string json = R"({"version": "1.0", "last_updated": "2024-01-01T00:00:00Z", "devices": {)";
  for (int64_t i = 0; i < devices; ++i) {
    const int64_t subnet = i % subnets;
    const int64_t host = i / subnets + 1;
    const std::string ip = "10." + std::to_string(subnet / 256) + "." +
                           std::to_string(subnet % 256) + "." + std::to_string(host);
    if (i > 0) json += ",";
    json += "\n\"d" + std::to_string(i) + "\": {\"primary_ip\": \"" + ip +
            R"(", "vendor": "Acme", "device_type": "router", "scan_count": 1, )" +
            R"("confidence_score": 90)";
    // The device object is still open here, so the optional SNMP member can be added before the
    // closing brace.
    if (i < snmpDevices) json += R"(, "snmp_data_by_ip": {")" + ip + R"(": {"up": true}})";
    json += "}";
  }
  json += "}}\n";
  return json;
}

std::string reportOf(const ReportGenerator& generator) {
  std::string text;
  Writer out = Writer::toString(&text);
  GenerateReport(generator, deduplicateDevices(generator), out);
  return text;
}

void expectGolden(const std::string& actual, std::string_view name) {
  const std::string path = kReportTestDir + "golden/" + std::string(name);
  if (updatingGoldens()) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // This returns from expectGolden only; the calling test continues.
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "report differs from " << path;
}

}  // namespace scan_report::testing
