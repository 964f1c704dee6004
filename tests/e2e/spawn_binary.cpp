/*
 * Runs the binary under the conditions a ChildSetup describes, such as redirected output, piped
 * input, a memory limit or a deadline. The constructor returns while the child may still be
 * running, so a test can act on it before wait() collects its status and output. The destructor
 * calls wait() if that has not happened, then removes the scratch files.
 */
#include "spawn_binary.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace scan_report::testing {

Child::Child(const ChildSetup& setup) : setup_(setup) {
  // A child that stops reading its input must not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  dir_ = makeTempDir();
  outPath_ = dir_ + "/stdout";
  errPath_ = dir_ + "/stderr";
  int inPipe[2] = {-1, -1};
  // Close-on-exec drops the child's copy of the write end at execv; otherwise the child would hold
  // its own input open and miss its end.
  if (setup_.stdinBytes && pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  std::vector<std::string> argv = setup_.args;
  argv.insert(argv.begin(), SCAN_REPORT_BINARY);
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    int in = setup_.stdinBytes ? inPipe[0] : open("/dev/null", O_RDONLY);
    int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out = setup_.stdoutFd;
    if (!setup_.stdoutPath.empty()) out = open(setup_.stdoutPath.c_str(), O_WRONLY);
    if (out < 0 && !setup_.closeStdout) out = open(outPath_.c_str(), O_WRONLY | O_CREAT, 0600);
    if (in < 0 || err < 0 || (out < 0 && !setup_.closeStdout)) _exit(126);
    dup2(in, 0);
    dup2(err, 2);
    if (setup_.closeStdout) {
      close(1);
    } else {
      dup2(out, 1);
    }
    // Set after the fork, so the limit binds the child alone and carries over through execv.
    if (setup_.addressSpaceLimit != 0) {
      const struct rlimit limit = {setup_.addressSpaceLimit, setup_.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    // An ignored signal stays ignored across execv, so the default is restored for the binary.
    signal(SIGPIPE, SIG_DFL);
    execv(SCAN_REPORT_BINARY, cargv.data());
    _exit(127);
  }
  if (setup_.stdinBytes) {
    close(inPipe[0]);
    // Fed on a thread of its own: the child may write before it has read all.
    feeder_ = std::thread([fd = inPipe[1], bytes = *setup_.stdinBytes]() {
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const ssize_t n = write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child stopped reading
        rest.remove_prefix(static_cast<size_t>(n));
      }
      close(fd);
    });
  }
}

Child::~Child() {
  if (!waited_) wait();
  std::remove(outPath_.c_str());
  std::remove(errPath_.c_str());
  rmdir(dir_.c_str());
}

std::string Child::outSoFar() const { return readFile(outPath_); }

RunResult Child::wait() {
  waited_ = true;
  // The time allowed counts from this call, not from the fork. The loop polls because waitpid has
  // no timeout of its own.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(setup_.timeoutSeconds);
  int wstatus = 0;
  bool killed = false;
  while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      killed = true;
      waitpid(pid_, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Joined only once the child is gone: a write still blocked on the full pipe then fails, and the
  // feeder ends.
  if (feeder_.joinable()) feeder_.join();
  RunResult r;
  // Status -1 covers both a timeout and a signal; the text added to `err` tells them apart, such
  // as "[signal 11]".
  r.status = !killed && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = readFile(outPath_);
  r.err = readFile(errPath_);
  if (killed) r.err += "[killed after " + std::to_string(setup_.timeoutSeconds) + " s]";
  if (WIFSIGNALED(wstatus) && !killed)
    r.err += "[signal " + std::to_string(WTERMSIG(wstatus)) + "]";
  return r;
}

RunResult runChild(const ChildSetup& setup) { return Child(setup).wait(); }

}  // namespace scan_report::testing
