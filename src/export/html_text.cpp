#include "export/html_text.h"

#include <array>

namespace scan_report {
namespace {

constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'&', '<', '>', '"', '\'', '\n', '\r', '\0'}) table[c] = true;
  return table;
}();

std::string_view replacement(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return "\xEF\xBF\xBD";  // NUL
  }
}

// Whether any of the 8 bytes at `p` needs escaping; one branch for all of them.
bool anyNeedsEscape(const char* p) {
  bool any = false;
  for (size_t k = 0; k < 8; ++k) any |= kNeedsEscape[static_cast<unsigned char>(p[k])];
  return any;
}

}  // namespace

void appendHtmlText(std::string& out, std::string_view text) {
  // Most texts need no escaping at all: skip over clean runs 8 bytes at a time.
  size_t i = 0;
  while (i + 8 <= text.size() && !anyNeedsEscape(text.data() + i)) i += 8;
  size_t plainFrom = 0;
  for (; i < text.size(); ++i) {
    if (!kNeedsEscape[static_cast<unsigned char>(text[i])]) continue;
    out.append(text, plainFrom, i - plainFrom);
    out.append(replacement(text[i]));
    plainFrom = i + 1;
  }
  out.append(text, plainFrom, text.size() - plainFrom);
}

}  // namespace scan_report
