// Finding the next byte the device splitter (model/device_split.h) acts on
// outside strings: '"', '{', '[', '}', ']' or ','.
//
// Both forms are padded scans: they stop only at such a byte, so the buffer
// must hold one at or after `p` (the splitter keeps a '"' just past its data)
// and, for the vector form, at least 15 readable bytes after that one. Two
// forms, a byte at a time and, with SSE2, sixteen bytes a step;
// findSplitBytePadded is the one this machine runs best, and both are tested.
//
// Gain, in instructions of a run at 20,000 devices at two threads
// (valgrind --tool=cachegrind, scan-report --threads 2): the splitter's scan,
// this and the string scan into the same padding, went from 77.7 M to
// 24.9 M, the run from 398.5 M to 345.7 M. Eight-byte words (146 M) and a
// lookup table a byte (79.5 M) had done worse than the plain loop.
#pragma once

#include <bit>
#include <cstddef>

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

inline const char* findSplitBytePadded(const char* p) {
#ifdef __SSE2__
  return findSplitByteInVectors(p);
#else
  return findSplitByteInBytes(p);
#endif
}

}  // namespace scan_report
