#include "model/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/byte_source.h"
#include "model/database_reader.h"
#include "model/parallel_loader.h"
#include "util/platform_reason.h"

namespace scan_report {
namespace {

// Character and block devices are refused: reading /dev/zero or /dev/urandom
// would never end, and no device holds a database. Regular files, pipes (and
// process substitution) are read; a directory fails in the read with its
// reason.
bool isDevice(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode); }

// The file's bytes as they are read, through one descriptor that it closes.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  size_t read(char* into, size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, into, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) {
        error_ = errno;
        return 0;
      }
    }
  }
  size_t sizeHint() const override { return sizeHint_; }
  void setSizeHint(size_t size) { sizeHint_ = size; }

  // The errno value of a failed read, or 0.
  int error() const { return error_; }

 private:
  int fd_;
  size_t sizeHint_ = 0;
  int error_ = 0;
};

Error readError(const std::string& path, Error reason) {
  return Error::wrap("error reading file " + path + ": ", std::move(reason));
}

}  // namespace

Result<ReportGenerator> parseDatabase(ByteSource& source, std::string filename) {
  Arena arena;
  // Texts take a good share of the file; larger blocks mean fewer of them:
  // 495 fewer minor faults at 1,000,000 devices (3,875 against 4,370), for
  // 60,000 more instructions at 20,000.
  arena.expect(source.sizeHint() / 2);
  Result<DeviceDatabase> database = readDatabase(source, arena);
  if (!database.ok()) return Error::wrap("error parsing JSON: ", database.error());
  return ReportGenerator(std::move(filename), std::move(arena), std::move(database.value()));
}

Result<ReportGenerator> NewReportGenerator(const std::string& filename) {
  return NewReportGenerator(filename, 1);
}

Result<ReportGenerator> NewReportGenerator(const std::string& filename, unsigned threads) {
  struct stat status;
  // Asked before the open, as opening some devices has effects of its own.
  if (::stat(filename.c_str(), &status) == 0 && isDevice(status.st_mode)) {
    return readError(filename, Error("not a regular file"));
  }
  const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return readError(filename, platformError(errno));
  FileSource source(fd);
  if (::fstat(fd, &status) != 0) return readError(filename, platformError(errno));
  if (isDevice(status.st_mode)) return readError(filename, Error("not a regular file"));
  if (S_ISREG(status.st_mode)) {
    source.setSizeHint(static_cast<size_t>(status.st_size));
    if (threads >= 2) {
      // pread leaves the descriptor's offset for the one-thread reader.
      const PositionalRead read = [fd](uint64_t offset, char* into, size_t size) -> size_t {
        for (;;) {
          const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
          if (got >= 0) return static_cast<size_t>(got);
          if (errno != EINTR) return 0;
        }
      };
      std::optional<ReportGenerator> parallel =
          parseInParallel(read, static_cast<uint64_t>(status.st_size), threads, filename);
      if (parallel) return std::move(*parallel);
    }
  }
  Result<ReportGenerator> loaded = parseDatabase(source, filename);
  if (source.error() != 0) return readError(filename, platformError(source.error()));
  return loaded;
}

Result<ReportGenerator> parseDatabaseText(std::string_view bytes, std::string filename,
                                          unsigned threads) {
  if (threads >= 2) {
    const PositionalRead read = [bytes](uint64_t offset, char* into, size_t size) -> size_t {
      if (offset >= bytes.size()) return 0;
      return bytes.copy(into, size, static_cast<size_t>(offset));
    };
    std::optional<ReportGenerator> parallel =
        parseInParallel(read, bytes.size(), threads, filename);
    if (parallel) return std::move(*parallel);
  }
  return parseDatabaseText(bytes, std::move(filename));
}

Result<ReportGenerator> parseDatabaseText(std::string_view bytes, std::string filename) {
  TextSource source(bytes);
  return parseDatabase(source, std::move(filename));
}

}  // namespace scan_report
