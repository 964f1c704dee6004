#include "model/json_cursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "util/line_ends.h"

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

bool JsonCursor::readDecodedString(const char* q, std::string_view& out) {
  scratch_.assign(p_ + 1, q);
  for (;;) {
    const char* run = q;
    q = findStringSpecialPadded<true>(q);
    scratch_.append(run, q);
    // What is decoded is done with: the buffer keeps only the bytes from here
    // on, so a long string is read through the buffer without growing it.
    p_ = q;
    if (q == end_) {
      if (more(q)) continue;
      return failUnterminatedString();
    }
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
      ensure(q, utf8::kMaxSequenceLength);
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
  ensure(q, 12);  // the longest escape: a surrogate pair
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

template <bool kKeep>
bool JsonCursor::finishString(const char* q) {
  for (;; q = findStringSpecialPadded<kKeep>(q)) {
    if (q == end_) {
      // A string longer than half the buffer is not kept whole in it: one to
      // keep goes on in the scratch buffer, one to skip is dropped as it is
      // checked. So the buffer does not grow (and is not zeroed and copied as
      // it doubles) for a long text. Loading one 100 MB text: 188,000 minor
      // page faults and 2.6-3.1 s of CPU before, 57,000 and 0.8 s after.
      if (static_cast<size_t>(end_ - p_) > capacity_ / 2) {
        if constexpr (kKeep) return readDecodedString(q, slowString_);
        p_ = q;
      }
      if (more(q)) continue;
      return failUnterminatedString();
    }
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      if constexpr (kKeep) slowString_ = std::string_view(p_ + 1, static_cast<size_t>(q - p_ - 1));
      p_ = q + 1;
      return true;
    }
    if constexpr (kKeep) {
      if (c >= 0x80) {
        ensure(q, utf8::kMaxSequenceLength);
        const size_t length =
            utf8::validSequenceLength(reinterpret_cast<const unsigned char*>(q),
                                      reinterpret_cast<const unsigned char*>(end_));
        if (length != 0) {
          q += length;
          continue;
        }
      }
      return readDecodedString(q, slowString_);
    } else {
      if (c < 0x20) return fail(q, "control character " + describeByte(c) + " in a string");
      // A backslash: check the escape.
      ensure(q, 6);
      if (end_ - q < 2) return failUnterminatedString();
      const char e = q[1];
      if (e == 'u') {
        char32_t unit = 0;
        if (!readHex4(q + 2, end_, unit)) return fail(q, "invalid \\u escape in a string");
        q += 6;
      } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' ||
                 e == 'r' || e == 't') {
        q += 2;
      } else {
        return fail(q, "invalid escape in a string");
      }
    }
  }
}

template bool JsonCursor::finishString<true>(const char* q);
template bool JsonCursor::finishString<false>(const char* q);

bool JsonCursor::skipValue(int depth) {
  SkipSink sink;
  return walkValue(depth, sink);
}

bool JsonCursor::fail(const char* at, std::string what) {
  if (failed_) return false;
  failed_ = true;
  // The position is worked out now, while the bytes before `at` are still in
  // the buffer.
  const char* base = buffer_.get();
  uint64_t line = 1 + droppedLines_;
  uint64_t column = 1 + droppedColumn_ + static_cast<uint64_t>(at - base);
  for (const char* q = base;; ++q) {
    q = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(at - q)));
    if (q == nullptr) break;
    ++line;
    column = static_cast<uint64_t>(at - q);
  }
  error_ = std::move(what);
  error_.append(" at line ").append(std::to_string(line));
  error_.append(", column ").append(std::to_string(column));
  return false;
}

std::string JsonCursor::describeNext() {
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
    default:
      return startsNumber(peek()) ? "a number" : describeByte(peek());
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

JsonCursor::JsonCursor(ByteSource& source, Arena& arena)
    : source_(source),
      arena_(arena),
      // Not zeroed as a whole: only the bytes that the scans may load past
      // the end of what is read are (here and in more()), so that they never
      // load bytes that were never written, while a small input touches only
      // the memory it fills. Under the sanitizers, where each buffer is
      // mapped afresh, the pipeline tests of parallel loads and truncated
      // files took 53 s of CPU (1.8 M page faults) with the whole buffer
      // zeroed, 31 s (0.6 M) without.
      capacity_(bufferSizeFor(source.sizeHint())),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_ + kStringScanPadding)),
      p_(buffer_.get()),
      end_(buffer_.get()) {
  std::memset(buffer_.get(), 0, kStringScanPadding);
}

bool JsonCursor::more(const char*& q) {
  if (ended_) return false;
  if (pinned_ != nullptr) {
    pinScratch_.assign(*pinned_);
    *pinned_ = pinScratch_;
    pinned_ = nullptr;
  }
  char* base = buffer_.get();
  // The bytes before the cursor are done with: count their line ends for the
  // position of a later error, then drop them.
  const auto done = static_cast<size_t>(p_ - base);
  const uint64_t lines = countLineEnds(base, p_);
  droppedLines_ += lines;
  if (lines == 0) {
    droppedColumn_ += done;
  } else {
    const char* lineStart = p_;
    while (lineStart[-1] != '\n') --lineStart;
    droppedColumn_ = static_cast<uint64_t>(p_ - lineStart);
  }
  const auto kept = static_cast<size_t>(end_ - p_);
  const auto at = static_cast<size_t>(q - p_);
  if (kept > capacity_ / 2) {
    // A token longer than half the buffer: grow, so that reading it whole
    // costs time in proportion to its length.
    auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2 + kStringScanPadding);
    std::memcpy(larger.get(), p_, kept);
    buffer_ = std::move(larger);
    capacity_ *= 2;
    base = buffer_.get();
  } else if (done != 0) {
    std::memmove(base, p_, kept);
  }
  p_ = base;
  end_ = base + kept;
  q = p_ + at;
  const size_t got = source_.read(base + kept, capacity_ - kept);
  end_ += got;
  std::memset(base + kept + got, 0, kStringScanPadding);
  if (got == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

bool JsonCursor::readNumberOnward(NumberLiteral& out) {
  for (;;) {
    const char* q = p_;
    const bool ok = scanNumber(q, end_, out);
    // A literal that runs to the buffer's end may go on past it: read on and
    // scan it again whole.
    if (q == end_ && !ended_) {
      more(q);  // moves the buffer, so scan again even when nothing came
      continue;
    }
    p_ = q;
    return ok || failUnexpected("a digit");
  }
}

bool JsonCursor::startsWith(std::string_view prefix) {
  ensure(p_, prefix.size());
  return static_cast<size_t>(end_ - p_) >= prefix.size() &&
         std::memcmp(p_, prefix.data(), prefix.size()) == 0;
}

}  // namespace scan_report
