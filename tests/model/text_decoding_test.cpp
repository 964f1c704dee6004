// Every loaded text is valid UTF-8: escapes decoded, surrogate pairs joined,
// unpaired surrogates and each byte outside a valid sequence replaced by U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "load_text.h"

namespace scan_report::testing {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(TextDecoding, DecodesEscapesAndRepairsUtf8) {
  struct Case {
    std::string raw;       // between the quotes in the file
    std::string expected;  // the loaded text
  };
  const std::string longRun = "abcdefghijklmnopqrstuvwxyz";
  const Case cases[] = {
      {"plain", "plain"},
      {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
      {R"(\u00e9\u00E9)", "\xC3\xA9\xC3\xA9"},
      {R"(\u20ac)", "\xE2\x82\xAC"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},
      {R"(\u0000)", std::string("\0", 1)},
      {R"(a\u0000b)", std::string("a\0b", 3)},
      // Unpaired surrogate escapes.
      {R"(\ud83d)", kFFFD},
      {R"(\ude00)", kFFFD},
      {R"(\ud83dx)", kFFFD + "x"},
      {R"(\ud83d\u0041)", kFFFD + "A"},
      {R"(\ud83d\ud83d\ude00)", kFFFD + "\xF0\x9F\x98\x80"},
      {R"(\ude00\ud83d)", kFFFD + kFFFD},
      {R"(\ud800\udbff)", kFFFD + kFFFD},                       // two high halves
      {R"(\ud83d\n\ude00)", kFFFD + "\n" + kFFFD},              // halves split by an escape
      {"\\ud83d\xF0\x9F\x98\x80", kFFFD + "\xF0\x9F\x98\x80"},  // a half, then raw UTF-8
      // Escapes at the edges of each encoded length.
      {R"(\u007f\u0080\u07FF\u0800\uFFFF)", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {R"(\ud800\udc00\udbff\udc00)", "\xF0\x90\x80\x80\xF4\x8F\xB0\x80"},
      // Valid UTF-8 is kept as it is.
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", kFFFD},
      // The first and last code point of each encoded length, and around the
      // surrogate range.
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {longRun + "\xC3\xA9" + longRun, longRun + "\xC3\xA9" + longRun},
      // Each byte outside a valid sequence becomes one U+FFFD.
      {"\xFF", kFFFD},
      {"\x80", kFFFD},
      {"\xC3x", kFFFD + "x"},
      {"\xE2\x82", kFFFD + kFFFD},                          // truncated
      {"\xF0\x9F\x98", kFFFD + kFFFD + kFFFD},              // truncated
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong
      {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},              // overlong
      {"\xF0\x80\x80\xAF", kFFFD + kFFFD + kFFFD + kFFFD},  // overlong
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // an encoded surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // above U+10FFFF
      {"\xF5\x80", kFFFD + kFFFD},
      {"\xC1\xBF", kFFFD + kFFFD},              // overlong, lead C1
      {"\xED\xBF\xBF", kFFFD + kFFFD + kFFFD},  // an encoded low surrogate
      {"\xF8\x88\x80\x80\x80",
       std::string() + kFFFD + kFFFD + kFFFD + kFFFD + kFFFD},  // 5-byte form
      {"\xFE\xFF\xC0", kFFFD + kFFFD + kFFFD},
      {"\x80\xBF\x80", kFFFD + kFFFD + kFFFD},  // continuation bytes alone
      {"\xE2\x82\\n", kFFFD + kFFFD + "\n"},    // a sequence cut by an escape
      {"\xE2\xC3\xA9", kFFFD + "\xC3\xA9"},     // a broken lead, then a valid sequence
      {longRun + "\xFF" + longRun + R"(\n)", longRun + kFFFD + longRun + "\n"},
  };
  for (const Case& c : cases) {
    ReportGenerator g = load(withDevice("{\"vendor\": \"" + c.raw + "\"}"));
    EXPECT_EQ(std::string(onlyDevice(g).Vendor), c.expected) << c.raw;
  }
}

TEST(TextDecoding, RepairsKeysAndTextsEverywhere) {
  ReportGenerator g = load(
      "{\"devices\": {\"\xFF\": {\"all_ips\": [\"\\u00e9\", \"a\xC3\"], "
      "\"interfaces\": {\"e\\u0000\": {\"name\": \"\xF8\"}}, "
      "\"snmp_data_by_ip\": {\"\\ud800\": {\"k\\u00e9\": \"v\xFE\"}}}}}");
  const DeviceEntry& entry = g.database().Devices.at(0);
  EXPECT_EQ(entry.key, kFFFD);
  const Device& d = *entry.device;
  ASSERT_EQ(d.AllIPs.size(), 2u);
  EXPECT_EQ(d.AllIPs[0], "\xC3\xA9");
  EXPECT_EQ(d.AllIPs[1], "a" + kFFFD);
  ASSERT_EQ(d.Interfaces.size(), 1u);
  EXPECT_EQ(d.Interfaces[0].key, std::string("e\0", 2));
  ASSERT_EQ(d.SNMPDataByIP.size(), 1u);
  EXPECT_EQ(d.SNMPDataByIP[0].ip, kFFFD);
  // map[k\u00e9:v\uFFFD]: the member name and the text count as decoded.
  const std::string rendering = "map[k\xC3\xA9:v" + kFFFD + "]";
  EXPECT_EQ(d.SNMPDataByIP[0].value, (SnmpValue{rendering.size(), true}));
}

TEST(TextDecoding, DecodedTextsSurviveLaterStrings) {
  // Decoded texts are copied out of the reader's scratch space, so later
  // strings must not overwrite them.
  std::string list;
  for (int i = 0; i < 50; ++i) {
    list += (i ? ", \"" : "\"") + std::to_string(i) + "\\t" + std::string(i, 'x') + "\"";
  }
  ReportGenerator g = load(withDevice("{\"all_ips\": [" + list + "], \"vendor\": \"v\\n\"}"));
  const Device& d = onlyDevice(g);
  ASSERT_EQ(d.AllIPs.size(), 50u);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(d.AllIPs[i], std::to_string(i) + "\t" + std::string(i, 'x'));
  EXPECT_EQ(d.Vendor, "v\n");
}

}  // namespace
}  // namespace scan_report::testing
