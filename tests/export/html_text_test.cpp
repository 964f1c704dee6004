// HTML escaping: what each special byte becomes, and that other text passes
// unchanged.
#include "export/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace scan_report {
namespace {

TEST(HtmlText, EscapesWhatCouldEndAnElementOrAttribute) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text, ünïcode \xF0\x9F\x98\x80", "plain text, ünïcode \xF0\x9F\x98\x80"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror='x'>", "&quot;&gt;&lt;img src=x onerror=&#39;x&#39;&gt;"},
      {"&amp; stays &amp;", "&amp;amp; stays &amp;amp;"},
      {"</noscript>", "&lt;/noscript&gt;"},
      {"line\xE2\x80\xA8sep", "line\xE2\x80\xA8sep"},  // harmless in HTML text
      // C0 controls and DEL as their visible symbols, never raw or as a
      // reference to a code point HTML forbids.
      {"a\nb\r\nc\td",
       "a\xE2\x90\x8A"
       "b\xE2\x90\x8D\xE2\x90\x8A"
       "c\xE2\x90\x89"
       "d"},
      {std::string("nul\0\x1b[31m\x07\x7f", 11),
       "nul\xE2\x90\x80\xE2\x90\x9B[31m\xE2\x90\x87\xE2\x90\xA1"},
      // C1 controls, noncharacters and bytes outside valid UTF-8 as U+FFFD,
      // one per byte that belongs to no valid sequence.
      {"c1\xC2\x9B\xC2\x85.\xC2\xA0", "c1\xEF\xBF\xBD\xEF\xBF\xBD.\xC2\xA0"},
      {"nc\xEF\xBF\xBE\xEF\xB7\x90\xF0\x9F\xBF\xBF\xEF\xBF\xBD",
       "nc\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"bad\xFF\xC3(\xE2\x82 name\xC3",
       "bad\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD name\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out = "kept:";
    appendHtmlText(out, c.text);
    EXPECT_EQ(out, "kept:" + c.escaped) << c.text;
  }
}

TEST(HtmlText, IsolatedTextIsWrappedInFirstStrongIsolate) {
  std::string out;
  appendHtmlIsolated(out,
                     "\xE2\x80\xAE"
                     "evil<");
  EXPECT_EQ(out,
            "\xE2\x81\xA8\xE2\x80\xAE"
            "evil&lt;\xE2\x81\xA9");
}

}  // namespace
}  // namespace scan_report
