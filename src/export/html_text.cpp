#include "export/html_text.h"

#include <array>

#include "util/utf8.h"

namespace scan_report {
namespace {

// Markup characters, C0 controls, DEL, and every byte of a multi-byte
// sequence (which is checked before it is copied).
constexpr std::array<bool, 256> kNeedsLook = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'&', '<', '>', '"', '\''}) table[c] = true;
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  for (int c = 0x7F; c < 0x100; ++c) table[c] = true;
  return table;
}();

std::string_view markupReplacement(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return "&#39;";
  }
}

// Whether any of the 8 bytes at `p` needs a look; one branch for all of them.
bool anyNeedsLook(const char* p) {
  bool any = false;
  for (size_t k = 0; k < 8; ++k) any |= kNeedsLook[static_cast<unsigned char>(p[k])];
  return any;
}

char32_t decodeValid(const unsigned char* p, size_t length) {
  if (length == 2) return (char32_t{p[0]} & 0x1F) << 6 | (p[1] & 0x3F);
  if (length == 3) return (char32_t{p[0]} & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  return (char32_t{p[0]} & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

bool forbiddenInHtml(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

void appendHtmlText(std::string& out, std::string_view text) {
  // Most texts need no escaping at all: skip over clean runs 8 bytes at a time.
  size_t i = 0;
  while (i + 8 <= text.size() && !anyNeedsLook(text.data() + i)) i += 8;
  size_t plainFrom = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = bytes + text.size();
  while (i < text.size()) {
    const unsigned char c = bytes[i];
    if (!kNeedsLook[c]) {
      ++i;
      continue;
    }
    size_t length = 1;
    if (c >= 0x80) {
      length = utf8::validSequenceLength(bytes + i, end);
      if (length != 0 && !forbiddenInHtml(decodeValid(bytes + i, length))) {
        i += length;  // an ordinary character: copied with its run
        continue;
      }
      if (length == 0) length = 1;
    }
    out.append(text, plainFrom, i - plainFrom);
    if (c < 0x20) {
      utf8::append(out, char32_t{0x2400} + c);
    } else if (c == 0x7F) {
      out.append("\xE2\x90\xA1");  // U+2421 SYMBOL FOR DELETE
    } else if (c >= 0x80) {
      out.append(utf8::kReplacement);
    } else {
      out.append(markupReplacement(static_cast<char>(c)));
    }
    i += length;
    plainFrom = i;
  }
  out.append(text, plainFrom, text.size() - plainFrom);
}

void appendHtmlIsolated(std::string& out, std::string_view text) {
  out.append("\xE2\x81\xA8");  // U+2068 FIRST STRONG ISOLATE
  appendHtmlText(out, text);
  out.append("\xE2\x81\xA9");  // U+2069 POP DIRECTIONAL ISOLATE
}

}  // namespace scan_report
