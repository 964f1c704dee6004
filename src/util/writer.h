// The one output path of the program. The report and the driver print through a
// Writer; the program's Writer passes every print straight to a file descriptor
// (standard output) in one write, so a line already printed stays printed when a
// fatal stop follows. Tests use a Writer that appends to a string instead.
//
// Write errors on a descriptor are ignored: a closed standard output never stops
// the run (SIGPIPE must be ignored by the program for that).
#pragma once

#include <string>
#include <string_view>

namespace scan_report {

class Writer {
 public:
  // Writes through to `fd` at once; errors are ignored.
  static Writer toDescriptor(int fd) { return Writer(fd, nullptr); }
  // Appends everything to `*sink`, which must outlive the writer.
  static Writer toString(std::string* sink) { return Writer(-1, sink); }

  // Prints `text` as one write. Texts may hold NUL bytes.
  void print(std::string_view text);
  // Prints `text` followed by a line feed, as one write.
  void println(std::string_view text);

 private:
  Writer(int fd, std::string* sink) : fd_(fd), sink_(sink) {}
  int fd_;
  std::string* sink_;
};

}  // namespace scan_report
