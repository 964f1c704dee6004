// Memory that runs out, and databases that are not files. Whatever stage
// runs out of memory, the run ends with one fatal line that names the stage
// and status 1, never an abort; a device such as /dev/zero is refused before
// it is read, while pipes and process substitution are read whole.
//
// The limits are set with RLIMIT_AS in the child. AddressSanitizer reserves
// terabytes of address space up front and cannot start under such a limit,
// so those cases are skipped in the sanitizer build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <string>

#include "fixture_paths.h"
#include "generated_database.h"
#include "run_binary.h"
#include "spawn_binary.h"

namespace scan_report::testing {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

#ifdef SCAN_REPORT_ASAN
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit"
#else
#define SKIP_UNDER_ASAN() (void)0
#endif

// A scratch file removed at the end of the test.
struct ScratchFile {
  ScratchFile(const std::string& name) : dir(makeTempDir()), path(dir + "/" + name) {}
  ~ScratchFile() {
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  std::string dir, path;
};

TEST(Memory, FileLargerThanTheMemoryLimitIsReadInPieces) {
  SKIP_UNDER_ASAN();
  // A database followed by three gigabytes of holes (no disk is used): the
  // reader takes the file a piece at a time, so it gets to the first stray
  // byte after the database without asking for the file's size in memory.
  ScratchFile big("big.json");
  const std::string database = "{\"devices\": {}}";
  const int fd = open(big.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, database.data(), database.size()), static_cast<ssize_t>(database.size()));
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
  close(fd);
  ChildSetup setup;
  setup.args = {big.path};
  setup.addressSpaceLimit = 1024 * kMiB;
  RunResult r = runChild(setup);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fatalMessage(r.err),
            "Error creating report generator: error parsing JSON: unexpected byte 0x00; expected "
            "the end of the input after the value at line 1, column 16")
      << r.err;
}

TEST(Memory, EveryStageThatRunsOutEndsInItsFatalLine) {
  SKIP_UNDER_ASAN();
  ScratchFile db("db.json"), csv("out.csv");
  writeFile(db.path, generatedDatabase(20000));
  const std::string loadStage =
      "Error creating report generator: error reading file " + db.path + ": ";
  const std::string laterStages[] = {
      "Error deduplicating devices: ", "Error generating report: ", "Error exporting to CSV: "};
  // Runs under `mib` MiB; every run either completes or stops with one
  // stage's line. Returns the stage, or "" for a completed run.
  auto runUnder = [&](double mib) -> std::string {
    ChildSetup setup;
    setup.args = {db.path, csv.path};
    setup.addressSpaceLimit = static_cast<size_t>(mib * kMiB);
    RunResult r = runChild(setup);
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("(Deduplicated from 20000 total device entries)\n"), std::string::npos);
      return "";
    }
    EXPECT_EQ(r.status, 1) << mib << " MiB: " << r.err;
    const std::string message = fatalMessage(r.err);
    for (const std::string& stage : laterStages) {
      if (message == stage + "cannot allocate memory") return stage;
    }
    EXPECT_EQ(message, loadStage + "cannot allocate memory") << mib << " MiB: " << r.err;
    return loadStage;
  };
  double low = 8, high = 1024;
  ASSERT_EQ(runUnder(low), loadStage);
  ASSERT_EQ(runUnder(high), "");
  // Closes in on the least memory the whole run needs; just below it, the
  // run gets past the load and runs out in a later stage.
  std::string stageBelow = loadStage;
  while (high - low > 0.25) {
    const double mid = (low + high) / 2;
    const std::string stage = runUnder(mid);
    if (stage.empty()) {
      high = mid;
    } else {
      low = mid;
      stageBelow = stage;
    }
  }
  EXPECT_NE(stageBelow, loadStage) << "under " << low << " MiB";
}

TEST(Memory, DevicesAreRefusedAtTheRead) {
  for (const std::string device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
    ChildSetup setup;
    setup.args = {device};
    // Should the read ever take a device again, it ends here rather than
    // filling the machine's memory.
#ifndef SCAN_REPORT_ASAN
    setup.addressSpaceLimit = 1024 * kMiB;
#endif
    setup.timeoutSeconds = 20;
    RunResult r = runChild(setup);
    EXPECT_EQ(r.status, 1) << device;
    EXPECT_EQ(r.out, "") << device;
    EXPECT_EQ(fatalMessage(r.err), "Error creating report generator: error reading file " + device +
                                       ": not a regular file");
  }
}

TEST(Memory, PipesAreReadWhole) {
  // Larger than a pipe holds at once, so the read grows its buffer; the CSV
  // of the piped run matches the one of the file.
  ScratchFile db("db.json"), fromFile("file.csv"), fromPipe("pipe.csv");
  const std::string bytes = generatedDatabase(3000);
  ASSERT_GT(bytes.size(), 256u << 10);
  writeFile(db.path, bytes);
  ASSERT_EQ(runScanReport({db.path, fromFile.path}).status, 0);
  ChildSetup setup;
  setup.args = {"/dev/stdin", fromPipe.path};
  setup.stdinBytes = bytes;
  RunResult r = runChild(setup);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Successfully exported 3000 unique devices"), std::string::npos);
  EXPECT_EQ(readFile(fromPipe.path), readFile(fromFile.path));
}

}  // namespace
}  // namespace scan_report::testing
