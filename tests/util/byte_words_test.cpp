// The word-at-a-time byte tests against a byte at a time, over every pair of
// adjacent bytes (where a borrow between bytes could mislead them).
#include "util/byte_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace scan_report::byte_words {
namespace {

TEST(ByteWords, AgreeWithBytewiseTestsForEveryPairOfBytes) {
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      // The pair at every offset, among bytes that match nothing below.
      for (size_t at = 0; at < 7; ++at) {
        char bytes[8];
        std::memset(bytes, 'z', 8);
        bytes[at] = static_cast<char>(a);
        bytes[at + 1] = static_cast<char>(b);
        const uint64_t word = load(bytes);
        for (const unsigned char c : {'\n', '"', 'z', '\0'}) {
          int count = 0;
          size_t first = 8;
          for (size_t i = 0; i < 8; ++i) {
            if (static_cast<unsigned char>(bytes[i]) != c) continue;
            ++count;
            if (first == 8) first = i;
          }
          ASSERT_EQ(equalTo(word, c) != 0, count != 0) << a << " " << b << " " << at;
          if (count != 0) {
            ASSERT_EQ(firstFlagged(equalTo(word, c)), first) << a << " " << b;
          }
        }
        size_t firstBelow = 8;
        for (size_t i = 0; i < 8 && firstBelow == 8; ++i) {
          if (static_cast<unsigned char>(bytes[i]) < 0x20) firstBelow = i;
        }
        const uint64_t below20 = below(word, 0x20);
        ASSERT_EQ(below20 != 0, firstBelow != 8) << a << " " << b << " " << at;
        if (below20 != 0) {
          ASSERT_EQ(firstFlagged(below20), firstBelow) << a << " " << b;
        }
      }
    }
  }
}

// Every length around the loads' sizes, with one byte changed at every
// position, or a length one short.
TEST(ByteWords, SameTextAgreesWithComparingBytes) {
  for (size_t n = 0; n <= 40; ++n) {
    const std::string a(n, 'k');
    EXPECT_TRUE(sameText(a, std::string(n, 'k'))) << n;
    if (n > 0) {
      EXPECT_FALSE(sameText(a, a.substr(1))) << n;
    }
    for (size_t at = 0; at < n; ++at) {
      std::string b = a;
      b[at] = static_cast<char>(0x80 | at);
      EXPECT_FALSE(sameText(a, b)) << n << " " << at;
    }
  }
}

}  // namespace
}  // namespace scan_report::byte_words
