// JsonCursor: the token level of the strict JSON reader. It reads its input
// once, from the front, through one small buffer that it reuses, and offers
// what the record decoder needs: white space, strings (decoded and repaired),
// numbers, literals, and whole values walked without recursion (skipped, or
// fed to a sink that stores them).
//
// Contract:
// - The grammar is RFC 8259's exactly. White space is only space, tab, CR, LF.
// - Every read either succeeds and moves past its token, or fails: it returns
//   false and records the first error (what was wrong, and its line and
//   column). After a failure the cursor is not used again.
// - Strings: escapes are decoded, surrogate pairs joined, an unpaired surrogate
//   escape becomes U+FFFD, and each byte that is not part of a valid UTF-8
//   sequence becomes one U+FFFD. A string without escapes and with valid UTF-8
//   comes back as a view into the buffer, unless it is longer than half the
//   buffer; any other comes back in a scratch buffer that the next string
//   read reuses. Either view lasts until the next
//   read of any kind (the buffer moves on): keep() copies it into the arena,
//   and readMemberName() keeps an object's key across the ':' after it.
// - A token is whole in the buffer while it is read: the buffer holds
//   kBufferSize bytes, or less for an input whose size the source says is
//   smaller (bufferSizeFor), and grows only for a longer token. A string is
//   the exception: one longer than half the buffer passes through it.
// - Nesting deeper than kMaxDepth arrays and objects fails; the top-level value
//   is level 1.
// - Nothing here recurses, whatever the input.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/byte_source.h"
#include "model/json_number.h"
#include "model/json_string_scan.h"
#include "util/arena.h"
#include "util/utf8.h"

namespace scan_report {

inline constexpr int kMaxDepth = 10000;

// The three literal values of JSON.
enum class JsonLiteral : uint8_t { kNull, kFalse, kTrue };

class JsonCursor {
 public:
  // The buffer's size: small enough to stay in the cache, large enough that
  // reads of the source are few.
  static constexpr size_t kBufferSize = size_t{256} << 10;
  static constexpr size_t kMinBufferSize = size_t{4} << 10;

  // The buffer for an input of about `sizeHint` bytes (0: unknown): room for
  // all of it and one byte more, so that one read takes it whole and the next
  // finds its end, between kMinBufferSize and kBufferSize. A small input then
  // takes only a little memory: under AddressSanitizer each buffer of
  // kBufferSize bytes is mapped afresh and unmapped after, and the pipeline
  // test that loads 1,000 generated databases on 1, 2 and 7 threads took
  // 26 s of CPU (722,000 page faults) with whole buffers, 20 s (568,000)
  // with buffers so sized.
  static constexpr size_t bufferSizeFor(size_t sizeHint) {
    if (sizeHint == 0 || sizeHint >= kBufferSize) return kBufferSize;
    return sizeHint < kMinBufferSize ? kMinBufferSize : sizeHint + 1;
  }

  JsonCursor(ByteSource& source, Arena& arena);

  // Where the cursor is, for an error about the token just read (valid until
  // the next read).
  const char* pos() const { return p_; }
  bool atEnd() { return p_ == end_ && !more(p_); }
  // The next byte, or 0 at the end (a NUL byte is never valid outside strings).
  unsigned char peek() {
    if (p_ == end_ && !more(p_)) return 0;
    return static_cast<unsigned char>(*p_);
  }
  void advance() { ++p_; }

  void skipWhitespace() {
    // Most tokens follow the one before with no white space between: one
    // test sees that (the byte at the end of the input is a NUL). -12 M
    // instructions at 20,000 devices.
    if (static_cast<unsigned char>(*p_) > ' ') return;
    for (;;) {
      if (p_ == end_ && !more(p_)) return;
      const char c = *p_;
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++p_;
      } else {
        return;
      }
    }
  }

  // Reads the string at the cursor (which is at its opening quote). `out` is a
  // view into the buffer or, for a decoded string, into the scratch buffer.
  bool readString(std::string_view& out) {
    // Most strings end at their first special byte: that case is taken here
    // and the rest out of line, which keeps this small enough to inline (the
    // NUL at the end of the buffer is not a quote). With skipString alike,
    // -19 M instructions at 20,000 devices, one thread.
    const char* q = findStringSpecialPadded<true>(p_ + 1);
    if (*q == '"') [[likely]] {
      out = std::string_view(p_ + 1, static_cast<size_t>(q - p_ - 1));
      p_ = q + 1;
      return true;
    }
    if (!finishString<true>(q)) return false;
    out = slowString_;
    return true;
  }

