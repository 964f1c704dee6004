#include "util/writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/platform_reason.h"
#include "util/terminal_text.h"

namespace scan_report {

Writer Writer::toDescriptor(int fd) {
  return Writer(fd, nullptr, ::isatty(fd) == 1 ? Controls::kShowAsQuestionMarks : Controls::kKeep);
}

void Writer::print(std::string_view text) {
  if (controls_ == Controls::kKeep) {
    emit(text);
    return;
  }
  // Filtered piece by piece on the stack, so that even a large print takes
  // no memory (a fatal stop for lack of memory still prints).
  char piece[4096];
  while (!text.empty()) {
    const size_t take = splitForTerminal(text, sizeof piece);
    std::memcpy(piece, text.data(), take);
    emit({piece, makeTerminalSafe(piece, take)});
    text.remove_prefix(take);
  }
}

void Writer::println(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  print(line);
}

void Writer::emit(std::string_view bytes) {
  if (sink_ != nullptr) {
    sink_->append(bytes);
    return;
  }
  while (!failed_ && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      // A reader that went away is no failure of the run: `| head` is fine.
      if (n < 0 && errno != EPIPE) error_.emplace(platformReason(errno));
      if (n == 0) error_.emplace("short write");
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace scan_report
