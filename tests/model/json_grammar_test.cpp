// The loader accepts exactly the JSON grammar: everywhere, including inside
// values it skips, and up to 10000 levels of nesting.
#include <gtest/gtest.h>

#include <string>

#include "load_text.h"

namespace scan_report::testing {
namespace {

TEST(JsonGrammar, AcceptsWellFormedDocuments) {
  // The last row puts a name the loader knows under a key it does not: a number for "devices" is
  // an error at the top level, but inside a skipped value the name has no meaning and the grammar
  // alone counts.
  const std::string cases[] = {
      "{}",
      "null",
      " \t\r\n{ \t\r\n} \t\r\n",
      R"({"x": [1, -0, 0.5e+3, 1E-2, 10e-0, true, false, null, "s", {}, [], {"a": {"b": [[]]}}]})",
      // Under a skipped key a number is never checked for range.
      R"({"x": 1e400, "y": -1e400, "z": 123456789012345678901234567890})",
      // Escapes and bytes that would be repaired are no syntax errors.
      R"({"x": "\ud800 \u00e9 \" \\ \/ \b \f \n \r \t", "y": "\u0000"})",
      "{\"x\": \"\xff\xc0\"}",
      R"({"version": "1", "unknown": {"devices": 5}})",
  };
  // An empty error text means that the document loaded.
  for (const std::string& json : cases) EXPECT_EQ(loadError(json), "") << json;
}

// Lines and columns count from 1, and columns count bytes. A misplaced byte is reported where it
// stands: in 01 the 0 is already a whole number, so the 1 at column 8 is the error. A bad literal
// or escape is reported at its start instead, so tru gives column 7, and \x the column of its
// backslash. Input that ends too soon is reported one past its last byte.
TEST(JsonGrammar, RefusesMalformedDocumentsWithWhatAndWhere) {
  struct Case {
    // A std::string and not a C string, because one row holds a NUL byte that has to reach the
    // loader; that row gives its length of 3 for the same reason.
    std::string json;
    std::string reason;  // the whole reason after "error parsing JSON: "
  };
  const Case cases[] = {
      {"", "empty input at line 1, column 1"},
      {"  \n ", "unexpected end of input; expected a value at line 2, column 2"},
      {"\xEF\xBB\xBF{}", "byte-order mark before the value at line 1, column 1"},
      {"{} x", "unexpected 'x'; expected the end of the input after the value at line 1, column 4"},
      {"{}{}", "unexpected '{'; expected the end of the input after the value at line 1, column 3"},
      {"null null",
       "unexpected 'n'; expected the end of the input after the value at line 1, column 6"},
      {"[]", "the top-level value must be an object or null, found an array at line 1, column 1"},
      {"\"s\"",
       "the top-level value must be an object or null, found a string at line 1, column 1"},
      {"1", "the top-level value must be an object or null, found a number at line 1, column 1"},
      {"true",
       "the top-level value must be an object or null, found a boolean at line 1, column 1"},
      {"{", "unexpected end of input; expected a string key at line 1, column 2"},
      {"{\n  \"x\": 1,\n}", "unexpected '}'; expected a string key at line 3, column 1"},
      {R"({"x" 1})", "unexpected '1'; expected ':' at line 1, column 6"},
      {"{x: 1}", "unexpected 'x'; expected a string key at line 1, column 2"},
      {R"({"x": [1,]})", "unexpected ']'; expected a value at line 1, column 10"},
      {R"({"x": [1 2]})", "unexpected '2'; expected ',' or ']' at line 1, column 10"},
      {R"({"x": {"a" 1}})", "unexpected '1'; expected ':' at line 1, column 12"},
      {R"({"x": [}]})", "unexpected '}'; expected a value at line 1, column 8"},
      {R"({"x": {]})", "unexpected ']'; expected a string key at line 1, column 8"},
      {R"({"x": 01})", "unexpected '1'; expected ',' or '}' at line 1, column 8"},
      {R"({"x": 1.})", "unexpected '}'; expected a digit at line 1, column 9"},
      {R"({"x": .5})", "unexpected '.'; expected a value at line 1, column 7"},
      {R"({"x": +1})", "unexpected '+'; expected a value at line 1, column 7"},
      {R"({"x": 1e})", "unexpected '}'; expected a digit at line 1, column 9"},
      {R"({"x": -})", "unexpected '}'; expected a digit at line 1, column 8"},
      {R"({"x": NaN})", "unexpected 'N'; expected a value at line 1, column 7"},
      {R"({"x": tru})", "invalid literal; expected true at line 1, column 7"},
      {R"({"x": True})", "unexpected 'T'; expected a value at line 1, column 7"},
      {"{\"x\": \"a\tb\"}", "control character byte 0x09 in a string at line 1, column 9"},
      {"{\"x\": \"a\nb\"}", "control character byte 0x0A in a string at line 1, column 9"},
      {R"({"x": "\x"})", "invalid escape in a string at line 1, column 8"},
      {R"({"x": "\'"})", "invalid escape in a string at line 1, column 8"},
      {R"({"x": "\u12g4"})", "invalid \\u escape in a string at line 1, column 8"},
      {R"({"x": "abc})", "unexpected end of input inside a string at line 1, column 12"},
      {"{\f}", "unexpected byte 0x0C; expected a string key at line 1, column 2"},
      {"\xC2\xA0{}", "unexpected byte 0xC2; expected a value at line 1, column 1"},
      {std::string("{}\0", 3),
       "unexpected byte 0x00; expected the end of the input after the value at line 1, column 3"},
      {"{/**/}", "unexpected '/'; expected a string key at line 1, column 2"},
      // The same errors count in decoded fields and in generic values.
      {R"({"version": "a\qb"})", "invalid escape in a string at line 1, column 15"},
      {R"({"devices": {"d": {"snmp_data_by_ip": {"ip": [1,]}}}})",
       "unexpected ']'; expected a value at line 1, column 49"},
      {R"({"devices": {"d": {"snmp_data_by_ip": {"ip": {"a": "\u00"}}}}})",
       "invalid \\u escape in a string at line 1, column 53"},
  };
  for (const Case& c : cases) {
    // The whole message is compared, so a change to the loader's wording or to its position
    // counting shows up here.
    EXPECT_EQ(loadError(c.json), "error parsing JSON: " + c.reason) << c.json;
  }
}

