/*
 * Checks the digest and the base64 encoder, first chained together against known results and then
 * the encoder alone, which helps tell which of the two broke.
 */
#include "util/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace scan_report {
namespace {

// Known digests, in base64 as a Content-Security-Policy source carries them;
// the lengths 55, 56 and 64 straddle the one- and two-block padding.
TEST(Sha256, MatchesKnownDigests) {
  struct Case {
    std::string input;
    std::string base64;
  };
  // Padding adds at least nine bytes, a marker and an eight-byte length, so 55 bytes still fit one
  // 64-byte block and 56 need a second.
  const Case cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {std::string(55, 'a'), "n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg="},
      {std::string(56, 'a'), "s1Q5pKxvCUi21vnjxq8PX1kM4g8b3nCQ73lwaG7Gc4o="},
      {std::string(64, 'a'), "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64Encode(sha256(c.input)), c.base64) << c.input.size() << " bytes";
  }
}

TEST(Base64, PadsPartialGroups) {
  const uint8_t bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(base64Encode(std::span(bytes, 0)), "");
  // One byte is eight bits, which fill two characters of six bits, the rest zero; two equals signs
  // complete the group of four.
  EXPECT_EQ(base64Encode(std::span(bytes, 1)), "Zg==");
  EXPECT_EQ(base64Encode(std::span(bytes, 2)), "Zm8=");
  EXPECT_EQ(base64Encode(std::span(bytes, 3)), "Zm9v");
  EXPECT_EQ(base64Encode(std::span(bytes, 6)), "Zm9vYmFy");
}

}  // namespace
}  // namespace scan_report
