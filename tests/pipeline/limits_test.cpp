// The whole tool at the edges of what a database file can hold: huge texts,
// keys given a million times, a million devices, the extreme numbers and the
// deepest values, carried through the load, the merges, the report and the CSV.
// None may crash, overflow or take more than linear time. (The loader's own
// limits, such as the refusal of deeper nesting or of out-of-range numbers,
// are tested in tests/model.)
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "export/output_sink.h"
#include "model/json_cursor.h"
#include "run_pipeline.h"
#include "util/system_memory.h"

namespace scan_report::testing {
namespace {

// The optimised build runs these tests at full size: a hundred megabytes of
// text, a million keys or devices, where anything worse than linear time
// would not finish. Under AddressSanitizer, which checks every access and
// maps every large buffer afresh, that size cost 60 s of CPU (the text alone
// 48 s) and adds nothing it could see: there they run at sizes that still
// cross every threshold the code has for large input, so the sanitizers see
// every path. The text spans many times the reader's buffer, so it takes the
// path of a string longer than half the buffer and is decoded across many
// refills; it is copied into the arena as a block of whole huge pages; and the
// exports pass it on in many pieces, as they do a full buffer.
#ifdef SCAN_REPORT_ASAN
constexpr size_t kTextBytes = 16 * JsonCursor::kBufferSize;  // 4 MiB
#else
constexpr size_t kTextBytes = 100'000'000;
#endif
static_assert(kTextBytes >= 16 * JsonCursor::kBufferSize && kTextBytes >= 4 * kHugeBufferSize &&
              kTextBytes >= 16 * OutputSink::kBufferSize);
// The repeated keys and tiny devices: each document still spans several
// buffers (a piece takes at least 8 bytes), and the table of device keys grows
// from its short list of a few entries through a dozen doublings.
#ifdef SCAN_REPORT_ASAN
constexpr int kRepeats = 1 << 17;
#else
constexpr int kRepeats = 1'000'000;
#endif
static_assert(size_t{kRepeats} * 8 >= 4 * JsonCursor::kBufferSize);

// `count` pieces made by `piece`, joined with commas.
std::string joined(int count, const std::function<void(std::string&, int)>& piece) {
  std::string out;
  out.reserve(static_cast<size_t>(count) * 24);
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    piece(out, i);
  }
  return out;
}

// The whole run, failing the test when the bytes do not load.
PipelineRun runLoaded(std::string_view json) {
  PipelineRun run = runPipeline(json);
  EXPECT_FALSE(run.loadError.has_value()) << run.loadError->message();
  EXPECT_FALSE(run.csvError.has_value());
  return run;
}

bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(Limits, HundredMegabyteTextLoadsReportsAndExports) {
  // kTextBytes once decoded: an escaped quote, filler, an escaped accented
  // letter. As the vendor it is printed whole at its width in the report (its
  // characters counted) and quoted in the CSV.
  const size_t filler = kTextBytes - 3;
  std::string json = R"({"devices": {"d": {"primary_ip": "10.0.0.1", "scan_count": 1, "vendor": ")";
  json.append("\\\"").append(filler, 'x').append("\\u00e9\"}}}");
  const PipelineRun run = runLoaded(json);
  json.clear();
  EXPECT_EQ(run.uniqueDevices, 1u);
  std::string text = "\"" + std::string(filler, 'x') + "\xC3\xA9";
  EXPECT_TRUE(contains(run.report, "   " + text + ":   1 devices (100.0%)\n"));
  text.insert(0, "\"\"");
  text.append("\"");
  EXPECT_TRUE(contains(run.csv, "," + text + ","));
}