// `levels` nested containers of one kind around nothing.
std::string nested(int levels, bool objects) {
  std::string json;
  for (int i = 0; i < levels; ++i) json += objects ? R"({"a":)" : "[";
  // The scalar in the middle adds no level. An object needs some value after its colon, so
  // nested(2, true) is {"a":{"a":1}} and nested(2, false) is [[0]].
  json += objects ? "1" : "0";
  for (int i = 0; i < levels; ++i) json += objects ? "}" : "]";
  return json;
}

TEST(JsonGrammar, NestsUpToTenThousandLevels) {
  // Levels above the nested value: the top-level object (1) for a skipped
  // key; database, devices map, device and snmp map (4) for a generic value.
  struct Place {
    // Containers already open where the nested value starts; it must equal the number of closing
    // braces in `after`, or the limit is tested at the wrong depth.
    int levelsAbove;
    std::string before, after;
  };
  // In the third place the skipped key sits inside a device, so the database, the devices map and
  // the device make 3.
  const Place places[] = {
      {1, R"({"skipped": )", "}"},
      {4, R"({"devices": {"d": {"snmp_data_by_ip": {"ip": )", "}}}}"},
      {3, R"({"devices": {"d": {"unknown": )", "}}}"},
  };
  for (const Place& place : places) {
    // Arrays and objects must count alike towards the limit.
    for (bool objects : {false, true}) {
      // The limit holds for the depth of the whole document, not of one value: below 4 levels,
      // 9996 more fit and the next one is refused.
      const int fits = 10000 - place.levelsAbove;
      // Prints the text before the nested value and not the document, which is thousands of
      // brackets long.
      EXPECT_EQ(loadError(place.before + nested(fits, objects) + place.after), "")
          << place.before << " objects=" << objects;
      // One level more than fits, with nothing else changed, so the refusal can come from the
      // depth alone.
      const std::string error = loadError(place.before + nested(fits + 1, objects) + place.after);
      // Matches the message up to its line, since the column depends on the place and on whether a
      // level is written as [ or as {"a":.
      EXPECT_NE(error.find("error parsing JSON: nesting deeper than 10000 levels at line 1"),
                std::string::npos)
          << error;
    }
  }
}

}  // namespace
}  // namespace scan_report::testing
