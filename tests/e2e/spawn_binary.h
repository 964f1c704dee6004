// Runs the built scan-report binary in a child process set up the way a user's
// shell, cron or a hostile environment might set it up: standard output on a
// given descriptor (a terminal, /dev/full) or closed, bytes on standard
// input through a pipe, a cap on the address space, and a deadline after
// which the child is killed (so a test of something that used to hang fails
// instead of hanging).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"

namespace scan_report::testing {

struct ChildSetup {
  std::vector<std::string> args;  // after argument 0, the binary's path
  // Standard output: captured into RunResult::out unless one of these is set.
  int stdoutFd = -1;         // this descriptor of the test (a terminal, say)
  std::string stdoutPath;    // this path, opened write-only (e.g. "/dev/full")
  bool closeStdout = false;  // no standard output at all
  // Bytes fed to standard input through a pipe; /dev/null when absent.
  std::optional<std::string> stdinBytes;
  size_t addressSpaceLimit = 0;  // RLIMIT_AS in bytes; 0 for none
  int timeoutSeconds = 60;
};

// A started child; wait() collects it.
class Child {
 public:
  explicit Child(const ChildSetup& setup);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // What the child wrote to its captured standard output so far.
  std::string outSoFar() const;
  pid_t pid() const { return pid_; }
  // Waits until the child ends or its deadline passes (then kills it; status
  // -1, and the error text says so).
  RunResult wait();

 private:
  ChildSetup setup_;
  std::string dir_, outPath_, errPath_;
  pid_t pid_ = -1;
  std::thread feeder_;  // writes the standard input bytes, then closes the pipe
  bool waited_ = false;
};

// Starts a child and waits for it.
RunResult runChild(const ChildSetup& setup);

}  // namespace scan_report::testing
