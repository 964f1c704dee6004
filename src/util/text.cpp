#include "util/text.h"

#include "util/utf8.h"

namespace scan_report {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isAsciiWhiteSpace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// The last character of `text` (not empty), as decoding from the front would
// meet it; an invalid or truncated tail gives U+FFFD with length 1. Sequences
// are at most four bytes, and a valid one starts at the nearest byte before the
// end that is not a continuation byte: no earlier sequence can reach past it.
DecodedChar decodeLastChar(std::string_view text) {
  size_t start = text.size() - 1;
  const size_t lowest = text.size() >= 4 ? text.size() - 4 : 0;
  while (start > lowest && utf8::isContinuation(static_cast<unsigned char>(text[start]))) --start;
  const DecodedChar c = decodeFirstChar(text.substr(start));
  if (start + c.length == text.size()) return c;
  return {kReplacement, 1};
}

// The split of `ip` after its third piece: the length of "a.b.c", or npos when
// there are fewer than three pieces.
size_t subnetPrefixLength(std::string_view ip) {
  const size_t first = ip.find('.');
  if (first == std::string_view::npos) return std::string_view::npos;
  const size_t second = ip.find('.', first + 1);
  if (second == std::string_view::npos) return std::string_view::npos;
  const size_t third = ip.find('.', second + 1);
  return third == std::string_view::npos ? ip.size() : third;
}

}  // namespace

bool isWhiteSpace(char32_t c) {
  if (c < 0x80) return isAsciiWhiteSpace(static_cast<unsigned char>(c));
  switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

DecodedChar decodeFirstChar(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  if (p[0] < 0x80) return {p[0], 1};
  const size_t length = utf8::validSequenceLength(p, p + text.size());
  if (length == 0) return {kReplacement, 1};
  // The lead byte keeps 5, 4 or 3 bits of the code point for 2, 3 or 4 bytes.
  char32_t value = p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3F);
  return {value, length};
}

std::string_view trimWhiteSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[begin]);
    if (b < 0x80) {
      if (!isAsciiWhiteSpace(b)) break;
      ++begin;
      continue;
    }
    const DecodedChar c = decodeFirstChar(text.substr(begin));
    if (!isWhiteSpace(c.codePoint)) break;
    begin += c.length;
  }
  text.remove_prefix(begin);

  while (!text.empty()) {
    const unsigned char b = static_cast<unsigned char>(text.back());
    if (b < 0x80) {
      if (!isAsciiWhiteSpace(b)) break;
      text.remove_suffix(1);
      continue;
    }
    const DecodedChar c = decodeLastChar(text);
    // U+FFFD is not white space, so an invalid tail stops the trim.
    if (!isWhiteSpace(c.codePoint)) break;
    text.remove_suffix(c.length);
  }
  return text;
}

std::string extractSubnet(std::string_view ip) {
  const size_t length = subnetPrefixLength(ip);
  if (length == std::string_view::npos) return "unknown";
  std::string key;
  key.reserve(length + 5);
  key.append(ip.substr(0, length));
  key.append(".0/24");
  return key;
}

std::optional<std::string_view> subnetPrefix(std::string_view ip) {
  const size_t length = subnetPrefixLength(ip);
  if (length == std::string_view::npos) return std::nullopt;
  return ip.substr(0, length);
}

std::string cleanString(std::string_view s) {
  std::string out;
  appendCleanString(out, s);
  return out;
}

void appendCleanString(std::string& out, std::string_view s) {
  // Line breaks become blanks and blanks are trimmed anyway, and a quote is
  // never white space, so trimming first gives the same text with less work.
  const std::string_view trimmed = trimWhiteSpace(s);
  const size_t start = out.size();
  out.append(trimmed);
  for (size_t i = start; i < out.size(); ++i) {
    char& c = out[i];
    if (c == '\n' || c == '\r') {
      c = ' ';
    } else if (c == '"') {
      c = '\'';
    }
  }
}

}  // namespace scan_report
