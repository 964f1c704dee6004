// Scanning text eight bytes at a time, where it measured a gain: the reader's
// string scan (turning it off made the 100,000-device run take a fifth more
// CPU time).
//
// Each test gives a mask with the top bit set in the bytes that match. A
// borrow can also flag a byte after a true match, never one before: the mask
// is nonzero exactly when some byte matches, and its lowest flag is a true
// match (firstFlagged).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace scan_report::byte_words {

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHigh = 0x8080808080808080ULL;

// The eight bytes at `p`, the first in the lowest byte on any machine.
inline uint64_t load(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Flags the bytes equal to `c`.
constexpr uint64_t equalTo(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & kHigh;
}

// Flags the bytes below `limit` (at most 0x80).
constexpr uint64_t below(uint64_t word, unsigned char limit) {
  return (word - kOnes * limit) & ~word & kHigh;
}

// Flags the bytes of 0x80 and above.
constexpr uint64_t nonAscii(uint64_t word) { return word & kHigh; }

// The position of the lowest flag of a nonzero mask.
constexpr size_t firstFlagged(uint64_t mask) {
  return static_cast<size_t>(std::countr_zero(mask)) / 8;
}

// Whether two texts are equal. Keys and field names are short: up to 16
// bytes they are compared in two overlapping loads from each end, where a
// library call cost more than the comparison (matching a file's keys made it
// about a twentieth of a run).
inline bool sameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  const auto same = [p, q]<typename Word>(size_t at, Word) {
    Word x, y;
    std::memcpy(&x, p + at, sizeof x);
    std::memcpy(&y, q + at, sizeof y);
    return x == y;
  };
  if (n > 16) return std::memcmp(p, q, n) == 0;
  if (n >= 8) return same(0, uint64_t{}) && same(n - 8, uint64_t{});
  if (n >= 4) return same(0, uint32_t{}) && same(n - 4, uint32_t{});
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return false;
  }
  return true;
}

// Copies `n` bytes. Most texts of a file are short: up to 16 bytes they are
// copied in two overlapping moves from each end, where the library call cost
// more (-2 M instructions at 20,000 devices, one thread, in the arena's copies
// of the reader's texts).
inline void copy(char* to, const char* from, size_t n) {
  const auto move = [to, from]<typename Word>(size_t at, Word) {
    Word word;
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  };
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    move(0, uint64_t{});
    move(n - 8, uint64_t{});
  } else if (n >= 4) {
    move(0, uint32_t{});
    move(n - 4, uint32_t{});
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace scan_report::byte_words
