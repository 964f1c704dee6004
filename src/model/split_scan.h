// Finding the bytes the device splitter (model/device_split.h) acts on: '"',
// '{', '[', '}', ']' or ',', and '\\' inside strings.
//
// Two scans. A block scan classifies 64 bytes at once into bit masks, from
// which the splitter tells the bytes inside strings by the quotes alone while
// the block holds no backslash; a byte scan finds the next such byte one step
// at a time, where escapes need telling apart. Both are padded: they may read
// past the data (the block scan 63 bytes, the vector byte scan 15), which the
// splitter's buffer keeps readable and filled with '"', the byte scan's stop.
// Each comes in a plain form and, with SSE2, one of sixteen bytes a step; both
// forms are tested against each other.
//
// Gain, in instructions of a run at 20,000 devices at two threads
// (valgrind --tool=cachegrind --cache-sim=no scan-report --threads 2): the
// splitter's scan went from 77.7 M to 28.6 M, the run from 398.5 M to 349.5 M
// (one thread: unchanged, 315.4 M). Stopping at each such byte sixteen bytes
// a step reached 57.7 M; blocks of sixteen bytes 44.6 M. Eight-byte words
// (146 M) and a lookup table a byte (79.5 M) had done worse than a plain loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace scan_report {

// The bytes that a padded scan may load past the stop byte.
inline constexpr size_t kSplitScanPadding = 16;

constexpr bool isSplitByte(char c) {
  return c == '"' || c == '{' || c == '[' || c == '}' || c == ']' || c == ',';
}

// A byte at a time.
inline const char* findSplitByteInBytes(const char* p) {
  while (!isSplitByte(*p)) ++p;
  return p;
}

#ifdef __SSE2__
// Sixteen bytes a step. '[' and '{', like ']' and '}', differ only in the bit
// 0x20, so one compare of the bytes with that bit set finds each pair.
inline const char* findSplitByteInVectors(const char* p) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i lowerBit = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  for (;; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i folded = _mm_or_si128(bytes, lowerBit);
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, comma)),
                     _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return p + std::countr_zero(mask);
  }
}
#endif

// Sixty-four bytes at `p` as bit masks, bit i for p[i]: the quotes, the
// backslashes, and the other bytes the splitter acts on.
inline constexpr size_t kSplitBlock = 64;
struct SplitBlock {
  uint64_t quotes = 0;
  uint64_t escapes = 0;
  uint64_t structural = 0;
  bool operator==(const SplitBlock&) const = default;
};

// A byte at a time.
inline SplitBlock classifySplitBlockInBytes(const char* p) {
  SplitBlock block;
  for (size_t i = 0; i < kSplitBlock; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    if (p[i] == '"') block.quotes |= bit;
    if (p[i] == '\\') block.escapes |= bit;
    if (p[i] != '"' && isSplitByte(p[i])) block.structural |= bit;
  }
  return block;
}

#ifdef __SSE2__
// Sixteen bytes a step.
inline SplitBlock classifySplitBlockInVectors(const char* p) {
  SplitBlock block;
  for (size_t i = 0; i < kSplitBlock; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i structural =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                     _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                  _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
    const auto mask = [](__m128i flags) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(flags)));
    };
    block.quotes |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))) << i;
    block.escapes |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))) << i;
    block.structural |= mask(structural) << i;
  }
  return block;
}
#endif

// Of a block with the quotes at the bits of `quotes` and no escapes, the
// bytes inside a string (its opening quote included, its closing one not),
// given whether the first byte is in one: each quote flips the state for the
// bytes from it on, a running exclusive or.
constexpr uint64_t insideStrings(uint64_t quotes, bool inString) {
  uint64_t inside = quotes;
  for (int shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
  return inString ? ~inside : inside;
}

inline const char* findSplitBytePadded(const char* p) {
#ifdef __SSE2__
  return findSplitByteInVectors(p);
#else
  return findSplitByteInBytes(p);
#endif
}

}  // namespace scan_report
