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
      {"a\nb\r\nc", "a&#10;b&#13;&#10;c"},
      {std::string("nul\0byte", 8),
       "nul\xEF\xBF\xBD"
       "byte"},
      {"line\xE2\x80\xA8sep", "line\xE2\x80\xA8sep"},  // harmless in HTML text
  };
  for (const Case& c : cases) {
    std::string out = "kept:";
    appendHtmlText(out, c.text);
    EXPECT_EQ(out, "kept:" + c.escaped) << c.text;
  }
}

}  // namespace
}  // namespace scan_report
