// Where the output goes when the user is careless: a FIFO as the CSV path, a
// CSV path that is standard output's own file, a full disk under standard
// output. Nothing is lost while success is reported, and nothing already
// written is overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "fixture_paths.h"
#include "generated_database.h"
#include "run_binary.h"
#include "spawn_binary.h"

namespace scan_report::testing {
namespace {

bool startsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// A scratch folder whose files are removed at the end of the test.
class Scratch {
 public:
  Scratch() : dir_(makeTempDir()) {}
  ~Scratch() {
    for (const std::string& path : paths_) unlink(path.c_str());
    rmdir(dir_.c_str());
  }
  std::string path(const std::string& name) {
    paths_.push_back(dir_ + "/" + name);
    return paths_.back();
  }
  std::string fifo(const std::string& name) {
    std::string p = path(name);
    EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
    return p;
  }

 private:
  std::string dir_;
  std::vector<std::string> paths_;
};

// Reads the FIFO at `path` until its writer is done: opened without waiting
// for a writer, then waits up to 30 s for the writer to come, write and close.
std::string readFifo(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) break;  // no writer came, or it stalled
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;  // the writer closed
    }
  }
  close(fd);
  return bytes;
}

// The first word of /proc/<pid>/<file>, or "" when it cannot be read.
std::string procWord(pid_t pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string word;
  in >> word;
  return word;
}

// Waits, up to 30 s, until process `pid` sleeps inside the open system call
// (the kernel shows the call a sleeping process is in); false when it exits
// or the time runs out first.
bool waitUntilAsleepInOpen(pid_t pid) {
  const std::string openCalls[] = {std::to_string(SYS_openat),
#ifdef SYS_open
                                   std::to_string(SYS_open)
#endif
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t afterName = line.rfind(')');
    const char state = afterName + 2 < line.size() ? line[afterName + 2] : 'Z';
    if (state == 'Z' || state == 'X') return false;  // it exited without waiting
    const std::string call = procWord(pid, "syscall");
    if (state == 'S' &&
        std::find(std::begin(openCalls), std::end(openCalls), call) != std::end(openCalls)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(CsvToFifo, WaitsForItsReaderAndDeliversEverything) {
  // No reader when the export starts: the open waits for one, and the reader
  // that comes later gets the whole file.
  Scratch scratch;
  const std::string fifo = scratch.fifo("csv.fifo");
  ChildSetup setup;
  setup.args = {kFixture, fifo};
  Child child(setup);
  // Seen asleep in the open, with no reader yet: a writer that does not wait
  // for its reader is never seen there, however the machine is loaded.
  EXPECT_TRUE(waitUntilAsleepInOpen(child.pid())) << child.outSoFar();
  const std::string delivered = readFifo(fifo);
  RunResult r = child.wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(delivered, readFile(kExpectedCsv));
}

TEST(CsvToFifo, ReaderThatLeavesEarlyIsAWriteError) {
  // Far more than the FIFO holds, so the export still has rows to write when
  // the reader goes.
  Scratch scratch;
  const std::string db = scratch.path("db.json"), fifo = scratch.fifo("csv.fifo");
  writeFile(db, generatedDatabase(5000));
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char byte;
    EXPECT_EQ(read(fd, &byte, 1), 1);
    close(fd);
  });
  ChildSetup setup;
  setup.args = {db, fifo};
  setup.timeoutSeconds = 20;  // its own reader, it would block for ever
  RunResult r = runChild(setup);
  reader.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("Successfully exported"), std::string::npos);
  EXPECT_EQ(fatalMessage(r.err), "Error exporting to CSV: error writing CSV record: broken pipe");
}

TEST(CsvPath, StandardOutputOrErrorFileIsRefusedUntouched) {
  Scratch scratch;
  const std::string report = scratch.path("report.txt"), linked = scratch.path("linked.csv");
  struct Case {
    std::string csv;
    std::string stream;
  };
  const Case cases[] = {
      {"/dev/stdout", "standard output"},
      {"/proc/self/fd/1", "standard output"},
      {linked, "standard output"},  // a hard link to the file standard output writes
      {"/dev/stderr", "standard error"},
  };
  for (const Case& c : cases) {
    writeFile(report, "");
    unlink(linked.c_str());
    ASSERT_EQ(link(report.c_str(), linked.c_str()), 0);
    ChildSetup setup;
    setup.args = {kFixture, c.csv};
    setup.stdoutPath = report;
    RunResult r = runChild(setup);
    EXPECT_EQ(r.status, 1) << c.csv;
    const std::string printed = readFile(report);
    // The report stays whole, and ends with the progress line: no CSV over it.
    EXPECT_TRUE(startsWith(printed, "╔")) << c.csv;
    EXPECT_NE(printed.find("📁 Exporting devices to CSV: " + c.csv + "\n"), std::string::npos);
    EXPECT_EQ(printed.find("Primary_IP"), std::string::npos) << c.csv;
    const std::string message = fatalMessage(r.err);
    EXPECT_TRUE(startsWith(message, "Error exporting to CSV: error creating CSV file: "))
        << message;
    EXPECT_NE(message.find("same file as " + c.stream), std::string::npos) << message;
  }
}

TEST(CsvPath, NullDeviceStaysAllowed) {
  // /dev/null as both standard output and the CSV path (a terminal is in
  // terminal_test.cpp).
  ChildSetup setup;
  setup.args = {kFixture, "/dev/null"};
  setup.stdoutPath = "/dev/null";
  RunResult r = runChild(setup);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(StandardOutput, WriteErrorFailsTheRunAfterTheExport) {
  // A full disk and a closed descriptor: the export still completes, then
  // the run ends with the reason. With standard output closed, the CSV file
  // takes descriptor 1, and none of the later lines may land in it.
  struct Case {
    bool closed;
    std::string reason;
  };
  for (const Case& c :
       {Case{false, "no space left on device"}, Case{true, "bad file descriptor"}}) {
    Scratch scratch;
    const std::string csv = scratch.path("out.csv");
    ChildSetup setup;
    setup.args = {kFixture, csv};
    if (c.closed) {
      setup.closeStdout = true;
    } else {
      setup.stdoutPath = "/dev/full";
    }
    RunResult r = runChild(setup);
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(fatalMessage(r.err), "Error writing to standard output: " + c.reason);
    EXPECT_EQ(readFile(csv), readFile(kExpectedCsv)) << c.reason;
  }
  // Without an export, too.
  ChildSetup setup;
  setup.args = {kFixture};
  setup.stdoutPath = "/dev/full";
  RunResult r = runChild(setup);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fatalMessage(r.err), "Error writing to standard output: no space left on device");
}

TEST(PlatformReasons, AreLowerCaseInEveryFatalLine) {
  const std::string dir = makeTempDir();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{dir}, "Error creating report generator: error reading file " + dir + ": is a directory"},
      {{kFixture, dir},
       "Error exporting to CSV: error creating CSV file: open " + dir + ": is a directory"},
      {{kFixture, dir + "/missing/out.csv"},
       "Error exporting to CSV: error creating CSV file: open " + dir +
           "/missing/out.csv: no such file or directory"},
  };
  for (const auto& c : cases) {
    RunResult r = runScanReport(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(fatalMessage(r.err), c.message);
  }
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace scan_report::testing
