// The HTML page as bytes: its policy admits exactly the page's own script and
// style, device texts never become markup, and the same run gives the same page.
#include "export/html_report.h"

#include <gtest/gtest.h>

#include <string>

#include "model/loader.h"
#include "util/sha256.h"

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

TEST(HtmlReport, PolicyAdmitsOnlyThePagesOwnScriptAndStyle) {
  const std::string page = pageOf(SCAN_REPORT_SOURCE_DIR "/tests/export/testdata/hostile_db.json");
  const std::string policy =
      between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  const std::string script = between(page, "<script>", "</script>");
  const std::string style = between(page, "<style>", "</style>");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(policy.find("script-src 'sha256-" + base64Encode(sha256(script)) + "'"),
            std::string::npos);
  EXPECT_NE(policy.find("style-src 'sha256-" + base64Encode(sha256(style)) + "'"),
            std::string::npos);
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

}  // namespace
}  // namespace scan_report
