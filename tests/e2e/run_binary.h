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

// Whether `err` begins as a fatal line does: the local date and time
// ("YYYY/MM/DD hh:mm:ss") and a blank.
bool hasFatalStamp(const std::string& err);
// The message of a run's one fatal line: the text between the date and time
// and the line feed that ends standard error. Anything else comes back as
// "[not one fatal line] " and the whole of `err`, so that a comparison with the
// expected message fails and shows what was written.
std::string fatalMessage(const std::string& err);

}  // namespace scan_report::testing
