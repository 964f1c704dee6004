// Counting line feeds in a run of bytes: the reader counts those of every byte
// it is done with, so that an error far into a file still gives its line.
//
// Two forms, sixteen bytes a step with SSE2 and a loop the compiler widens
// where the machine lacks it; countLineEnds is the one this machine runs best,
// and both are tested. The SSE2 form took a run at 20,000 devices from 379.9 M
// instructions to 373.9 M (scripts/instructions.sh, one thread).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace scan_report {

// Sums of at most 65,535 flags in 16 bits, which the compiler turns into
// vector compares and adds (counting eight bytes at a time in a word took four
// times as many instructions).
inline uint64_t countLineEndsInBytes(const char* p, const char* end) {
  uint64_t count = 0;
  while (p != end) {
    const size_t block = std::min(static_cast<size_t>(end - p), size_t{UINT16_MAX});
    uint16_t sum = 0;
    for (size_t i = 0; i < block; ++i) sum = static_cast<uint16_t>(sum + (p[i] == '\n'));
    count += sum;
    p += block;
  }
  return count;
}

#ifdef __SSE2__
// Sixty-four bytes a step into four counts a byte lane, each of which holds at
// most 255 before they are summed.
inline uint64_t countLineEndsInVectors(const char* p, const char* end) {
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  const auto flags = [newline](const char* at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), newline);
  };
  uint64_t count = 0;
  while (end - p >= 64) {
    const size_t steps = std::min(static_cast<size_t>(end - p) / 64, size_t{255});
    __m128i a = zero, b = zero, c = zero, d = zero;
    for (size_t i = 0; i < steps; ++i, p += 64) {
      // A flag is all ones: subtracting it adds one.
      a = _mm_sub_epi8(a, flags(p));
      b = _mm_sub_epi8(b, flags(p + 16));
      c = _mm_sub_epi8(c, flags(p + 32));
      d = _mm_sub_epi8(d, flags(p + 48));
    }
    // Each lane sum fits in 16 bits.
    const __m128i sums = _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)),
                                       _mm_add_epi64(_mm_sad_epu8(c, zero), _mm_sad_epu8(d, zero)));
    count += static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  return count + countLineEndsInBytes(p, end);
}
#endif

inline uint64_t countLineEnds(const char* p, const char* end) {
#ifdef __SSE2__
  return countLineEndsInVectors(p, end);
#else
  return countLineEndsInBytes(p, end);
#endif
}

}  // namespace scan_report
