// Runs the built scan-report binary in a child process, for end-to-end tests:
// arguments are passed as given (no shell), standard output and standard error
// are captured separately, and the exit status is returned.
#pragma once

#include <string>
#include <vector>

namespace scan_report::testing {

struct RunResult {
  int status = -1;  // exit status, or -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Runs the binary with `args` (argument 0 is the binary path unless
// `program` is given). With `closeStdoutEarly`, standard output is a pipe whose
// read end is closed at once, as with `| head -c 0`.
RunResult runScanReport(const std::vector<std::string>& args, bool closeStdoutEarly = false,
                        const std::string& workingDir = "");

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A fresh empty directory under the system's temporary folder.
std::string makeTempDir();

}  // namespace scan_report::testing
