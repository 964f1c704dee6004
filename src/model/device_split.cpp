#include "model/device_split.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <string_view>

#include "model/json_string_scan.h"
#include "model/split_scan.h"

namespace scan_report {
namespace {

constexpr size_t kChunk = size_t{1} << 20;
// The first read is smaller: the devices object mostly opens near the top of
// the file and its cuts are guessed, so the rest of a chunk would be read
// (and its pages touched) for nothing: 240 fewer minor faults at 100,000
// devices on two threads.
constexpr size_t kFirstChunk = size_t{64} << 10;
// A key written in more raw bytes than this cannot decode to "devices" under
// any letter case: seven characters of at most six bytes each (an escaped
// code point).
constexpr size_t kKeptKey = 64;

// Past the data in the buffer: '"' bytes, which stop the padded byte scans
// there (the string scan stops at a quote as at a control character) and keep
// every load of the scans, blocks included, inside the allocation and defined.
// Block bytes past the data are masked off.
constexpr size_t kPadding = std::max({kSplitBlock, kSplitScanPadding, kStringScanPadding});

bool isJsonWhitespace(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The file a chunk at a time, from the front.
class Scanner {
 public:
  // `size`: about how many bytes the file has; a small file takes a buffer
  // of its own size, not a whole chunk.
  Scanner(const PositionalRead& read, uint64_t size)
      : read_(read),
        capacity_(static_cast<size_t>(std::clamp<uint64_t>(size, 1, kChunk))),
        buffer_(new char[capacity_ + kPadding]),
        chunk_(std::min(kFirstChunk, capacity_)) {
    pad();
  }

  // The offset of the byte at the cursor.
  uint64_t offset() const { return base_ + static_cast<uint64_t>(p_ - buffer_.get()); }

  // The next byte without taking it; -1 at the end.
  int peek() {
    if (p_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*p_);
  }
  int next() {
    const int c = peek();
    if (c >= 0) ++p_;
    return c;
  }
  int skipWhitespace() {
    for (;;) {
      const int c = peek();
      if (!isJsonWhitespace(c)) return c;
      ++p_;
    }
  }

  // Past the string whose opening quote was just taken. Keeps its raw bytes
  // in `keep` when given, up to kKeptKey and then one more to show there were
  // more. False at the end.
  bool skipString(std::string* keep = nullptr) {
    for (;;) {
      const char* q = findStringSpecialPadded<false>(p_);
      if (keep != nullptr && keep->size() <= kKeptKey) {
        keep->append(p_, std::min(static_cast<size_t>(q - p_), kKeptKey + 1 - keep->size()));
      }
      p_ = q;
      if (q == end_) {
        if (!refill()) return false;
        continue;
      }
      const char c = *p_++;
      if (c == '"') return true;
      if (keep != nullptr && keep->size() <= kKeptKey) keep->push_back(c);
      if (c == '\\') {
        const int escaped = next();
        if (escaped < 0) return false;
        if (keep != nullptr && keep->size() <= kKeptKey)
          keep->push_back(static_cast<char>(escaped));
      }
    }
  }

  // Past the value that starts at the cursor: a string, an object or array
  // with all it holds, or a run of literal bytes. False at the end.
  bool skipValue() {
    int c = next();
    if (c == '"') return skipString();
    if (c == '{' || c == '[') return skipNested(1, nullptr);
    for (;;) {
      c = peek();
      if (c < 0) return false;
      if (c == ',' || c == '}' || c == ']' || isJsonWhitespace(c)) {
        return true;
      }
      ++p_;
    }
  }

  // Scans until `depth` levels of nesting have closed. At each comma one
  // level in, at or after the next target, with a key after it, records a cut
  // (when `split` is given) until every target has one. False at the end.
  struct Targets {
    std::vector<uint64_t> at;
    std::vector<uint64_t> cuts;
  };
  bool skipNested(int depth, Targets* split) {
    bool inString = false;
    for (;;) {
      if (p_ == end_ && !refill()) return false;
#ifdef __SSE2__
      // A block at a time while it holds no escape: the quotes only say which
      // bytes lie inside strings, the others are taken in turn.
      const size_t left = static_cast<size_t>(end_ - p_);
      const size_t taken = std::min(left, kSplitBlock);
      const uint64_t valid = left >= kSplitBlock ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
      const SplitBlock block = classifySplitBlockInVectors(p_);
      if ((block.escapes & valid) == 0) {
        const uint64_t quotes = block.quotes & valid;
        uint64_t acted = block.structural & valid & ~insideStrings(quotes, inString);
        bool restart = false;
        while (acted != 0) {
          const int at = std::countr_zero(acted);
          acted &= acted - 1;
          const char c = p_[at];
          if (c == '{' || c == '[') {
            ++depth;
          } else if (c == '}' || c == ']') {
            if (--depth == 0) {
              p_ += at + 1;
              return true;
            }
          } else if (split != nullptr && depth == 1) {
            const uint64_t comma = offset() + static_cast<uint64_t>(at);
            if (comma + 1 > split->at[split->cuts.size()]) {
              p_ += at + 1;
              if (skipWhitespace() == '"') {
                split->cuts.push_back(comma);
                if (split->cuts.size() == split->at.size()) return true;
              }
              restart = true;  // outside a string, at the byte after the white space
              break;
            }
          }
        }
        if (restart) {
          inString = false;
          continue;
        }
        if ((std::popcount(quotes) & 1) != 0) inString = !inString;
        p_ += taken;
        continue;
      }
#endif
      // A step at a time, where escapes need telling apart.
      if (inString) {
        inString = false;
        if (!skipString()) return false;
        continue;
      }
      const char* q = findSplitBytePadded(p_);
      if (q == end_) {
        p_ = q;
        if (!refill()) return false;
        continue;
      }
      p_ = q + 1;
      switch (*q) {
        case '"':
          if (!skipString()) return false;
          break;
        case '{':
        case '[':
          ++depth;
          break;
        case '}':
        case ']':
          if (--depth == 0) return true;
          break;
        case ',':
          if (split != nullptr && depth == 1 && offset() > split->at[split->cuts.size()]) {
            const uint64_t comma = offset() - 1;
            if (skipWhitespace() == '"') {
              split->cuts.push_back(comma);
              if (split->cuts.size() == split->at.size()) return true;
            }
          }
          break;
        default:
          break;
      }
    }
  }

 private:
  bool refill() {
    base_ += static_cast<uint64_t>(end_ - buffer_.get());
    const size_t got = read_(base_, buffer_.get(), chunk_);
    chunk_ = capacity_;
    p_ = buffer_.get();
    end_ = p_ + got;
    pad();
    return got != 0;
  }
  void pad() { std::fill_n(buffer_.get() + (end_ - buffer_.get()), kPadding, '"'); }

  const PositionalRead& read_;
  size_t capacity_;  // before buffer_, which is allocated with it
  std::unique_ptr<char[]> buffer_;
  const char* p_ = buffer_.get();
  const char* end_ = buffer_.get();
  uint64_t base_ = 0;
  size_t chunk_;  // how much the next refill asks for
};

// Whether a top-level key could fill the devices field: escaped or non-ASCII
// keys are not decided here, and letter case does not matter for ASCII.
bool mayMeanDevices(std::string_view raw) {
  constexpr std::string_view kDevices = "devices";
  if (raw.size() > kKeptKey) return false;
  for (const char c : raw) {
    if (c == '\\' || static_cast<unsigned char>(c) >= 0x80) return true;
  }
  if (raw.size() != kDevices.size()) return false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char lower = raw[i] >= 'A' && raw[i] <= 'Z' ? static_cast<char>(raw[i] + 32) : raw[i];
    if (lower != kDevices[i]) return false;
  }
  return true;
}

// Up to `size` bytes from `offset`, however few `read` gives at a time; how
// many there were.
size_t readUpTo(const PositionalRead& read, uint64_t offset, char* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    const size_t n = read(offset + got, into + got, size - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// The most white space before the first key that a guess goes by, and the
// bytes read at a time while looking for one.
constexpr size_t kMaxIndent = 64;
constexpr size_t kGuessWindow = size_t{64} << 10;

// The first offset in [from, until) where `pattern` starts, reading a window
// at a time into `window`.
std::optional<uint64_t> findFrom(const PositionalRead& read, std::string_view pattern,
                                 uint64_t from, uint64_t until, std::string& window) {
  for (uint64_t at = from; at < until;) {
    const size_t starts = static_cast<size_t>(std::min<uint64_t>(kGuessWindow, until - at));
    window.resize(starts + pattern.size() - 1);
    const size_t got = readUpTo(read, at, window.data(), window.size());
    const size_t found = std::string_view(window.data(), got).find(pattern);
    if (found != std::string_view::npos) {
      if (found >= starts) return std::nullopt;
      return at + found;
    }
    if (got < window.size()) return std::nullopt;
    at += starts;
  }
  return std::nullopt;
}

// Guessed cuts for the object whose '{' is at `open`, as the header tells:
// nothing when the layout gives no guess near every even place.
std::optional<std::vector<uint64_t>> guessCuts(const PositionalRead& read, uint64_t size,
                                               uint64_t open, unsigned pieces) {
  char head[kMaxIndent + 1];
  const size_t got = readUpTo(read, open + 1, head, sizeof head);
  size_t indent = 0;
  while (indent < got && isJsonWhitespace(head[indent])) ++indent;
  if (indent == got || head[indent] != '"') return std::nullopt;
  const std::string_view space(head, indent);
  if (space.find('\n') == std::string_view::npos) return std::nullopt;
  std::string pattern = ",";
  pattern.append(space).push_back('"');

  std::vector<uint64_t> cuts;
  std::string window;
  const uint64_t rest = size > open ? size - open : 0;
  for (unsigned k = 1; k < pieces; ++k) {
    const uint64_t place = open + rest / pieces * k;
    const uint64_t from = cuts.empty() ? place : std::max(place, cuts.back() + 1);
    const uint64_t until = k + 1 < pieces ? open + rest / pieces * (k + 1) : size;
    const std::optional<uint64_t> cut = findFrom(read, pattern, from, until, window);
    if (!cut) return std::nullopt;
    cuts.push_back(*cut);
  }
  return cuts;
}

}  // namespace

std::optional<DeviceSplit> findDeviceSplit(const PositionalRead& read, uint64_t size,
                                           unsigned pieces, SplitMethod method) {
  if (pieces < 2) return std::nullopt;
  Scanner scan(read, size);
  if (scan.skipWhitespace() != '{') return std::nullopt;
  scan.next();
  std::string key;
  for (;;) {
    if (scan.skipWhitespace() != '"') return std::nullopt;
    scan.next();
    key.clear();
    if (!scan.skipString(&key)) return std::nullopt;
    if (scan.skipWhitespace() != ':') return std::nullopt;
    scan.next();
    const int first = scan.skipWhitespace();
    if (key == "devices") {
      if (first != '{') return std::nullopt;
      DeviceSplit split;
      split.open = scan.offset();
      if (method == SplitMethod::kGuessFirst) {
        if (std::optional<std::vector<uint64_t>> cuts = guessCuts(read, size, split.open, pieces)) {
          split.cuts = std::move(*cuts);
          split.guessed = true;
          return split;
        }
      }
      scan.next();
      Scanner::Targets targets;
      const uint64_t rest = size > split.open ? size - split.open : 0;
      for (unsigned k = 1; k < pieces; ++k) targets.at.push_back(split.open + rest / pieces * k);
      scan.skipNested(1, &targets);
      if (targets.cuts.empty()) return std::nullopt;
      split.cuts = std::move(targets.cuts);
      return split;
    }
    if (mayMeanDevices(key)) return std::nullopt;
    if (!scan.skipValue()) return std::nullopt;
    const int after = scan.skipWhitespace();
    if (after != ',') return std::nullopt;
    scan.next();
  }
}

}  // namespace scan_report
