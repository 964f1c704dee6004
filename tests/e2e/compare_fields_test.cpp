// --compare on pairs of databases that differ in one thing: each compared
// field changed alone must be reported, in the console and in the JSON
// document, under its own name; and a device matched by its system name stays
// the same device when either side's name carries white space around it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "run_binary.h"

namespace scan_report::testing {
namespace {

using Members = std::map<std::string, std::string>;  // member name -> JSON value

// One device of the scanner's database with every compared field set, and
// `changed` members replacing (or, with an empty value, removing) its own.
std::string databaseWith(const Members& changed) {
  Members members = {
      {"primary_ip", R"("10.0.0.1")"},
      {"all_ips", R"(["10.0.0.1", "10.0.0.2"])"},
      {"mac_addresses", R"(["aa:00:00:00:00:01"])"},
      {"interfaces", R"({"eth0": {"name": "eth0"}, "eth1": {"name": "eth1"}})"},
      {"vendor", R"("Acme")"},
      {"device_type", R"("switch")"},
      {"model", R"("AX-24")"},
      {"serial_number", R"("SN-1")"},
      {"sys_name", R"("core-sw")"},
      {"sys_descr", R"("Acme switch")"},
      {"snmp_data_by_ip", R"({"10.0.0.1": {"sys_name": "core-sw"}})"},
      {"first_seen", R"("2024-01-08T09:12:44Z")"},
      {"last_seen", R"("2024-06-03T14:02:11Z")"},
      {"scan_count", "3"},
      {"confidence_score", "90"},
  };
  for (const auto& [name, value] : changed) {
    if (value.empty()) {
      members.erase(name);
    } else {
      members[name] = value;
    }
  }
  std::string json = R"({"version": "1.0", "devices": {"d1": {)";
  const char* separator = "";
  for (const auto& [name, value] : members) {
    json.append(separator).append("\"").append(name).append("\": ").append(value);
    separator = ", ";
  }
  return json + "}}}\n";
}

class CompareRun {
 public:
  CompareRun(const std::string& olderJson, const std::string& newerJson)
      : dir_(makeTempDir()), older_(dir_ + "/older.json"), newer_(dir_ + "/newer.json") {
    writeFile(older_, olderJson);
    writeFile(newer_, newerJson);
    console = runScanReport({"--compare", older_, newer_});
    json = runScanReport({"--compare", older_, "--json", "-", newer_});
  }
  ~CompareRun() {
    unlink(older_.c_str());
    unlink(newer_.c_str());
    rmdir(dir_.c_str());
  }
  CompareRun(const CompareRun&) = delete;
  CompareRun& operator=(const CompareRun&) = delete;

  // The console's changes block, from its heading to the empty line after it.
  std::string block() const {
    const size_t start = console.out.find("🔀 CHANGES SINCE older.json\n");
    if (start == std::string::npos) return "[no changes block] " + console.out;
    const size_t end = console.out.find("\n\n", start);
    return console.out.substr(start, end == std::string::npos ? end : end + 2 - start);
  }

  // The JSON document's "changes" member, from its key to the document's end.
  std::string jsonChanges() const {
    const size_t start = json.out.find("\"changes\": {");
    return start == std::string::npos ? "[no changes member] " + json.out : json.out.substr(start);
  }

  RunResult console, json;

