#include "util/terminal_text.h"

namespace scan_report {
namespace {

bool isC0OrDelete(unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7F; }

// The second byte of a UTF-8 encoded U+0080 to U+009F, after 0xC2.
bool isC1Tail(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

}  // namespace

size_t makeTerminalSafe(char* data, size_t size) {
  size_t out = 0;
  for (size_t in = 0; in < size;) {
    const auto c = static_cast<unsigned char>(data[in]);
    if (isC0OrDelete(c)) {
      data[out++] = '?';
      ++in;
    } else if (c == 0xC2 && in + 1 < size && isC1Tail(static_cast<unsigned char>(data[in + 1]))) {
      data[out++] = '?';
      in += 2;
    } else {
      data[out++] = data[in++];
    }
  }
  return out;
}

std::string terminalSafe(std::string_view text) {
  std::string safe(text);
  safe.resize(makeTerminalSafe(safe.data(), safe.size()));
  return safe;
}

size_t splitForTerminal(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // Only the byte before the cut matters: cutting after 0xC2 could part it
  // from a following 0x80 to 0x9F.
  return text[limit - 1] == '\xC2' ? limit - 1 : limit;
}

}  // namespace scan_report
