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

}  // namespace

void appendHtmlText(std::string& out, std::string_view text) {
  size_t plainFrom = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!kNeedsEscape[static_cast<unsigned char>(text[i])]) continue;
    out.append(text, plainFrom, i - plainFrom);
    out.append(replacement(text[i]));
    plainFrom = i + 1;
  }
  out.append(text, plainFrom, text.size() - plainFrom);
}

}  // namespace scan_report
