// Control characters shown as '?' on a terminal: exactly which bytes change,
// and that the pieces a long print is cut into never part a two-byte control
// character.
#include "util/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace scan_report {
namespace {

using namespace std::string_view_literals;

TEST(TerminalSafe, ReplacesEachControlCharacterByOneQuestionMark) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"plain text\n"sv, "plain text\n"sv},
      {"\x1b[2J\x1b[HPWNED"sv, "?[2J?[HPWNED"sv},               // clear screen, cursor home
      {"\x1b]0;title\x07"sv, "?]0;title?"sv},                   // OSC ended by BEL
      {"\x1bP+q544e\x1b\\"sv, "?P+q544e?\\"sv},                 // DCS ended by ST
      {"\0\x01\x08\t\x0b\x0c\r\x1f \x7f~"sv, "???????? ?~"sv},  // C0 and DEL; space stays
      {"\n\n"sv, "\n\n"sv},                                     // line feeds stay
      {"\xc2\x80\xc2\x85\xc2\x9b"
       "31m\xc2\x9f"sv,
       "???31m?"sv},  // C1: U+0080, NEL, CSI, U+009F
      {"\xc2\xa0\xc2\x7f\xc3\xa9\xe2\x82\xac"sv, "\xc2\xa0\xc2?\xc3\xa9\xe2\x82\xac"sv},
      {"\x9b\x85\xc2"sv, "\x9b\x85\xc2"sv},                  // lone bytes are no characters
      {"\xc3\x9b\xe2\x80\x9b"sv, "\xc3\x9b\xe2\x80\x9b"sv},  // 0x9B inside other characters
      {"\xc2\xc2\x9b"sv, "\xc2?"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalSafe(c.text), c.shown) << testing::PrintToString(std::string(c.text));
  }
}

TEST(TerminalSafe, EveryByteAndTwoByteSequenceFollowsTheRule) {
  // The rule restated over all inputs of up to two bytes, as a cross-check of
  // the table above.
  for (int a = 0; a < 256; ++a) {
    const char first = static_cast<char>(a);
    const bool control = a < 0x20 ? a != '\n' : a == 0x7F;
    EXPECT_EQ(terminalSafe(std::string_view(&first, 1)), control ? "?" : std::string(1, first));
    for (int b = 0x80; b < 0xA0; ++b) {
      const char pair[] = {first, static_cast<char>(b)};
      const std::string shown = terminalSafe(std::string_view(pair, 2));
      if (a == 0xC2) {
        EXPECT_EQ(shown, "?") << a << " " << b;
      } else {
        EXPECT_EQ(shown.substr(shown.size() - 1), std::string(1, pair[1])) << a << " " << b;
      }
    }
  }
}

TEST(SplitForTerminal, NeverCutsAfterTheLeadByteOfAControlCharacter) {
  EXPECT_EQ(splitForTerminal("abc"sv, 4), 3u);
  EXPECT_EQ(splitForTerminal("abcdef"sv, 4), 4u);
  EXPECT_EQ(splitForTerminal("abc\xc2\x85"sv, 4), 3u);
  EXPECT_EQ(splitForTerminal("ab\xc2\x85z"sv, 4), 4u);
  EXPECT_EQ(splitForTerminal("abc\xc2"sv, 4), 4u);  // the whole rest fits
}

}  // namespace
}  // namespace scan_report
