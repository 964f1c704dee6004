// The line-feed counts against std::count, for every length around the sizes
// of the vector steps and past the point where the byte counts are summed.
#include "util/line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace scan_report {
namespace {

TEST(LineEnds, CountAsStdCountDoes) {
  // Bytes that differ from a line feed in one bit, or only in the top bit.
  const std::string others("\x0B\x08\x0E\x8A\x09\0 x", 8);
  const size_t lengths[] = {0,
                            1,
                            15,
                            16,
                            17,
                            63,
                            64,
                            65,
                            127,
                            128,
                            129,
                            64 * 255 - 1,
                            64 * 255,
                            64 * 255 + 1,
                            64 * 255 * 2 + 77};
  for (const size_t length : lengths) {
    for (const size_t every : {1, 2, 7, 64, 1000}) {
      std::string text(length, ' ');
      for (size_t i = 0; i < length; ++i) {
        text[i] = i % every == 0 ? '\n' : others[i % others.size()];
      }
      const char* begin = text.data();
      const char* end = begin + length;
      const auto expected = static_cast<uint64_t>(std::count(begin, end, '\n'));
      EXPECT_EQ(countLineEndsInBytes(begin, end), expected) << length << " " << every;
#ifdef __SSE2__
      EXPECT_EQ(countLineEndsInVectors(begin, end), expected) << length << " " << every;
#endif
      EXPECT_EQ(countLineEnds(begin, end), expected) << length << " " << every;
    }
  }
}

}  // namespace
}  // namespace scan_report