TEST(Limits, KeysGivenAMillionTimesKeepTheLastValue) {
  // Each document repeats one key kRepeats times in one object; the later
  // value wins each time. A second record of the same name makes every case
  // go through a merge as well.
  const std::string other = R"("o": {"primary_ip": "10.0.0.2", "sys_name": "s"})";
  struct Case {
    std::string name;
    std::string json;
    std::string inCsv;
  };
  const Case cases[] = {
      {"device field",
       R"({"devices": {"d": {"sys_name": "s", "primary_ip": "10.0.0.1", )" +
           joined(kRepeats, [](std::string& out,
                               int i) { out += R"("vendor": "v)" + std::to_string(i) + '"'; }) +
           "}, " + other + "}}",
       ",v" + std::to_string(kRepeats - 1) + ","},
      {"device key",
       R"({"devices": {)" +
           joined(kRepeats,
                  [](std::string& out, int i) {
                    out += R"("d": {"sys_name": "s", "scan_count": )" + std::to_string(i) + "}";
                  }) +
           ", " + other + "}}",
       "," + std::to_string(kRepeats - 1) + ","},
      {"member of an SNMP value",
       R"({"devices": {"d": {"sys_name": "s", "snmp_data_by_ip": {"ip": {)" +
           joined(kRepeats,
                  [](std::string& out, int i) { out += R"("k": )" + std::to_string(i); }) +
           "}}}, " + other + "}}",
       ",true,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PipelineRun run = runLoaded(c.json);
    EXPECT_EQ(run.loadedDevices, 2u);
    EXPECT_EQ(run.uniqueDevices, 1u);
    EXPECT_TRUE(contains(run.csv, c.inCsv)) << run.csv;
  }
}

TEST(Limits, AMillionTinyDevices) {
  // Empty records under distinct keys: all share the empty address, so each
  // replaces the one before and one device is left.
  std::string json = R"({"devices": {)";
  json += joined(kRepeats, [](std::string& out, int i) {
    out += '"';
    out += std::to_string(i);
    out += R"(": {})";
  });
  json += "}}";
  const PipelineRun run = runLoaded(json);
  EXPECT_EQ(run.loadedDevices, static_cast<size_t>(kRepeats));
  EXPECT_EQ(run.uniqueDevices, 1u);
  EXPECT_TRUE(contains(run.report, "   Total Devices: 1\n"));
  EXPECT_EQ(std::count(run.csv.begin(), run.csv.end(), '\n'), 2);
}

TEST(Limits, ExtremeNumbersPassThroughMergesReportAndExport) {
  // Every integer field at both ends of the 64-bit range and every double at
  // the ends of its range; scan counts that add up past the largest integer.
  const std::string json = R"({
    "total_devices": -9223372036854775808,
    "devices": {
      "a": {"primary_ip": "10.0.0.1", "sys_name": "s", "scan_count": 9223372036854775807,
            "confidence_score": -9223372036854775808, "identity_confidence": 9223372036854775807,
            "last_seen": "9999-12-31T23:59:59.999999999+23:59",
            "first_seen": "0001-01-01T00:00:00-23:59",
            "snmp_data_by_ip": {"ip": [1.7976931348623157e308, -4.9e-324, -0, 1e-400]}},
      "b": {"primary_ip": "10.0.0.2", "sys_name": "s", "scan_count": 9223372036854775807,
            "confidence_score": 9223372036854775807, "identity_confidence": -9223372036854775808,
            "last_seen": "0001-01-01T00:00:00Z",
            "snmp_data_by_ip": {"ip": [-1.7976931348623157e308, 123456789012345678901234567890]}},
      "c": {"primary_ip": "10.0.0.3", "scan_count": -9223372036854775808,
            "confidence_score": -9223372036854775808},
      "d": {"primary_ip": "10.0.0.4", "sys_name": "t", "scan_count": -9223372036854775808},
      "e": {"primary_ip": "10.0.0.5", "sys_name": "t", "scan_count": -1}
    },
    "sessions": [{"devices_found": 9223372036854775807, "new_devices": -9223372036854775808}],
    "statistics": {"total_devices": 9223372036854775807, "avg_confidence": -1.7976931348623157e308,
                   "vendor_breakdown": {"v": -9223372036854775808}},
    "config": {"max_sessions": 9223372036854775807, "max_devices": -9223372036854775808,
               "backup_enabled": true, "backup_count": -9223372036854775808,
               "cleanup_interval": 9223372036854775807}
  })";
  const PipelineRun run = runLoaded(json);
  EXPECT_EQ(run.uniqueDevices, 3u);
  // Merged scan counts stop at the ends of the range instead of wrapping.
  EXPECT_TRUE(contains(run.csv, ",9223372036854775807,9223372036854775807,")) << run.csv;
  EXPECT_TRUE(contains(run.csv, ",-9223372036854775808,-9223372036854775808,")) << run.csv;
  // The report ranks the saturated sums themselves, not wrapped ones.
  EXPECT_TRUE(contains(
      run.report,
      "🔄 MOST FREQUENTLY SCANNED DEVICES (Top 10)\n"
      "    1. 10.0.0.1        s                         unknown    (9223372036854775807 scans)\n"
      "    2. 10.0.0.3        10.0.0.3                  unknown    (-9223372036854775808 scans)\n"
      "    3. 10.0.0.4        t                         unknown    (-9223372036854775808 scans)\n"
      "\n"))
      << run.report;
}

// `levels` nested arrays or objects around a number.
std::string nested(int levels, bool objects) {
  std::string json;
  for (int i = 0; i < levels; ++i) json += objects ? R"({"a":)" : "[";
  json += "1";
  for (int i = 0; i < levels; ++i) json += objects ? "}" : "]";
  return json;
}

TEST(Limits, DeepestSnmpValuesAreMergedWithoutRecursion) {
  // The deepest value the loader accepts under a device (database, devices,
  // device and the address map take four levels), in two records of one name,
  // so the merge measures and compares both.
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    const std::string deep = nested(10000 - 4, objects);
    const PipelineRun run =
        runLoaded(R"({"devices": {"a": {"sys_name": "s", "snmp_data_by_ip": {"ip": )" + deep +
                  R"(}}, "b": {"sys_name": "s", "snmp_data_by_ip": {"ip": )" + deep +
                  R"(, "ip2": )" + deep + "}}}}");
    EXPECT_EQ(run.uniqueDevices, 1u);
    EXPECT_TRUE(contains(run.csv, objects ? ",true," : ",false,")) << run.csv;
  }
}

}  // namespace
}  // namespace scan_report::testing
