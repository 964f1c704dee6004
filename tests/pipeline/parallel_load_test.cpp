// Loading, counting the figures and building the CSV rows on several threads
// give the one-thread run byte for byte: the report, the CSV and the JSON
// document, and every error message with its line and column. Checked on
// every JSON fixture of the tests, every fuzz seed and 1,000 generated
// databases of assorted shapes (repeated device keys, null and
// empty devices, a second devices object, keys that only match under letter
// case, strings full of braces, commas and escapes, broken files), at 1, 2 and
// 7 threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "file_contents.h"
#include "model/parallel_loader.h"
#include "run_pipeline.h"
#include "same_run.h"

namespace scan_report::testing {
namespace {

// Whether the parallel loader took the input itself, without falling back.
bool loadsInParallel(std::string_view bytes, unsigned threads) {
  const PositionalRead read = [bytes](uint64_t offset, char* into, size_t size) -> size_t {
    return offset >= bytes.size() ? 0 : bytes.copy(into, size, static_cast<size_t>(offset));
  };
  return parseInParallel(read, bytes.size(), threads, "x.json").has_value();
}

TEST(ParallelLoad, EveryFixtureAndFuzzSeedGivesTheOneThreadRun) {
  const std::filesystem::path tests = std::filesystem::path(SCAN_REPORT_SOURCE_DIR) / "tests";
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tests)) {
    const std::filesystem::path& path = entry.path();
    const bool seed = path.parent_path().filename() == "corpus";
    if (!entry.is_regular_file() || (!seed && path.extension() != ".json")) continue;
    ++files;
    SCOPED_TRACE(path.string());
    const std::string bytes = contents(path);
    const PipelineRun one = runPipeline(bytes);
    for (const unsigned threads : {2u, 7u}) expectSameRun(one, runPipeline(bytes, 0, threads));
  }
  EXPECT_GT(files, 20u);
}

// A cut guessed from the layout can fall where lines are indented like the
// devices' own, here in a top-level object after them. The piece before it
// then parses as devices and that object's first members: it must not be
// taken for devices alone, or the rest would read as devices of the next piece.
TEST(ParallelLoad, AGuessPastTheDevicesIsCutAgainByTheScan) {
  const auto members = [](char name) {
    std::string out;
    for (int i = 0; i < 100; ++i) {
      out += i == 0 ? "    " : ",\n    ";
      out += std::string("\"") + name + std::to_string(i) + "\": {\"primary_ip\": \"10." +
             std::to_string(name) + ".0." + std::to_string(i) + "\"}";
    }
    return out;
  };
  const std::string db = "{\n  \"devices\": {\n" + members('d') + "\n  },\n  \"extra\": {\n" +
                         members('x') + "\n  }\n}\n";
  const PipelineRun one = runPipeline(db);
  EXPECT_EQ(one.uniqueDevices, 100u);
  for (const unsigned threads : {2u, 4u, 7u}) expectSameRun(one, runPipeline(db, 0, threads));
  EXPECT_TRUE(loadsInParallel(db, 4));
}

