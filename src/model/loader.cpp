#include "model/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "model/database_reader.h"
#include "util/platform_reason.h"
#include "util/system_memory.h"

namespace scan_report {
namespace {

// readWholeFile's answer for a device: reading /dev/zero or /dev/urandom
// would never end, and no device holds a database.
constexpr int kNotRegularFile = -1;

// Character and block devices are refused; regular files, pipes (and process
// substitution) are read, and a directory fails in the read with its reason.
bool isDevice(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode); }

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Faults in the back half of a large buffer on a thread of its own while the
// caller reads into the front half. On a machine with a core to spare, the
// first touches of the fresh memory (a fault and the zeroing of each page)
// then take about half the wall time. Where no thread can be started, nothing
// happens: the read faults the pages in as it goes. Waits for the thread
// before it goes.
class BackHalfPrefault {
 public:
  BackHalfPrefault(char* buffer, size_t size) {
    if (size < kMinSize) return;
    try {
      thread_ = std::thread(prefaultPages, buffer + size / 2, size - size / 2);
    } catch (const std::system_error&) {
      // No second thread: the read does all the faulting.
    }
  }
  ~BackHalfPrefault() { wait(); }
  BackHalfPrefault(const BackHalfPrefault&) = delete;
  BackHalfPrefault& operator=(const BackHalfPrefault&) = delete;

  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Below this, starting a thread costs more than it saves.
  static constexpr size_t kMinSize = size_t{16} << 20;
  std::thread thread_;
};

// Reads the whole file into one buffer. The size from the status query sizes
// the buffer, and the loop reads on until end of file, so a file that is not
// regular or that changes while it is read still comes in whole. Returns 0 on
// success, kNotRegularFile for a device, else the errno value (ENOMEM when the
// bytes do not fit in memory).
int readWholeFile(const std::string& path, DatabaseStorage& storage) try {
  struct stat status;
  // Asked before the open, as opening some devices has effects of its own.
  if (::stat(path.c_str(), &status) == 0 && isDevice(status.st_mode)) return kNotRegularFile;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno;
  if (::fstat(file.get(), &status) != 0) return errno;
  if (isDevice(status.st_mode)) return kNotRegularFile;
  // One byte beyond the expected size lets the loop see end of file without
  // growing the buffer.
  size_t capacity = status.st_size > 0 ? static_cast<size_t>(status.st_size) + 1 : 64 << 10;
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  adviseHugePages(buffer.get(), capacity);
  BackHalfPrefault prefault(buffer.get(), capacity);
  size_t size = 0;
  for (;;) {
    if (size == capacity) {
      prefault.wait();  // the buffer is about to be replaced
      const size_t larger = capacity * 2;
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      adviseHugePages(grown.get(), larger);
      std::memcpy(grown.get(), buffer.get(), size);
      buffer = std::move(grown);
      capacity = larger;
    }
    const ssize_t got = ::read(file.get(), buffer.get() + size, capacity - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  storage.bytes = std::move(buffer);
  storage.size = size;
  return 0;
} catch (const std::bad_alloc&) {
  return ENOMEM;
}

}  // namespace

Result<ReportGenerator> NewReportGenerator(const std::string& filename) {
  auto storage = std::make_unique<DatabaseStorage>();
  if (const int error = readWholeFile(filename, *storage); error != 0) {
    return Error::wrap("error reading file " + filename + ": ", error == kNotRegularFile
                                                                    ? Error("not a regular file")
                                                                    : platformError(error));
  }
  return parseDatabase(filename, std::move(storage));
}

Result<ReportGenerator> parseDatabase(std::string filename,
                                      std::unique_ptr<DatabaseStorage> storage) {
  // The records take about as much room as the file's bytes, and most of it
  // is the bytes' own memory, lent to the arena once decoded. The fresh memory
  // the arena still needs (at the start, and beyond the lent bytes) comes in
  // large blocks on huge pages; only what is touched of them is paid for.
  storage->arena.expect(storage->size);
  Result<DeviceDatabase> database =
      readDatabase(storage->bytes.get(), storage->size, storage->arena);
  if (!database.ok()) return Error::wrap("error parsing JSON: ", database.error());
  return ReportGenerator(std::move(filename), std::move(storage), std::move(database.value()));
}

Result<ReportGenerator> parseDatabaseText(std::string_view bytes, std::string filename) {
  auto storage = std::make_unique<DatabaseStorage>();
  storage->bytes = std::make_unique_for_overwrite<char[]>(bytes.size());
  adviseHugePages(storage->bytes.get(), bytes.size());
  if (!bytes.empty()) std::memcpy(storage->bytes.get(), bytes.data(), bytes.size());
  storage->size = bytes.size();
  return parseDatabase(std::move(filename), std::move(storage));
}

}  // namespace scan_report
