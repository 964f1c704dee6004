// The JSON syntax reader that judges the JSON export in the fuzz target and the
// pipeline tests: it must accept what the standard allows and refuse the
// rest, or a broken document would pass for a good one.
#include "json_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace scan_report::testing {
namespace {

// A bare number or string counts as a whole document, and whitespace may stand on both sides of
// it.
TEST(JsonSyntax, AcceptsValidDocuments) {
  for (const char* text :
       {"{}", "[]", " {\"a\": [1, -0, 0.5, 1e9, -2.5E-3, true, false, null, \"\"]} ",
        "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", "\"\\u00e9\\ud83d\\ude00\\n\\\"\\\\\\/\"",
        "{\"a\":{\"b\":{\"c\":[[[]]]}}}", "0", "\n\t\r 12 "}) {
    EXPECT_TRUE(JsonSyntax::valid(text)) << text;
  }
}

// The last input is balanced and breaks no grammar rule; its 65 nested arrays are refused for
// their depth alone.
TEST(JsonSyntax, RefusesInvalidDocuments) {
  // The list holds std::string because one input contains a NUL byte: as a C string it would end
  // after the opening quote and test an unclosed string instead. Among the raw bytes, C0 AF is an
  // overlong '/', and F4 90 80 80 decodes to U+110000, one past the last code point.
  for (const std::string& text :
       std::initializer_list<std::string>{"",
                                          "{",
                                          "}",
                                          "{\"a\" 1}",
                                          "{\"a\": 1,}",
                                          "[1,]",
                                          "[1 2]",
                                          "{a: 1}",
                                          "01",
                                          "1.",
                                          ".5",
                                          "1e",
                                          "+1",
                                          "--1",
                                          "\"12\"x",
                                          "{} {}",
                                          "tru",
                                          "nul",
                                          "NaN",
                                          "\"\t\"",
                                          std::string("\"\0\"", 3),
                                          "\"\\x\"",
                                          "\"\\u12g4\"",
                                          "\"\\ud83d\"",
                                          "\"\\ude00\"",
                                          "\"\xc3\"",
                                          "\"\xc0\xaf\"",
                                          "\"\xed\xa0\x80\"",
                                          "\"\xf4\x90\x80\x80\"",
                                          "\"\xff\"",
                                          "'a'",
                                          std::string(65, '[') + std::string(65, ']')}) {
    EXPECT_FALSE(JsonSyntax::valid(text)) << text;
  }
}

TEST(JsonSyntax, Utf8) {
  // Sequences of one, two, three and four bytes.
  EXPECT_TRUE(isValidUtf8("plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  // C3 announces one continuation byte, but the text ends.
  EXPECT_FALSE(isValidUtf8("\xc3"));
  // Overlong: three bytes for U+0000, which fits in one.
  EXPECT_FALSE(isValidUtf8("\xe0\x80\x80"));
  // Decodes to U+DC00, a low surrogate, which UTF-8 may not encode.
  EXPECT_FALSE(isValidUtf8("\xed\xb0\x80"));
}

}  // namespace
}  // namespace scan_report::testing
