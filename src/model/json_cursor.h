// JsonCursor: the token level of the strict JSON reader. It walks one buffer of
// bytes once, from the front, and offers what the record decoder needs: white
// space, strings (decoded and repaired), numbers, literals, and whole values
// walked without recursion (skipped, or fed to a sink that stores them).
//
// Contract:
// - The grammar is RFC 8259's exactly. White space is only space, tab, CR, LF.
// - Every read either succeeds and moves past its token, or fails: it returns
//   false and records the first error (what was wrong, and the byte where it
//   was found). After a failure the cursor is not used again.
// - Strings: escapes are decoded, surrogate pairs joined, an unpaired surrogate
//   escape becomes U+FFFD, and each byte that is not part of a valid UTF-8
//   sequence becomes one U+FFFD. A string without escapes and with valid UTF-8
//   comes back as a view into the buffer; any other comes back in a scratch
//   buffer that the next string read reuses. keep() copies either into the
//   arena, so nothing kept points into the buffer.
// - The owner may reuse the bytes behind the cursor while reading (see
//   forgetBefore()); errors still tell their line and column.
// - Nesting deeper than kMaxDepth arrays and objects fails; the top-level value
//   is level 1.
// - Nothing here recurses, whatever the input.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_number.h"
#include "util/arena.h"
#include "util/utf8.h"

namespace scan_report {

inline constexpr int kMaxDepth = 10000;

// The three literal values of JSON.
enum class JsonLiteral : uint8_t { kNull, kFalse, kTrue };

// The first byte at or after `p` that ends a plain run inside a string: '"',
// '\\', a control character, or (when kStopAtNonAscii) a byte >= 0x80; `end`
// when there is none. Looks at eight bytes per step.
template <bool kStopAtNonAscii>
inline const char* findStringSpecial(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    // Each term flags (in the byte's top bit) the bytes that equal '"', equal
    // '\\', or are below 0x20. A borrow can only flag bytes after a true hit,
    // so the lowest flag is always a true one.
    const uint64_t quote = word ^ (kOnes * '"');
    const uint64_t backslash = word ^ (kOnes * '\\');
    uint64_t hits = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                    ((word - kOnes * 0x20) & ~word);
    if constexpr (kStopAtNonAscii) hits |= word;
    hits &= kHigh;
    if (hits != 0) return p + std::countr_zero(hits) / 8;
    p += 8;
  }
  for (; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || (kStopAtNonAscii && c >= 0x80)) break;
  }
  return p;
}

class JsonCursor {
 public:
  JsonCursor(const char* bytes, size_t size, Arena& arena)
      : begin_(bytes), forgotten_(bytes), p_(bytes), end_(bytes + size), arena_(arena) {}

  const char* pos() const { return p_; }
  bool atEnd() const { return p_ == end_; }
  // The next byte, or 0 at the end (a NUL byte is never valid outside strings).
  unsigned char peek() const { return p_ != end_ ? static_cast<unsigned char>(*p_) : 0; }
  void advance() { ++p_; }

  void skipWhitespace() {
    constexpr uint64_t kBlanks = 0x2020202020202020ULL;
    while (p_ != end_) {
      const char c = *p_;
      if (c == ' ' && end_ - p_ >= 8) {
        // Indentation comes in runs of blanks: take up to eight at once.
        uint64_t word;
        std::memcpy(&word, p_, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        const uint64_t other = word ^ kBlanks;
        p_ += other == 0 ? 8 : std::countr_zero(other) / 8;
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++p_;
      } else {
        return;
      }
    }
  }

  // Reads the string at the cursor (which is at its opening quote). `out` is a
  // view into the buffer or, for a decoded string, into the scratch buffer.
  bool readString(std::string_view& out) {
    const char* start = p_ + 1;
    const char* q = start;
    for (;;) {
      q = findStringSpecial<true>(q, end_);
      if (q == end_) return failUnterminatedString();
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') {
        out = std::string_view(start, static_cast<size_t>(q - start));
        p_ = q + 1;
        return true;
      }
      if (c >= 0x80) {
        const size_t length =
            utf8::validSequenceLength(reinterpret_cast<const unsigned char*>(q),
                                      reinterpret_cast<const unsigned char*>(end_));
        if (length != 0) {
          q += length;
          continue;
        }
      }
      return readDecodedString(start, q, out);
    }
  }

  // `text`, the result of the latest readString, copied into the arena.
  std::string_view keep(std::string_view text) { return arena_.copyText(text); }

  // Promises that the bytes before `upTo` (not past the cursor) are never read
  // again, so their owner may reuse them. Counts their lines first, for the
  // position of a later error.
  void forgetBefore(const char* upTo);

  // Checks the string at the cursor without decoding it.
  bool skipString();

