// The one output path of the program. The report and the driver print through a
// Writer; the program's Writer passes every print straight to a file descriptor
// (standard output) in one write, so a line already printed stays printed when a
// fatal stop follows. Tests use a Writer that appends to a string instead.
//
// On a terminal, control characters in what is printed are shown as '?'
// (util/terminal_text.h), so device texts cannot drive the terminal; output to
// a pipe or a file keeps every byte.
//
// A write error never stops the run. A closed pipe (the reader went away, as
// with `| head`) is silent; any other error is kept and read back through
// error() when the run is done. After the first error of either kind nothing
// more is written, so a descriptor that failed once does not get parts of
// later lines. SIGPIPE must be ignored by the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace scan_report {

class Writer {
 public:
  // Whether control characters are passed on or shown as '?'.
  enum class Controls { kKeep, kShowAsQuestionMarks };

  // Writes through to `fd` at once; shows control characters as '?' when `fd`
  // is a terminal at the time of this call.
  static Writer toDescriptor(int fd);
  // Appends everything to `*sink`, which must outlive the writer.
  static Writer toString(std::string* sink, Controls controls = Controls::kKeep) {
    return Writer(-1, sink, controls);
  }

  // Prints `text`, as one write unless control characters are shown as '?'
  // (then in pieces of up to 4096 bytes). Texts may hold NUL bytes and be of
  // any size.
  void print(std::string_view text);
  // Prints `text` followed by a line feed, as one write.
  void println(std::string_view text);

  // The first write error other than a closed pipe, as the platform's reason
  // ("no space left on device"); nullopt while none happened.
  const std::optional<Error>& error() const { return error_; }

 private:
  Writer(int fd, std::string* sink, Controls controls)
      : fd_(fd), sink_(sink), controls_(controls) {}
  // Passes `bytes` on unchanged.
  void emit(std::string_view bytes);

  int fd_;
  std::string* sink_;
  Controls controls_;
  bool failed_ = false;
  std::optional<Error> error_;
};

}  // namespace scan_report
