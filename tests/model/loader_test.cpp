// NewReportGenerator: reading the file, and the two kinds of failure with their
// causes kept.
#include "model/loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace scan_report {
namespace {

// Gives each test its own temporary directory holding at most one file, db.json. TearDown deletes
// only that name, and rmdir refuses a directory that is not empty, so a test creating another file
// must delete it itself.
class LoaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/loader_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    unlink((dir_ + "/db.json").c_str());
    rmdir(dir_.c_str());
  }
  std::string write(const std::string& bytes) {
    const std::string path = dir_ + "/db.json";
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

TEST_F(LoaderFiles, LoadsTheWholeFile) {
  // Large enough to take several reads.
  std::string devices;
  for (int i = 0; i < 20000; ++i) {
    // Entry i has key "d" plus i and scan_count i, so checking the last one shows that order and
    // content held to the end.
    devices += (i ? ",\n" : "") + std::string("\"d") + std::to_string(i) +
               "\": {\"scan_count\": " + std::to_string(i) + "}";
  }
  const std::string path = write("{\"version\": \"7\", \"devices\": {" + devices + "}}");
  Result<ReportGenerator> result = NewReportGenerator(path);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(result.value().filename(), path);
  EXPECT_EQ(result.value().database().Version, "7");
  ASSERT_EQ(result.value().database().Devices.size(), 20000u);
  EXPECT_EQ(result.value().database().Devices[19999].device->ScanCount, 19999);
}

TEST_F(LoaderFiles, ReadFailuresGiveThePathAndThePlatformsReason) {
  const std::string file = write("{}");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir_, "is a directory"},
      {dir_ + "/missing.json", "no such file or directory"},
      {file + "/inner.json", "not a directory"},
  };
  for (const Case& c : cases) {
    Result<ReportGenerator> result = NewReportGenerator(c.path);
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error().message(), "error reading file " + c.path + ": " + c.reason);
    // Must be an ASSERT: the next line dereferences the cause.
    ASSERT_NE(result.error().cause(), nullptr);
    EXPECT_EQ(result.error().cause()->message(), c.reason);
  }
}

TEST_F(LoaderFiles, ParseFailuresKeepTheReaderReasonAsCause) {
  const std::string path = write("{\n  \"version\": 1\n}");
  Result<ReportGenerator> result = NewReportGenerator(path);
  ASSERT_FALSE(result.ok());
  // Columns count from 1: two spaces, nine characters of quoted name, the colon and a space put
  // the value at column 14.
  const std::string reason = "version: expected a string, found a number at line 2, column 14";
  EXPECT_EQ(result.error().message(), "error parsing JSON: " + reason);
  ASSERT_NE(result.error().cause(), nullptr);
  EXPECT_EQ(result.error().cause()->message(), reason);
}

}  // namespace
}  // namespace scan_report