  // Reads the number at the cursor (at '-' or a digit).
  bool readNumber(NumberLiteral& out) {
    const char* q = p_;
    if (!scanNumber(q, end_, out)) {
      p_ = q;
      return failUnexpected("a digit");
    }
    p_ = q;
    return true;
  }

  // Reads `word` ("true", "false" or "null") at the cursor.
  bool readLiteral(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) >= word.size() &&
        std::memcmp(p_, word.data(), word.size()) == 0) {
      p_ += word.size();
      return true;
    }
    return failInvalidLiteral(word);
  }

  // Walks the value at the cursor and everything inside it, checking the
  // grammar and the nesting limit. `depth` is the nesting level of the
  // container that holds the value. The sink hears of each part in file order:
  //   openObject(), openArray(), close()      containers
  //   key(cursor)                             reads an object member's key
  //   string(cursor)                          reads a string value
  //   number(literal), literal(kind)          the other scalars
  // Each returns false to stop after recording an error through fail().
  template <typename Sink>
  bool walkValue(int depth, Sink& sink);

  // Checks the value at the cursor and moves past it.
  bool skipValue(int depth);

  // Records an error at `at` and returns false.
  bool fail(const char* at, std::string what);
  // Records "unexpected <what is at the cursor>; expected <expected>".
  bool failUnexpected(std::string_view expected);
  // Describes what starts at the cursor: "a string", "an object", ...; or the
  // unexpected byte or end of input when no value starts there.
  std::string describeNext() const;

  // The recorded error: what and where ("... at line L, column C").
  std::string errorReason() const;

 private:
  template <typename Sink>
  bool readMemberKey(Sink& sink);
  bool readDecodedString(const char* start, const char* q, std::string_view& out);
  bool decodeEscape(const char*& q);
  bool failUnterminatedString();
  bool failInvalidLiteral(std::string_view word);

  const char* begin_;
  // The bytes before forgotten_ are never read again: they hold
  // forgottenLines_ line ends, the last of them at lastForgottenLineEnd_
  // (nullptr when none).
  const char* forgotten_;
  size_t forgottenLines_ = 0;
  const char* lastForgottenLineEnd_ = nullptr;
  const char* p_;
  const char* end_;
  Arena& arena_;
  std::string scratch_;
  // The containers open in walkValue, innermost last: '{' or '['.
  std::vector<char> open_;
  const char* errorAt_ = nullptr;
  std::string errorWhat_;
};

template <typename Sink>
bool JsonCursor::readMemberKey(Sink& sink) {
  if (peek() != '"') return failUnexpected("a string key");
  if (!sink.key(*this)) return false;
  skipWhitespace();
  if (peek() != ':') return failUnexpected("':'");
  ++p_;
  skipWhitespace();
  return true;
}

template <typename Sink>
bool JsonCursor::walkValue(int depth, Sink& sink) {
  const size_t base = open_.size();
  for (;;) {
    // A value starts at the cursor.
    const unsigned char c = peek();
    switch (c) {
      case '{':
      case '[': {
        const size_t level = static_cast<size_t>(depth) + (open_.size() - base) + 1;
        if (level > static_cast<size_t>(kMaxDepth)) {
          return fail(p_, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        if (!(c == '{' ? sink.openObject() : sink.openArray())) return false;
        ++p_;
        skipWhitespace();
        if (peek() == (c == '{' ? '}' : ']')) {
          ++p_;
          if (!sink.close()) return false;
          break;
        }
        open_.push_back(static_cast<char>(c));
        if (c == '{' && !readMemberKey(sink)) return false;
        continue;
      }
      case '"':
        if (!sink.string(*this)) return false;
        break;
      case 't':
        if (!readLiteral("true") || !sink.literal(JsonLiteral::kTrue)) return false;
        break;
      case 'f':
        if (!readLiteral("false") || !sink.literal(JsonLiteral::kFalse)) return false;
        break;
      case 'n':
        if (!readLiteral("null") || !sink.literal(JsonLiteral::kNull)) return false;
        break;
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
      case '9': {
        NumberLiteral number;
        if (!readNumber(number) || !sink.number(number)) return false;
        break;
      }
      default:
        return failUnexpected("a value");
    }
    // A value is complete: close the containers that end here, then go on
    // with the next element or member.
    for (;;) {
      if (open_.size() == base) return true;
      skipWhitespace();
      const unsigned char next = peek();
      const bool inObject = open_.back() == '{';
      if (next == ',') {
        ++p_;
        skipWhitespace();
        if (inObject && !readMemberKey(sink)) return false;
        break;
      }
      if (next != (inObject ? '}' : ']'))
        return failUnexpected(inObject ? "',' or '}'" : "',' or ']'");
      ++p_;
      open_.pop_back();
      if (!sink.close()) return false;
    }
  }
}

}  // namespace scan_report
