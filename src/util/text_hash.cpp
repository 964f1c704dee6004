#include "util/text_hash.h"

#include <chrono>
#include <cstring>

namespace scan_report {
namespace {

__extension__ typedef unsigned __int128 Wide;

// Multiplies and folds the 128-bit product: a cheap mix where every input bit
// reaches every output bit.
uint64_t foldedMultiply(uint64_t a, uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t kMix0 = 0xa0761d6478bd642fULL;
constexpr uint64_t kMix1 = 0xe7037ed1a0b428dbULL;

// Differs from run to run (address layout and clock), so nobody can prepare
// keys that collide.
uint64_t processSeed() {
  static const uint64_t seed = [] {
    static const int anchor = 0;
    const auto now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return foldedMultiply(reinterpret_cast<uintptr_t>(&anchor) ^ kMix0, now ^ kMix1);
  }();
  return seed;
}

}  // namespace

uint64_t hashKey(std::string_view key) {
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = processSeed() ^ n;
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = foldedMultiply(h ^ word, kMix0);
    p += 8;
    n -= 8;
  }
  uint64_t tail = 0;
  if (n != 0) std::memcpy(&tail, p, n);
  h = foldedMultiply(h ^ tail, kMix1);
  return foldedMultiply(h ^ kMix0, kMix1 ^ (h >> 32));
}

uint64_t hashWords(uint64_t first, uint64_t second) {
  const uint64_t h = foldedMultiply(processSeed() ^ first, second ^ kMix0);
  return foldedMultiply(h ^ kMix0, kMix1 ^ (h >> 32));
}

}  // namespace scan_report
