// Where the bytes of an exported file (CSV, JSON, HTML) go: a file descriptor behind a 64 KiB
// buffer, or a string in memory (for tests and fuzzing).
//
// For a descriptor, bytes collect in the buffer and are passed on to the file
// only when the buffer is full or flush() is called; a write larger than the
// buffer, arriving while the buffer is empty, goes to the file directly. A write
// fails only when buffered output has to be passed on and the file system
// refuses it. That first refusal is kept: every later write and flush fails
// with the same error and writes nothing more. The sink never opens or closes
// the descriptor.
//
// A descriptor sink made by toFileSyncedLater also asks the kernel to start
// writing each few megabytes to the disk as soon as they are passed on,
// without waiting for it: a file that is forced to the disk at the end
// (export/replacement_file.h) then waits only for its last stretch.
//
// A string sink appends every write to its string and never fails.
//
// A writer sink buffers the same way and passes the bytes on to a Writer
// (util/writer.h), the program's one path to standard output, so an export
// written to standard output goes out in whole buffers through that path.
// It fails only as the Writer does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/writer.h"

namespace scan_report {

class OutputSink {
 public:
  // The CSV of 100,000 devices (16 MB) goes out in 350 writes instead of the
  // 4,032 of a 4 KiB buffer: 272 ms of CPU against 277 ms for the whole run
  // on one thread (medians of 15 interleaved runs).
  static constexpr size_t kBufferSize = size_t{64} << 10;

  // Buffers output for `fd`, which must stay open while the sink is used.
  static OutputSink toDescriptor(int fd) { return OutputSink(fd, nullptr); }
  // The same, for a regular file that will be forced to the disk when
  // complete, starting its writeback early. The 16 MB CSV of 100,000
  // devices then waits 11.5 ms in the final sync instead of 18.1 ms (medians
  // of 5 interleaved runs; most of the rest is the journal's commit), with
  // megabyte steps (4 MiB steps: 12.5 ms).
  static OutputSink toFileSyncedLater(int fd) {
    return OutputSink(fd, nullptr, nullptr, kWritebackStep);
  }
  // Appends all output to `*out`, which must outlive the sink.
  static OutputSink toString(std::string* out) { return OutputSink(-1, out); }
  // Buffers output for `*writer`, which must outlive the sink.
  static OutputSink toWriter(Writer* writer) { return OutputSink(-1, nullptr, writer); }

  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Takes `bytes` in. Returns false when the file refused output, now or in an
  // earlier write or flush; error() then tells why.
  bool write(std::string_view bytes);

  // Passes the buffered bytes on to the file. Returns false when the file
  // refuses them, or refused output before.
  bool flush();

  // The file system's refusal, or nullopt while none happened.
  const std::optional<Error>& error() const { return error_; }

 private:
  OutputSink(int fd, std::string* out, Writer* writer = nullptr, size_t writebackStep = 0)
      : fd_(fd), out_(out), writer_(writer), writebackStep_(writebackStep) {}

  // Writes all of `bytes` to the file, retrying after interruptions and short
  // writes; records the refusal and returns false on failure.
  bool passOn(std::string_view bytes);

  // Starts writing to the disk what was passed on since the last start, once
  // that is at least writebackStep_ bytes (0: never).
  void startWriteback();
  static constexpr size_t kWritebackStep = size_t{1} << 20;

  int fd_;
  std::string* out_;
  Writer* writer_;
  size_t used_ = 0;
  size_t writebackStep_ = 0;
  uint64_t passedOn_ = 0;       // bytes passed on to the file
  uint64_t writebackFrom_ = 0;  // where the next writeback starts
  std::optional<Error> error_;
  char buffer_[kBufferSize];
};

}  // namespace scan_report
