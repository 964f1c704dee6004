// A strict reader of JSON syntax, written apart from the tool's own JSON code
// so that it can judge what the JSON export writes: one value (object, array,
// string, number, true, false, null) with optional white space around it, as
// the JSON standard defines them, in valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), with no control character unescaped in
// a string and every \u escape well formed (a high surrogate followed by a low
// one). Nesting deeper than kMaxJsonDepth counts as invalid, so the reader's
// own stack stays small. isValidUtf8 applies the same UTF-8 rules to any text.
#pragma once

#include <cstddef>
#include <string_view>

namespace scan_report::testing {

inline constexpr int kMaxJsonDepth = 64;

class JsonSyntax {
 public:
  // True when `text` is valid UTF-8 by the same rules as the strings below.
  static bool validUtf8(std::string_view text) {
    JsonSyntax reader(text);
    while (reader.more()) {
      if (reader.peek() < 0x80) {
        ++reader.at_;
      } else if (!reader.utf8()) {
        return false;
      }
    }
    return true;
  }

  // True when `text` is exactly one valid JSON document.
  static bool valid(std::string_view text) {
    JsonSyntax reader(text);
    reader.space();
    if (!reader.value(0)) return false;
    reader.space();
    return reader.at_ == text.size();
  }

 private:
  explicit JsonSyntax(std::string_view text) : text_(text) {}

  bool more() const { return at_ < text_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(text_[at_]); }
  bool take(char c) {
    if (!more() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void space() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }

  bool value(int depth) {
    if (!more()) return false;
    switch (peek()) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  bool object(int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++at_;  // '{'
    space();
    if (take('}')) return true;
    for (;;) {
      space();
      if (!more() || peek() != '"' || !string()) return false;
      space();
      if (!take(':')) return false;
      space();
      if (!value(depth)) return false;
      space();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool array(int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++at_;  // '['
    space();
    if (take(']')) return true;
    for (;;) {
      space();
      if (!value(depth)) return false;
      space();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  bool digits() {
    const size_t start = at_;
    while (more() && peek() >= '0' && peek() <= '9') ++at_;
    return at_ > start;
  }

  bool number() {
    take('-');
    if (take('0')) {
      if (more() && peek() >= '0' && peek() <= '9') return false;  // no leading zeros
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }

  // Four hexadecimal digits after "\u"; -1 when they are not.
  long hex4() {
    if (text_.size() - at_ < 4) return -1;
    long v = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = peek();
      ++at_;
      v *= 16;
      if (c >= '0' && c <= '9') {
        v += c - '0';
      } else if (c >= 'a' && c <= 'f') {
        v += c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        v += c - 'A' + 10;
      } else {
        return -1;
      }
    }
    return v;
  }

  bool escape() {
    if (!more()) return false;
    const unsigned char c = peek();
    ++at_;
    if (c != 'u')
      return std::string_view("\"\\/bfnrt").find(static_cast<char>(c)) != std::string_view::npos;
    const long unit = hex4();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;  // a lone low surrogate
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (!take('\\') || !take('u')) return false;
    const long low = hex4();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  // One UTF-8 sequence of two to four bytes, its first byte at at_.
  bool utf8() {
    const unsigned char lead = peek();
    size_t length;
    unsigned long cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      return false;
    }
    if (text_.size() - at_ < length) return false;
    for (size_t i = 1; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text_[at_ + i]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    at_ += length;
    return true;
  }

  bool string() {
    ++at_;  // '"'
    while (more()) {
      const unsigned char c = peek();
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        if (!escape()) return false;
      } else if (c < 0x80) {
        ++at_;
      } else if (!utf8()) {
        return false;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

inline bool isValidUtf8(std::string_view text) { return JsonSyntax::validUtf8(text); }

}  // namespace scan_report::testing
