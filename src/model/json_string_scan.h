// Finding where a plain run inside a JSON string ends: the first '"', '\\',
// control character or (when kStopAtNonAscii) byte >= 0x80 at or after a
// position. Every string of the file passes through here.
//
// findStringSpecial reads nothing at or past `end`. The padded scans may load
// up to 15 bytes past `end` (which must be readable) and rely on a control
// character at `end` to stop them: a reader's buffer keeps a NUL byte there.
// The padded scans come in two forms, sixteen bytes a step with SSE2 and eight
// a step in a word, the first where the machine has it; both are tested.
//
// Gains, in instructions of a run at 20,000 devices (scripts/instructions.sh,
// one thread): scanning into the padding, with no test of the end at each
// step, about -14 M (440.0 M to about 425.6 M); sixteen bytes a step instead
// of eight, -34 M (413.6 M to 379.9 M).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "util/byte_words.h"

namespace scan_report {

// The bytes that a padded scan may load past its `end`.
inline constexpr size_t kStringScanPadding = 16;

// Whether `c` ends a plain run.
template <bool kStopAtNonAscii>
constexpr bool endsPlainRun(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20 || (kStopAtNonAscii && c >= 0x80);
}

// The first byte in [p, end) that ends a plain run, or `end`.
template <bool kStopAtNonAscii>
inline const char* findStringSpecial(const char* p, const char* end) {
  using namespace byte_words;
  while (end - p >= 8) {
    const uint64_t word = load(p);
    uint64_t hits = equalTo(word, '"') | equalTo(word, '\\') | below(word, 0x20);
    if constexpr (kStopAtNonAscii) hits |= nonAscii(word);
    if (hits != 0) return p + firstFlagged(hits);
    p += 8;
  }
  for (; p != end; ++p) {
    if (endsPlainRun<kStopAtNonAscii>(static_cast<unsigned char>(*p))) break;
  }
  return p;
}

// The first byte at or after `p` that ends a plain run, eight bytes a step. A
// byte that ends one must come at or before where the padding starts.
template <bool kStopAtNonAscii>
inline const char* findStringSpecialInWords(const char* p) {
  using namespace byte_words;
  for (;; p += 8) {
    const uint64_t word = load(p);
    uint64_t hits = equalTo(word, '"') | equalTo(word, '\\') | below(word, 0x20);
    if constexpr (kStopAtNonAscii) hits |= nonAscii(word);
    if (hits != 0) return p + firstFlagged(hits);
  }
}

#ifdef __SSE2__
// The same, sixteen bytes a step.
template <bool kStopAtNonAscii>
inline const char* findStringSpecialInVectors(const char* p) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  for (;; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
    if constexpr (kStopAtNonAscii) {
      // Compared as signed bytes, those of 0x80 and above are negative too.
      hits = _mm_or_si128(hits, _mm_cmplt_epi8(bytes, space));
    } else {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl));
    }
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return p + std::countr_zero(mask);
  }
}
#endif

// The scan this machine runs best.
template <bool kStopAtNonAscii>
inline const char* findStringSpecialPadded(const char* p) {
#ifdef __SSE2__
  return findStringSpecialInVectors<kStopAtNonAscii>(p);
#else
  return findStringSpecialInWords<kStopAtNonAscii>(p);
#endif
}

}  // namespace scan_report
