/*
 * Starts the built binary with fork and execv, its output sent to files in a fresh scratch folder,
 * waits for it to end, and returns what those files hold with the exit status. Because the output
 * goes to files, the parent can wait first and read afterwards without a full pipe stalling the
 * child. The fatal-line helpers check captured standard error and cut off its date and time.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace scan_report::testing {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp fills in the X characters in place, so the same
  // string becomes the result.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/scan-report-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

bool hasFatalStamp(const std::string& err) {
  // A digit wherever the shape has a 0; the other characters as they stand.
  static constexpr std::string_view kShape = "0000/00/00 00:00:00 ";
  if (err.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = err[i] >= '0' && err[i] <= '9';
    // Only the shape is checked, not the calendar: "9999/99/99 99:99:99 " passes too.
    if (kShape[i] == '0' ? !digit : err[i] != kShape[i]) return false;
  }
  return true;
}

std::string fatalMessage(const std::string& err) {
  constexpr size_t kStampSize = 20;
  // The first line feed must also be the last byte, which rejects a second line or a missing line
  // feed. With a 5-character message `err` has 26 bytes, and substr(20, 5) returns it.
  if (!hasFatalStamp(err) || err.find('\n') != err.size() - 1) return "[not one fatal line] " + err;
  return err.substr(kStampSize, err.size() - 1 - kStampSize);
}

RunResult runScanReport(const std::vector<std::string>& args, bool closeStdoutEarly,
                        const std::string& workingDir) {
  std::string dir = makeTempDir();
  std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
  int pipeFds[2] = {-1, -1};
  if (closeStdoutEarly && pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> argv = args;
  argv.insert(argv.begin(), SCAN_REPORT_BINARY);
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int out = closeStdoutEarly ? pipeFds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(err, 2);
    dup2(in, 0);
    // While the child held this read end, its own pipe would still have a reader.
    if (closeStdoutEarly) close(pipeFds[0]);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
    execv(SCAN_REPORT_BINARY, cargv.data());
    _exit(127);
  }
  if (closeStdoutEarly) {
    close(pipeFds[1]);
    close(pipeFds[0]);  // the reader goes away before anything is read
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  rmdir(dir.c_str());
  return r;
}

}  // namespace scan_report::testing
