// Whether a CSV field holds a byte that forces quotes wherever it stands: a
// comma, a double quote, a carriage return or a line feed. Every text of every
// record passes through here.
//
// Two forms: a table lookup a byte, and with SSE2, for fields of eight bytes
// and more, sixteen bytes a step. Fields end where their storage may end, so
// nothing is read past one: a field is tested in loads from the front and one
// overlapping load at the end, or, below sixteen bytes, two overlapping loads
// of eight. holdsQuoteForcingByte is the form this machine runs best; both are
// tested. The SSE2 form took a run at 20,000 devices from 361.9 M instructions
// to 349.2 M (one thread); testing eight bytes at a time in a word cost more than
// the table.
#pragma once

#include <array>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace scan_report {

// The bytes that force quotes wherever they stand in a field.
inline constexpr std::array<bool, 256> kForcesQuotes = [] {
  std::array<bool, 256> table{};
  for (const unsigned char byte : {',', '"', '\r', '\n'}) table[byte] = true;
  return table;
}();

// A byte at a time.
inline bool holdsQuoteForcingByteInBytes(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (kForcesQuotes[static_cast<unsigned char>(p[i])]) return true;
  }
  return false;
}

#ifdef __SSE2__
// Sixteen bytes a step.
inline bool holdsQuoteForcingByteInVectors(const char* p, size_t n) {
  if (n < 8) return holdsQuoteForcingByteInBytes(p, n);
  const auto flagged = [](__m128i bytes) {
    const __m128i commaOrQuote = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
    const __m128i lineBreak = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    return _mm_movemask_epi8(_mm_or_si128(commaOrQuote, lineBreak)) != 0;
  };
  if (n < 16) {
    const auto load8 = [](const char* at) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    };
    return flagged(_mm_unpacklo_epi64(load8(p), load8(p + n - 8)));
  }
  const auto load16 = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  for (size_t at = 0; at + 16 < n; at += 16) {
    if (flagged(load16(p + at))) return true;
  }
  return flagged(load16(p + n - 16));
}
#endif

inline bool holdsQuoteForcingByte(const char* p, size_t n) {
#ifdef __SSE2__
  return holdsQuoteForcingByteInVectors(p, n);
#else
  return holdsQuoteForcingByteInBytes(p, n);
#endif
}

}  // namespace scan_report
