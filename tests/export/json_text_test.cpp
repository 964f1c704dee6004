#include "export/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace scan_report {
namespace {

std::string quoted(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

TEST(JsonText, EscapesQuotesBackslashesAndEveryControlCharacter) {
  struct Case {
    std::string_view text;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
      {std::string_view("\0\x01\x1b\x1f\x7f", 5), R"("\u0000\u0001\u001b\u001f)"
                                                  "\x7f\""},
      // Markup and the line separators are JSON text like any other.
      {"</script><!--&", R"("</script><!--&")"},
      {"a\u2028b\u2029c", "\"a\u2028b\u2029c\""},
      {"\xE2\x80", "\"\xE2\x80\""},
      {"h\xC3\xA9\xEF\xBF\xBD", "\"h\xC3\xA9\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.text), c.quoted) << c.text;
}

TEST(JsonText, AppendsToWhatIsThere) {
  std::string out = "[";
  appendJsonString(out, "x");
  out.push_back(',');
  appendJsonString(out, "y");
  EXPECT_EQ(out, R"(["x","y")");
}

}  // namespace
}  // namespace scan_report

namespace scan_report {
namespace {

// Plain runs are passed over a word at a time; a byte to escape is found at
// every position of a word and at the end of the text.
TEST(JsonText, FindsEveryEscapeInLongPlainText) {
  const struct {
    char byte;
    const char* escaped;
  } escapes[] = {{'"', "\\\""},       {'\\', "\\\\"},      {'\n', "\\n"},
                 {'\x01', "\\u0001"}, {'\x1f', "\\u001f"}, {'\0', "\\u0000"}};
  const std::string plain = "0123456789abcdef~\x7f\xc3\xa9xyz";
  for (const auto& e : escapes) {
    for (size_t at = 0; at <= plain.size(); ++at) {
      std::string text = plain;
      text.insert(at, 1, e.byte);
      std::string out;
      appendJsonString(out, text);
      std::string expected = "\"";
      expected.append(plain, 0, at).append(e.escaped).append(plain, at).push_back('"');
      EXPECT_EQ(out, expected) << int(e.byte) << " at " << at;
    }
  }
}

}  // namespace
}  // namespace scan_report
