// End-to-end runs of the export: the CSV file byte for byte, the lines around
// it, every way the export can fail, and the database that must survive a CSV,
// JSON or HTML path pointing at it and stay untouched by every run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "export/output_sink.h"
#include "fixture_paths.h"
#include "generated_database.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

const std::string kHeader =
    "Primary_IP,All_IPs,Vendor,Device_Type,Model,Serial_Number,System_Name,System_Description,"
    "First_Seen,Last_Seen,Scan_Count,Confidence_Score,Detection_Method,SNMP_Enabled,"
    "MAC_Addresses,Interface_Count\n";

// A scratch folder that is emptied and removed when the test ends.
class ScratchDir {
 public:
  ScratchDir() : path_(makeTempDir()) {}
  ~ScratchDir() {
    for (const std::string& name : names_) unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
  }
  // The path of `name` inside the folder, to be removed at the end.
  std::string file(const std::string& name) {
    names_.push_back(name);
    return path_ + "/" + name;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> names_;
};

std::string exportLines(const std::string& csv, int unique, int total) {
  return "📁 Exporting devices to CSV: " + csv + "\n✅ Successfully exported " +
         std::to_string(unique) + " unique devices to " + csv + "\n   (Deduplicated from " +
         std::to_string(total) + " total device entries)\n";
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A failed export: the report and the progress line, no success lines, and
// one fatal line that begins with `message`.
void expectExportFailure(const RunResult& r, const std::string& csv, const std::string& message) {
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(endsWith(r.out, "📁 Exporting devices to CSV: " + csv + "\n")) << r.out;
  EXPECT_EQ(r.out.find("Successfully exported"), std::string::npos);
  ASSERT_TRUE(hasFatalStamp(r.err)) << r.err;
  EXPECT_EQ(r.err.substr(20, message.size()), message) << r.err;
  EXPECT_TRUE(endsWith(r.err, "\n"));
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(Export, WritesTheExpectedFileAndTheSuccessLines) {
  ScratchDir dir;
  const std::string csv = dir.file("out.csv");
  // An existing, longer file is emptied first.
  writeFile(csv, std::string(20000, 'z'));
  RunResult r = runScanReport({kFixture, csv});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The success count is the deduplicated one; the total is the stored figure.
  EXPECT_TRUE(endsWith(r.out, exportLines(csv, 5, 7))) << r.out;
  EXPECT_EQ(readFile(csv), readFile(kExpectedCsv));
}

TEST(Export, NewFileGetsReadWriteBitsLessTheUmask) {
  ScratchDir dir;
  const std::string csv = dir.file("new.csv");
  const mode_t mask = umask(0);
  umask(mask);
  RunResult r = runScanReport({kFixture, csv});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat(csv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Export, DatabaseWithoutDevicesGivesTheHeaderAlone) {
  ScratchDir dir;
  const std::string db = dir.file("db.json"), csv = dir.file("out.csv");
  for (const std::string& bytes : {std::string("{}"), std::string(R"({"total_devices": 4})")}) {
    writeFile(db, bytes);
    RunResult r = runScanReport({db, csv});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(endsWith(r.out, exportLines(csv, 0, bytes == "{}" ? 0 : 4))) << r.out;
    EXPECT_EQ(readFile(csv), kHeader);
  }
}

TEST(Export, SameDatabaseGivesTheSameBytesEveryRun) {
  ScratchDir dir;
  const std::string first = dir.file("first.csv"), second = dir.file("second.csv");
  RunResult a = runScanReport({kExample, first});
  RunResult b = runScanReport({kExample, second});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string bytes = readFile(first);
  EXPECT_EQ(bytes.compare(0, kHeader.size(), kHeader), 0);
  EXPECT_EQ(bytes, readFile(second));
}

// Enough devices for the CSV rows to be built in several chunks and the
// figures counted in several ranges: every thread count prints the same report
// and writes the same file, with and without the formula guard.
TEST(Export, EveryThreadCountWritesTheSameFileAndReport) {
  ScratchDir dir;
  const std::string db = dir.file("db.json");
  writeFile(db, generatedDatabase(9000));
  for (const bool safe : {false, true}) {
    std::string oneThreadCsv, oneThreadReport;
    for (const char* threads : {"1", "2", "7"}) {
      SCOPED_TRACE(std::string(threads) + (safe ? " threads, --safe-csv" : " threads"));
      // The same name every run, as the report prints it.
      const std::string csv = dir.path() + "/out.csv";
      std::vector<std::string> args = {"--threads", threads, db, csv};
      if (safe) args.insert(args.begin(), "--safe-csv");
      RunResult r = runScanReport(args);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string bytes = readFile(csv);
      unlink(csv.c_str());
      if (oneThreadCsv.empty()) {
        oneThreadCsv = bytes;
        oneThreadReport = r.out;
        EXPECT_TRUE(endsWith(r.out, exportLines(csv, 9000, 9000)));
      }
      EXPECT_EQ(bytes, oneThreadCsv);
      EXPECT_EQ(r.out, oneThreadReport);
    }
  }
}

TEST(Export, PathThatCannotBeCreatedFailsBeforeAnythingIsWritten) {
  ScratchDir dir;
  const std::string cases[] = {dir.path(), dir.path() + "/missing/out.csv", ""};
  for (const std::string& csv : cases) {
    RunResult r = runScanReport({kFixture, csv});
    expectExportFailure(r, csv, "Error exporting to CSV: error creating CSV file: ");
  }
}

TEST(Export, FullDeviceFailsTheRun) {
  // A file that fits in the export's buffer sits there whole until the final
  // flush; a longer one fails on the record that overflows the buffer.
  ScratchDir dir;
  const std::string large = dir.file("large.json");
  // Each record holds at least 24 bytes, so this is several buffers long.
  const size_t records = OutputSink::kBufferSize / 8;
  std::string json = R"({"devices": {)";
  for (size_t i = 0; i < records; ++i) {
    const std::string ip = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    json += (i ? ", " : "") + ("\"" + ip + R"(": {"primary_ip": ")" + ip + "\"}");
  }
  writeFile(large, json + "}}");

  struct Case {
    std::string database;
    size_t csvSize;
  };
  const Case cases[] = {
      {kFixture, readFile(kExpectedCsv).size()},
      {kExample, readFile(kSource + "/tests/e2e/golden/example_export.csv").size()},
      {large, records * 24},  // at least
  };
  for (const Case& c : cases) {
    RunResult r = runScanReport({c.database, "/dev/full"});
    expectExportFailure(r, "/dev/full",
                        c.csvSize <= OutputSink::kBufferSize
                            ? "Error exporting to CSV: error writing CSV file: "
                            : "Error exporting to CSV: error writing CSV record: ");
  }
}

TEST(Export, RefusesToOverwriteTheDatabase) {
  ScratchDir dir;
  const std::string db = dir.file("db.json");
  const std::string symlinked = dir.file("symlink.csv"), hardLinked = dir.file("hardlink.csv");
  const std::string original = readFile(kFixture);
  writeFile(db, original);
  ASSERT_EQ(symlink(db.c_str(), symlinked.c_str()), 0);
  ASSERT_EQ(link(db.c_str(), hardLinked.c_str()), 0);

  struct Case {
    std::string database;
    std::string csv;
    std::string workingDir;
  };
  const Case cases[] = {
      {db, db, ""},
      {db, symlinked, ""},
      {db, hardLinked, ""},
      {"db.json", "./db.json", dir.path()},
  };
  for (const Case& c : cases) {
    RunResult r = runScanReport({c.database, c.csv}, false, c.workingDir);
    expectExportFailure(r, c.csv, "Error exporting to CSV: error creating CSV file: ");
    EXPECT_NE(r.err.find("database file"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(db), original) << c.csv;
    // The JSON and HTML exports refuse the same paths in their own words,
    // after the report and before anything is written.
    const struct {
      std::string option, message;
    } exports[] = {
        {"--json", "Error writing JSON file: the JSON path "},
        {"--html", "Error writing HTML report: error creating HTML file: the HTML path "},
    };
    for (const auto& e : exports) {
      r = runScanReport({e.option, c.csv, c.database}, false, c.workingDir);
      EXPECT_EQ(r.status, 1) << e.option << " " << c.csv;
      ASSERT_GE(r.err.size(), 20u) << e.option << " " << c.csv;
      EXPECT_EQ(r.err.substr(20), e.message + c.csv + " is the database file " + c.database + "\n");
      EXPECT_NE(r.out.find("NETWORK ANALYSIS"), std::string::npos);
      EXPECT_EQ(readFile(db), original) << e.option << " " << c.csv;
    }
  }
}

TEST(Export, RunLeavesTheDatabaseFileUntouched) {
  ScratchDir dir;
  const std::string db = dir.file("db.json"), csv = dir.file("out.csv");
  const std::string original = readFile(kExample);
  writeFile(db, original);
  // A modification time far in the past, to the nanosecond, so that any write
  // would show; the change time moves with any write or change of attributes.
  const struct timespec past[2] = {{1'000'000'000, 123'456'789}, {1'000'000'000, 123'456'789}};
  ASSERT_EQ(utimensat(AT_FDCWD, db.c_str(), past, 0), 0);
  struct stat before, after;
  ASSERT_EQ(stat(db.c_str(), &before), 0);

  RunResult r = runScanReport({db, csv});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(stat(db.c_str(), &after), 0);
  EXPECT_EQ(readFile(db), original);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

TEST(Export, ClosedStandardOutputStillWritesTheWholeFile) {
  ScratchDir dir;
  const std::string csv = dir.file("out.csv");
  RunResult r = runScanReport({kFixture, csv}, /*closeStdoutEarly=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(csv), readFile(kExpectedCsv));
}

}  // namespace
}  // namespace scan_report::testing
