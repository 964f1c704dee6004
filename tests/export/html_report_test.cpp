// The HTML page as bytes: device texts never become markup, and the same run
// gives the same page. (The policy's hashes are checked against the page by an
// independent hasher in tests/export/assets/page_policy_test.js.)
#include "export/html_report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/loader.h"
#include "report/changes.h"

namespace scan_report {
namespace {

std::string pageOf(const std::string& database) {
  auto loaded = NewReportGenerator(database);
  EXPECT_TRUE(loaded.ok()) << database;
  const DeviceMap devices = deduplicateDevices(loaded.value());
  const ReportFigures figures = computeReportFigures(devices);
  std::string page;
  OutputSink sink = OutputSink::toString(&page);
  EXPECT_FALSE(writeHtmlReport({loaded.value(), devices, figures}, sink));
  return page;
}

// The text between `open` and `close`, which must occur once.
std::string between(const std::string& page, const std::string& open, const std::string& close) {
  const size_t from = page.find(open);
  EXPECT_NE(from, std::string::npos) << open;
  EXPECT_EQ(page.find(open, from + 1), std::string::npos) << open << " occurs twice";
  const size_t start = from + open.size();
  return page.substr(start, page.find(close, start) - start);
}

TEST(HtmlReport, PolicyAllowsNothingElseAndTextsStayText) {
  const std::string page = pageOf(SCAN_REPORT_SOURCE_DIR "/tests/export/testdata/hostile_db.json");
  const std::string policy =
      between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  // Device texts full of markup stay text.
  for (const char* markup :
       {"<img", "<svg onload", "<script>window", "</noscript><img", "<!--", "onerror=\"", "<b>"}) {
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  }
}

TEST(HtmlReport, SameRunSamePage) {
  const std::string database = SCAN_REPORT_SOURCE_DIR "/examples/scanner_devices.json";
  EXPECT_EQ(pageOf(database), pageOf(database));
}

ReportGenerator loadDevices(const std::string& devicesJson) {
  Result<ReportGenerator> loaded = parseDatabaseText("{\"devices\": {" + devicesJson + "}}");
  EXPECT_TRUE(loaded.ok()) << devicesJson;
  return std::move(loaded.value());
}

// One new, one gone, one changed (its model a hostile text) and one unchanged
// device: the block shows the four counts, lists each group, and the hostile
// text stays text. Without a comparison the page has no block.
TEST(HtmlReport, ChangesBlockCountsAndEscapes) {
  const ReportGenerator before = loadDevices(R"(
      "a": {"primary_ip": "10.0.0.1", "sys_name": "sw1", "vendor": "Acme", "model": "M1"},
      "b": {"primary_ip": "10.0.0.2", "sys_name": "gone-host"},
      "c": {"primary_ip": "10.0.0.3", "sys_name": "same"})");
  const ReportGenerator after = loadDevices(R"(
      "a": {"primary_ip": "10.0.0.1", "sys_name": "sw1", "vendor": "Acme",
            "model": "\"><img src=x onerror=alert(1)>"},
      "c": {"primary_ip": "10.0.0.3", "sys_name": "same"},
      "d": {"primary_ip": "10.0.0.4", "sys_name": "new-host"})");
  const DeviceMap beforeMap = deduplicateDevices(before);
  const DeviceMap afterMap = deduplicateDevices(after);
  const ReportFigures figures = computeReportFigures(afterMap);
  const DeviceChanges changes = compareDevices(beforeMap, afterMap);
  std::string page;
  OutputSink sink = OutputSink::toString(&page);
  const ExportComparison comparison{"scans/old<db>.json", changes};
  EXPECT_FALSE(writeHtmlReport({after, afterMap, figures, "", &comparison}, sink));

  const std::string block = between(page, "<section id=\"changes\">", "</section>");
  EXPECT_NE(block.find("<h2>Changes since <bdi>old&lt;db&gt;.json</bdi></h2>"), std::string::npos);
  for (const auto& [id, count] :
       {std::pair{"changes-new", "1"}, std::pair{"changes-gone", "1"},
        std::pair{"changes-changed", "1"}, std::pair{"changes-unchanged", "1"}}) {
    EXPECT_EQ(between(block, std::string("id=\"") + id + "\"><div class=\"figure\">", "<"), count)
        << id;
  }
  // The devices themselves come after the device table.
  const std::string devices = between(page, "<section id=\"changed-devices\">", "</section>");
  EXPECT_GT(page.find("<section id=\"changed-devices\">"), page.find("<section id=\"devices\">"));
  EXPECT_NE(between(devices, "id=\"changes-new-devices\"", "</table>").find("new-host"),
            std::string::npos);
  EXPECT_NE(between(devices, "id=\"changes-gone-devices\"", "</table>").find("gone-host"),
            std::string::npos);
  // Each value isolated, so that an override in one cannot reorder the line.
  EXPECT_NE(devices.find("<code>model</code>: &quot;<bdi>M1</bdi>&quot; → &quot;<bdi>&quot;&gt;&lt;"
                         "img src=x onerror=alert(1)&gt;</bdi>&quot;"),
            std::string::npos);
  EXPECT_EQ(devices.find("<img"), std::string::npos);
  EXPECT_EQ(block.find("<img"), std::string::npos);

  std::string plain;
  OutputSink plainSink = OutputSink::toString(&plain);
  EXPECT_FALSE(writeHtmlReport({after, afterMap, figures}, plainSink));
  EXPECT_EQ(plain.find("id=\"changes\""), std::string::npos);
  EXPECT_EQ(plain.find("id=\"changed-devices\""), std::string::npos);
}

}  // namespace
}  // namespace scan_report
