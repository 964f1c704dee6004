#include "model/json_cursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace scan_report {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the four hex digits of a \u escape at `p` (with at least four bytes
// before `end`).
bool readHex4(const char* p, const char* end, char32_t& out) {
  if (end - p < 4) return false;
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  out = value;
  return true;
}

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A byte for a message: 'x' when printable ASCII, else its hex value.
std::string describeByte(unsigned char c) {
  char text[16];
  if (c >= 0x20 && c < 0x7F) {
    std::snprintf(text, sizeof text, "'%c'", c);
  } else {
    std::snprintf(text, sizeof text, "byte 0x%02X", c);
  }
  return text;
}

// A null sink: walking with it only checks the value.
struct SkipSink {
  bool openObject() { return true; }
  bool openArray() { return true; }
  bool close() { return true; }
  bool key(JsonCursor& cursor) { return cursor.skipString(); }
  bool string(JsonCursor& cursor) { return cursor.skipString(); }
  bool number(const NumberLiteral&) { return true; }
  bool literal(JsonLiteral) { return true; }
};

}  // namespace

bool JsonCursor::readDecodedString(const char* start, const char* q, std::string_view& out) {
  scratch_.assign(start, q);
  for (;;) {
    const char* run = q;
    q = findStringSpecial<true>(q, end_);
    scratch_.append(run, q);
    if (q == end_) return failUnterminatedString();
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      p_ = q + 1;
      out = scratch_;
      return true;
    }
    if (c == '\\') {
      if (!decodeEscape(q)) return false;
    } else if (c < 0x20) {
      return fail(q, "control character " + describeByte(c) + " in a string");
    } else {
      const size_t length = utf8::validSequenceLength(reinterpret_cast<const unsigned char*>(q),
                                                      reinterpret_cast<const unsigned char*>(end_));
      if (length != 0) {
        scratch_.append(q, length);
        q += length;
      } else {
        scratch_.append(utf8::kReplacement);
        ++q;
      }
    }
  }
}

// Decodes the escape at `q` (at its backslash) into the scratch buffer and moves
// `q` past it.
bool JsonCursor::decodeEscape(const char*& q) {
  if (end_ - q < 2) return failUnterminatedString();
  char simple = 0;
  switch (q[1]) {
    case '"':
      simple = '"';
      break;
    case '\\':
      simple = '\\';
      break;
    case '/':
      simple = '/';
      break;
    case 'b':
      simple = '\b';
      break;
    case 'f':
      simple = '\f';
      break;
    case 'n':
      simple = '\n';
      break;
    case 'r':
      simple = '\r';
      break;
    case 't':
      simple = '\t';
      break;
    case 'u':
      break;
    default:
      return fail(q, "invalid escape in a string");
  }
  if (q[1] != 'u') {
    scratch_.push_back(simple);
    q += 2;
    return true;
  }
  char32_t unit = 0;
  if (!readHex4(q + 2, end_, unit)) return fail(q, "invalid \\u escape in a string");
  q += 6;
  if (isHighSurrogate(unit)) {
    // Joined only with a low surrogate escape right after it; anything else
    // (including a bad escape, reported on its own turn) is left for later.
    char32_t low = 0;
    if (end_ - q >= 6 && q[0] == '\\' && q[1] == 'u' && readHex4(q + 2, end_, low) &&
        isLowSurrogate(low)) {
      utf8::append(scratch_, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      q += 6;
    } else {
      scratch_.append(utf8::kReplacement);
    }
  } else if (isLowSurrogate(unit)) {
    scratch_.append(utf8::kReplacement);
  } else {
    utf8::append(scratch_, unit);
  }
  return true;
}

bool JsonCursor::skipString() {
  const char* q = p_ + 1;
  for (;;) {
    q = findStringSpecial<false>(q, end_);
    if (q == end_) return failUnterminatedString();
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      p_ = q + 1;
      return true;
    }
    if (c < 0x20) return fail(q, "control character " + describeByte(c) + " in a string");
    // A backslash: check the escape.
    if (end_ - q < 2) return failUnterminatedString();
    const char e = q[1];
    if (e == 'u') {
      char32_t unit = 0;
      if (!readHex4(q + 2, end_, unit)) return fail(q, "invalid \\u escape in a string");
      q += 6;
    } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
               e == 't') {
      q += 2;
    } else {
      return fail(q, "invalid escape in a string");
    }
  }
}

bool JsonCursor::skipValue(int depth) {
  SkipSink sink;
  return walkValue(depth, sink);
}

bool JsonCursor::fail(const char* at, std::string what) {
  if (errorAt_ == nullptr) {
    errorAt_ = at;
    errorWhat_ = std::move(what);
  }
  return false;
}

std::string JsonCursor::describeNext() const {
  if (atEnd()) return "the end of the input";
  switch (peek()) {
    case '"':
      return "a string";
    case '{':
      return "an object";
    case '[':
      return "an array";
    case 't':
    case 'f':
      return "a boolean";
    case 'n':
      return "null";
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return "a number";
    default:
      return describeByte(peek());
  }
}

bool JsonCursor::failUnexpected(std::string_view expected) {
  std::string what =
      atEnd() ? std::string("unexpected end of input") : "unexpected " + describeByte(peek());
  what.append("; expected ").append(expected);
  return fail(p_, std::move(what));
}

bool JsonCursor::failUnterminatedString() {
  p_ = end_;
  return fail(end_, "unexpected end of input inside a string");
}

bool JsonCursor::failInvalidLiteral(std::string_view word) {
  return fail(p_, "invalid literal; expected " + std::string(word));
}

void JsonCursor::forgetBefore(const char* upTo) {
  if (upTo <= forgotten_) return;
  for (const char* q = forgotten_;;) {
    q = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(upTo - q)));
    if (q == nullptr) break;
    ++forgottenLines_;
    lastForgottenLineEnd_ = q;
    ++q;
  }
  forgotten_ = upTo;
}

std::string JsonCursor::errorReason() const {
  const char* at = errorAt_ != nullptr ? errorAt_ : p_;
  // Errors lie at or ahead of the cursor, never in the forgotten bytes.
  if (at < forgotten_) at = forgotten_;
  const size_t line = 1 + forgottenLines_ + static_cast<size_t>(std::count(forgotten_, at, '\n'));
  const char* lineStart = at;
  while (lineStart != forgotten_ && lineStart[-1] != '\n') --lineStart;
  if (lineStart == forgotten_) {
    lineStart = lastForgottenLineEnd_ != nullptr ? lastForgottenLineEnd_ + 1 : begin_;
  }
  const size_t column = 1 + static_cast<size_t>(at - lineStart);
  return errorWhat_ + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace scan_report
