#include "export/replacement_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "util/platform_reason.h"

namespace scan_report {
namespace {

// The signals that end a run from a terminal, a service manager or a hung-up
// session; each removes the temporary file before the process ends.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The temporary file a signal handler removes; set and cleared only while the
// ending signals are blocked, so the handler never sees a half-made name.
std::atomic<const char*> armedTemporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free,
              "a signal handler may only read a lock-free atomic");

struct sigaction previousActions[kSignalCount];
bool installed[kSignalCount] = {};

extern "C" void removeTemporaryAndEnd(int signal) {
  const int savedErrno = errno;
  // unlink and raise are async-signal-safe. SA_RESETHAND has restored the
  // default action, and the signal stays blocked until this handler returns,
  // so the process then ends by it as it would have without the handler.
  if (const char* path = armedTemporary.load()) ::unlink(path);
  ::raise(signal);
  errno = savedErrno;
}

// Installs the handler for each ending signal the process does not ignore
// (nohup and background jobs ignore some, and that must stay so).
void installHandlers() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction current;
    if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    installed[i] = ::sigaction(kEndingSignals[i], &action, &previousActions[i]) == 0;
  }
}

void restoreHandlers() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (installed[i]) ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    installed[i] = false;
  }
}

// Blocks the ending signals for its lifetime.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

Error systemError(std::string_view operation, const std::string& path, int errorNumber) {
  return Error(std::string(operation) + " " + path + ": " + platformReason(errorNumber));
}

// The file a chain of symbolic links starting at `path` ends at (`path` when
// it is no link); that file need not exist. Nothing for a loop or a link that
// cannot be read, which the open then reports.
std::optional<std::string> linkTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(static_cast<size_t>(status.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(length));
    if (target.front() != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target.insert(0, path, 0, slash + 1);
    }
    path = std::move(target);
  }
  return std::nullopt;
}

// How much of the file's name the temporary file's name keeps, so that the
// longest name a folder allows (255 bytes) still leaves room for the rest.
constexpr size_t kNameKept = 200;

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  removeTemporary();
}

void ReplacementFile::removeTemporary() {
  if (temporary_.empty()) return;
  {
    SignalsBlocked blocked;
    ::unlink(temporary_.c_str());
    armedTemporary.store(nullptr);
    restoreHandlers();
  }
  temporary_.clear();
}

std::optional<Error> ReplacementFile::open(const std::string& path) {
  path_ = path;
  // A name with a NUL byte would silently name a different, shorter path.
  if (path.find('\0') != std::string::npos) return Error("open " + path + ": invalid argument");

  // In place: write-only, as a FIFO must be. Opened for reading too, a FIFO
  // would have this process as its reader, so a small export would vanish
  // into it (reported as success) and a large one block forever. Write-only,
  // the open waits for a reader, and a reader that leaves early makes the
  // next write fail.
  auto openInPlace = [this]() -> std::optional<Error> {
    while (true) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd_ >= 0) return std::nullopt;
      if (errno != EINTR) return systemError("open", path_, errno);
    }
  };

  if (path.empty() || path.back() == '/') return openInPlace();
  std::optional<std::string> target = linkTarget(path);
  if (!target) return openInPlace();
  struct stat existing;
  bool exists = true;
  if (::lstat(target->c_str(), &existing) != 0) {
    if (errno != ENOENT) return openInPlace();
    exists = false;
  } else if (!S_ISREG(existing.st_mode)) {
    return openInPlace();
  }
  target_ = std::move(*target);

  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::string stem =
      folder + "." + name.substr(0, kNameKept) + ".scan-report-" + std::to_string(::getpid());
  // Private until it holds the file's own bits, so a file only its owner may
  // read is never readable by others through its temporary copy.
  const mode_t mode = exists ? 0600 : 0666;
  int openErrno = 0;
  {
    SignalsBlocked blocked;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string candidate = stem;
      if (attempt > 0) candidate.append("-").append(std::to_string(attempt));
      candidate.append(".tmp");
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        temporary_ = std::move(candidate);
        installHandlers();
        armedTemporary.store(temporary_.c_str());
        break;
      }
      openErrno = errno;
      if (openErrno == EINTR) {
        --attempt;
      } else if (openErrno != EEXIST) {
        break;
      }
    }
  }
  if (fd_ < 0) {
    // A folder the temporary file cannot be made in leaves the old way: the
    // file itself may still be writable. A missing file loses nothing in place,
    // and the open then gives the reason in the usual words.
    if (!exists || openErrno == EACCES || openErrno == EPERM || openErrno == EROFS) {
      return openInPlace();
    }
    return systemError("open", path_, openErrno);
  }
  if (exists) {
    // The replaced file keeps its owner, group and permission bits; where the
    // new one cannot be given them, the file is written in place instead.
    struct stat made;
    const bool sameOwner = ::fstat(fd_, &made) == 0 && made.st_uid == existing.st_uid &&
                           made.st_gid == existing.st_gid;
    if ((!sameOwner && ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) ||
        ::fchmod(fd_, existing.st_mode & 07777) != 0) {
      ::close(fd_);
      fd_ = -1;
      removeTemporary();
      return openInPlace();
    }
  }
  return std::nullopt;
}

std::optional<Error> ReplacementFile::sync() {
  if (!replacing()) return std::nullopt;
  while (::fsync(fd_) != 0) {
    // A file system that cannot force bytes to a disk has none to force them to.
    if (errno == EINVAL || errno == EROFS) break;
    if (errno != EINTR) return platformError(errno);
  }
  return std::nullopt;
}

std::optional<Error> ReplacementFile::commit() {
  const int closed = ::close(fd_);
  const int closeErrno = errno;
  fd_ = -1;
  if (closed != 0 && closeErrno != EINTR) return systemError("close", path_, closeErrno);
  if (!replacing()) return std::nullopt;
  int renameErrno = 0;
  {
    SignalsBlocked blocked;
    if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
      armedTemporary.store(nullptr);
      restoreHandlers();
      temporary_.clear();
    } else {
      renameErrno = errno;
    }
  }
  if (renameErrno != 0) return systemError("replace", path_, renameErrno);
  return std::nullopt;
}

}  // namespace scan_report