 private:
  std::string dir_, older_, newer_;
};

TEST(CompareFields, EachComparedFieldChangedAloneIsReportedByItsName) {
  struct Case {
    Members changed;    // in the newer database
    std::string field;  // the name the JSON document gives it
    std::string line;   // the console's line for it
  };
  const Case cases[] = {
      {{{"primary_ip", R"("10.0.0.2")"}}, "primary_ip", R"(primary_ip: "10.0.0.1" → "10.0.0.2")"},
      {{{"all_ips", R"(["10.0.0.1", "10.0.0.3"])"}},
       "all_ips",
       "all_ips: added 10.0.0.3; removed 10.0.0.2"},
      {{{"vendor", R"("Acme Networks")"}}, "vendor", R"(vendor: "Acme" → "Acme Networks")"},
      {{{"device_type", R"("router")"}}, "device_type", R"(device_type: "switch" → "router")"},
      {{{"model", R"("AX-48")"}}, "model", R"(model: "AX-24" → "AX-48")"},
      {{{"serial_number", R"("SN-2")"}}, "serial_number", R"(serial_number: "SN-1" → "SN-2")"},
      // Matched by its MAC address once the name differs.
      {{{"sys_name", R"("edge-sw")"}}, "system_name", R"(system_name: "core-sw" → "edge-sw")"},
      {{{"sys_descr", R"("Acme switch rev 2")"}},
       "system_description",
       R"(system_description: "Acme switch" → "Acme switch rev 2")"},
      {{{"mac_addresses", R"(["aa:00:00:00:00:02"])"}},
       "mac_addresses",
       "mac_addresses: added aa:00:00:00:00:02; removed aa:00:00:00:00:01"},
      {{{"interfaces", R"({"eth0": {"name": "eth0"}})"}},
       "interface_count",
       "interface_count: 2 → 1"},
      {{{"snmp_data_by_ip", R"({"10.0.0.1": {}})"}}, "snmp_enabled", "snmp_enabled: true → false"},
  };
  const std::string older = databaseWith({});
  for (const Case& c : cases) {
    CompareRun run(older, databaseWith(c.changed));
    ASSERT_EQ(run.console.status, 0) << run.console.err;
    ASSERT_EQ(run.json.status, 0) << run.json.err;
    const std::string block = run.block();
    EXPECT_NE(block.find("   New: 0, Gone: 0, Changed: 1, Unchanged: 0\n"), std::string::npos)
        << c.field << "\n"
        << block;
    EXPECT_NE(block.find(" " + c.line + "\n"), std::string::npos) << c.field << "\n" << block;
    const std::string changes = run.jsonChanges();
    EXPECT_NE(changes.find("\"fields\":[\"" + c.field + "\"]}"), std::string::npos)
        << c.field << "\n"
        << changes;
    EXPECT_NE(changes.find("\"unchanged\": 0"), std::string::npos) << changes;
  }
  // The fields not compared change nothing.
  CompareRun same(older, databaseWith({{"scan_count", "4"},
                                       {"confidence_score", "50"},
                                       {"first_seen", R"("2024-02-01T00:00:00Z")"}}));
  EXPECT_NE(same.block().find("   New: 0, Gone: 0, Changed: 0, Unchanged: 1\n"), std::string::npos)
      << same.block();
}

// A device that moved to another address and another network card is still
// found by its name, with white space around the name on either side: one
// changed device, never one new and one gone.
TEST(CompareFields, NameMatchIgnoresWhiteSpaceOnEitherSide) {
  const Members moved = {{"primary_ip", R"("10.9.9.9")"},
                         {"all_ips", R"(["10.9.9.9"])"},
                         {"mac_addresses", R"(["bb:00:00:00:00:09"])"}};
  const struct {
    std::string olderName, newerName;
  } cases[] = {
      {R"("core-sw")", R"("  core-sw\t")"},
      {R"(" core-sw\n")", R"("core-sw")"},
      {R"("core-sw ")", R"(" core-sw")"},
  };
  for (const auto& c : cases) {
    Members newer = moved;
    newer["sys_name"] = c.newerName;
    CompareRun run(databaseWith({{"sys_name", c.olderName}}), databaseWith(newer));
    ASSERT_EQ(run.console.status, 0) << run.console.err;
    EXPECT_NE(run.block().find("   New: 0, Gone: 0, Changed: 1, Unchanged: 0\n"), std::string::npos)
        << c.olderName << " / " << c.newerName << "\n"
        << run.block();
    const std::string changes = run.jsonChanges();
    EXPECT_NE(changes.find("\"new\": [],"), std::string::npos) << changes;
    EXPECT_NE(changes.find("\"gone\": [],"), std::string::npos) << changes;
  }
}

}  // namespace
}  // namespace scan_report::testing
