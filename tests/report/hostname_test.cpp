/*
 * Checks how a host name is shortened for display: up to 25 bytes pass unchanged, and a longer one
 * is cut to at most 22 bytes plus three dots. Bytes are counted, not characters, and a cut that
 * would split a UTF-8 character moves back to its start.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/report_sections.h"

namespace scan_report {
namespace {

TEST(ShortenHostname, CutsLongNamesOnACharacterBoundary) {
  using namespace std::string_literals;
  struct Case {
    std::string hostname;
    std::string shown;
  };
  // The s suffix keeps the bytes after an embedded NUL, which a plain literal would lose when
  // turned into a string.
  const Case cases[] = {
      {"", ""},
      {"core-rtr", "core-rtr"},
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy"},   // 25 bytes
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuv..."},  // 26 bytes
      {"caf\xC3\xA9-caf\xC3\xA9-caf\xC3\xA9-caf\xC3\xA9-c",
       "caf\xC3\xA9-caf\xC3\xA9-caf\xC3\xA9-caf\xC3\xA9-c"},              // 25 bytes, 21 characters
      {"123456789012345678901\xC3\xA9tail", "123456789012345678901..."},  // é at bytes 21-22
      {"1234567890123456789\xE2\x82\xACtail",
       "1234567890123456789\xE2\x82\xAC..."},                                   // € ends at 22
      {"12345678901234567890\xF0\x9F\x9A\x80tail", "12345678901234567890..."},  // 4 bytes at 20-23
      {"nul\0host-with-a-long-name"s, "nul\0host-with-a-long-name"s},  // 25 bytes with a NUL
      {"nul\0host-with-a-longer-name"s, "nul\0host-with-a-longer..."s},
  };
  for (const Case& c : cases) EXPECT_EQ(shortenHostname(c.hostname), c.shown) << c.hostname;
}

}  // namespace
}  // namespace scan_report