  // Reads an object member's name and the ':' after it, with the white space
  // around it; `name` stays valid until the next read.
  bool readMemberName(std::string_view& name) {
    if (peek() != '"') return failUnexpected("a string key");
    if (!readString(memberName_)) return false;
    // A name read in place would go with the buffer if the white space after
    // it ran past the buffer's end: more() then copies it. The name is read
    // into a member, which the caller's loop need not keep in memory (-0.3 M
    // instructions at 20,000 devices).
    pinned_ = &memberName_;
    skipWhitespace();
    const bool colon = peek() == ':';
    if (colon) {
      ++p_;
      skipWhitespace();
    }
    pinned_ = nullptr;
    name = memberName_;
    return colon || failUnexpected("':'");
  }

  // `text`, the result of the latest readString, copied into the arena.
  std::string_view keep(std::string_view text) { return arena_.copyText(text); }

  // Checks the string at the cursor without decoding it.
  bool skipString() {
    const char* q = findStringSpecialPadded<false>(p_ + 1);
    if (*q == '"') [[likely]] {
      p_ = q + 1;
      return true;
    }
    return finishString<false>(q);
  }

  // Reads the number at the cursor (at '-' or a digit).
  bool readNumber(NumberLiteral& out) {
    // A literal that ends before the buffer does is whole: the rest, out of
    // line, reads on (inlined so, -4.1 M instructions at 20,000 devices).
    const char* q = p_;
    const bool ok = scanNumber(q, end_, out);
    if (q != end_ || ended_) [[likely]] {
      p_ = q;
      return ok || failUnexpected("a digit");
    }
    return readNumberOnward(out);
  }

  // Whether the input goes on with `prefix` at the cursor.
  bool startsWith(std::string_view prefix);

  // Reads `word` ("true", "false" or "null") at the cursor.
  bool readLiteral(std::string_view word) {
    ensure(p_, word.size());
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

  // Records an error at `at` (in the buffer, not past the end of the input)
  // and returns false.
  bool fail(const char* at, std::string what);
  // Records "unexpected <what is at the cursor>; expected <expected>".
  bool failUnexpected(std::string_view expected);
  // Describes what starts at the cursor: "a string", "an object", ...; or the
  // unexpected byte or end of input when no value starts there.
  std::string describeNext();

  // The recorded error: what and where ("... at line L, column C").
  const std::string& errorReason() const { return error_; }

 private:
  template <typename Sink>
  bool readMemberKey(Sink& sink);
  // readString (kKeep) and skipString from the special byte at `q` on; the
  // string read goes to slowString_, where the caller's view would make the
  // caller keep its locals in memory (-3.5 M instructions at 20,000 devices).
  template <bool kKeep>
  bool finishString(const char* q);
  bool readDecodedString(const char* q, std::string_view& out);
  bool readNumberOnward(NumberLiteral& out);
  bool decodeEscape(const char*& q);
  bool failUnterminatedString();
  bool failInvalidLiteral(std::string_view word);

  // Brings more of the input into the buffer after end_, keeping the bytes
  // from p_ on (and the pinned name); `q`, at or after p_, moves with them.
  // False when the input has ended.
  bool more(const char*& q);
  // Makes at least `n` bytes from `q` on available where the input has them.
  void ensure(const char*& q, size_t n) {
    while (static_cast<size_t>(end_ - q) < n && more(q)) {
    }
  }

  ByteSource& source_;
  Arena& arena_;
  size_t capacity_;  // before buffer_, which is allocated with its size
  // The input's bytes from buffer_[0] to end_, then kStringScanPadding NUL
  // bytes: the first stops the string scans and the white-space test at the
  // end of what is read, the rest are there for the scans to load (the
  // buffer has room for them past capacity_).
  std::unique_ptr<char[]> buffer_;
  bool ended_ = false;  // the source has nothing more
  bool failed_ = false;
  // The input's bytes before buffer_[0]: how many line ends they hold, and
  // how many of them follow the last line end.
  uint64_t droppedLines_ = 0;
  uint64_t droppedColumn_ = 0;
  const char* p_;
  const char* end_;
  // The object key that more() keeps valid, copied to pinScratch_ when the
  // buffer moves on.
  std::string_view* pinned_ = nullptr;
  std::string pinScratch_;
  std::string scratch_;
  std::string_view slowString_;
  std::string_view memberName_;  // the latest of readMemberName
  // The containers open in walkValue, innermost last: '{' or '['.
  std::vector<char> open_;
  std::string error_;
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
      default: {
        if (!startsNumber(c)) return failUnexpected("a value");
        NumberLiteral number;
        if (!readNumber(number) || !sink.number(number)) return false;
        break;
      }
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
