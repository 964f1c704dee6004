#include "util/writer.h"

#include <unistd.h>

#include <cerrno>

namespace scan_report {

void Writer::print(std::string_view text) {
  if (sink_ != nullptr) {
    sink_->append(text);
    return;
  }
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // A closed or failing output is ignored by design.
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void Writer::println(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  print(line);
}

}  // namespace scan_report
