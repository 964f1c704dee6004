#include "export/output_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/platform_reason.h"

namespace scan_report {

bool OutputSink::flush() {
  if (out_ != nullptr) return true;
  if (error_) return false;
  if (used_ == 0) return true;
  const size_t size = used_;
  used_ = 0;
  return passOn({buffer_, size});
}

bool OutputSink::write(std::string_view bytes) {
  if (out_ != nullptr) {
    out_->append(bytes);
    return true;
  }
  while (!error_ && bytes.size() > kBufferSize - used_) {
    if (used_ == 0) {
      // Nothing is waiting in the buffer, so a large write skips the copy.
      return passOn(bytes);
    }
    const size_t part = kBufferSize - used_;
    std::memcpy(buffer_ + used_, bytes.data(), part);
    used_ = kBufferSize;
    bytes.remove_prefix(part);
    flush();
  }
  if (error_) return false;
  if (bytes.empty()) return true;
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return true;
}

bool OutputSink::passOn(std::string_view bytes) {
  if (writer_ != nullptr) {
    writer_->print(bytes);
    return true;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_.emplace(platformReason(errno));
      return false;
    }
    if (n == 0) {
      // A file that takes nothing without saying why would loop forever.
      error_.emplace("short write");
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    passedOn_ += static_cast<uint64_t>(n);
  }
  startWriteback();
  return true;
}

void OutputSink::startWriteback() {
  if (writebackStep_ == 0 || passedOn_ - writebackFrom_ < writebackStep_) return;
#ifdef __linux__
  // Only a hint: where it fails, the final sync does all the work, and
  // reports any failure.
  (void)::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                          static_cast<off_t>(passedOn_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
#endif
  writebackFrom_ = passedOn_;
}

}  // namespace scan_report