// A database of assorted shape from `seed`, sometimes broken; `cuttable`
// tells whether its devices object, when well-formed, can be cut: two members
// or more, and no other key that fills it before it or empties it after.
std::string generatedDatabase(uint32_t seed, bool& cuttable) {
  std::mt19937 rng(seed);
  const auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  const bool pretty = chance(50);
  const std::string nl = pretty ? "\n" : "";
  const std::string in = pretty ? "    " : "";
  // Texts that a careless cut would take for structure.
  static const char* const kTricky[] = {
      "plain",           "},\\\"k\\\":{",  "a\\\\",       "\\\\\\\"",           "[{,}]",
      "\\u00e9t\\u00e9", "\\ud83d\\ude00", "caf\xc3\xa9", "\\\"devices\\\": {", ""};
  const auto text = [&] { return std::string("\"") + kTricky[rng() % std::size(kTricky)] + "\""; };
  const auto device = [&](int index) {
    if (chance(5)) return std::string("null");
    if (chance(5)) return std::string("{}");
    std::string d = "{" + nl;
    d += in + in + "\"primary_ip\": \"10.0." + std::to_string(rng() % 3) + "." +
         std::to_string(rng() % 20) + "\"," + nl;
    d += in + in + "\"sys_name\": \"host-" + std::to_string(rng() % 8) + "\"," + nl;
    d += in + in + "\"vendor\": " + text() + "," + nl;
    d += in + in + (chance(10) ? "\"Device_Type\": " : "\"device_type\": ") + text() + "," + nl;
    d += in + in + "\"last_seen\": \"2024-0" + std::to_string(1 + rng() % 9) + "-1" +
         std::to_string(rng() % 10) + "T10:00:00Z\"," + nl;
    d += in + in + "\"scan_count\": " + std::to_string(rng() % 50) + "," + nl;
    d += in + in + "\"interfaces\": {\"eth0\": {\"name\": " + text() + "}, \"eth1\": null}," + nl;
    d += in + in + "\"snmp_data_by_ip\": {\"10.0.0." + std::to_string(index % 9) +
         "\": {\"a\": [1, 2.5, {\"b\": " + text() + "}], \"c\": true}}," + nl;
    d += in + in + "\"all_ips\": [" + text() + ", null]," + nl;
    d += in + in + "\"confidence_score\": " + std::to_string(rng() % 101) + nl + in + "}";
    return d;
  };
  const int count = static_cast<int>(rng() % 30);
  std::string devices = "{" + nl;
  for (int i = 0; i < count; ++i) {
    // Now and then a key that came before: first position, later value.
    const int key = chance(10) && i > 0 ? static_cast<int>(rng() % i) : i;
    devices += in + "\"dev-" + std::to_string(key) + "\": " + device(i);
    devices += (i + 1 < count ? "," : "") + nl;
  }
  devices += "}";

  std::string db = "{" + nl + in + "\"version\": \"1.0\"," + nl;
  if (chance(20)) db += in + "\"sessions\": [{\"id\": " + text() + "}, null]," + nl;
  const bool caseVariantBefore = chance(5);
  if (caseVariantBefore) db += in + "\"Devices\": {\"early\": {\"sys_name\": \"e\"}}," + nl;
  const bool escapedBefore = chance(3);
  if (escapedBefore) db += in + "\"dev\\u0069ces\": {\"esc\": null}," + nl;
  db += in + "\"devices\": " + devices;
  const bool nullAfter = chance(5);
  if (chance(8)) db += "," + nl + in + "\"devices\": {\"dev-0\": {\"sys_name\": \"late\"}}";
  if (nullAfter) db += "," + nl + in + "\"devices\": null";
  if (chance(20)) db += "," + nl + in + "\"config\": {\"max_devices\": 5, \"auto_cleanup\": true}";
  db += nl + "}" + nl;

  // Broken files: the error must be the one-thread error, line and column.
  const auto insertAt = [&db](size_t at, std::string_view text) {
    db = db.substr(0, at) + std::string(text) + db.substr(at);
  };
  switch (rng() % 20) {
    case 0:
      db.resize(rng() % (db.size() - 2));  // the closing brace goes
      break;
    case 1:
      if (const size_t at = db.find("\"scan_count\": ", db.size() / 2); at != std::string::npos) {
        insertAt(at + 14, "\"");
      }
      break;
    case 2:
      if (const size_t at = db.rfind("},"); at != std::string::npos) insertAt(at + 2, " ,");
      break;
    case 3:
      insertAt(db.find("\"devices\": {") + 12, " ,");
      break;
    default:
      break;
  }
  cuttable = count >= 2 && !caseVariantBefore && !escapedBefore && !nullAfter;
  return db;
}

TEST(ParallelLoad, GeneratedDatabasesGiveTheOneThreadRun) {
  int expected = 0;
  int engaged = 0;
  for (uint32_t seed = 0; seed < 1000; ++seed) {
    SCOPED_TRACE(seed);
    bool cuttable = false;
    const std::string db = generatedDatabase(seed, cuttable);
    const PipelineRun one = runPipeline(db);
    for (const unsigned threads : {1u, 2u, 7u}) expectSameRun(one, runPipeline(db, 0, threads));
    const bool parallel = loadsInParallel(db, 2);
    if (one.loadError || !cuttable) {
      // What the loader cannot vouch for it leaves to the one-thread reader.
      EXPECT_FALSE(parallel) << db;
    } else {
      ++expected;
      engaged += parallel ? 1 : 0;
    }
  }
  // The cuts fall where the devices object spans the file's middle: nearly
  // always in these files.
  EXPECT_GT(expected, 300);
  EXPECT_GT(engaged, expected * 9 / 10);
}

}  // namespace
}  // namespace scan_report::testing
