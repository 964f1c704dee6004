// Values under snmp_data_by_ip are kept as two facts computed while reading:
// the length of their default rendering and whether they are a non-empty object.
#include <gtest/gtest.h>

#include <string>

#include "load_text.h"

namespace scan_report::testing {
namespace {

// Loads `value` as the only SNMP entry of the only device and gives its facts.
SnmpValue loadValue(const std::string& value) {
  ReportGenerator g = load(withDevice("{\"snmp_data_by_ip\": {\"ip\": " + value + "}}"));
  const Device& d = onlyDevice(g);
  if (d.SNMPDataByIP.size() != 1) {
    ADD_FAILURE() << "no SNMP entry in " << value;
    return {};
  }
  return d.SNMPDataByIP[0].value;
}

TEST(SnmpValue, MeasuresTheRenderingOfEveryKindOfValue) {
  struct Case {
    std::string json;
    std::string rendering;  // only its length is checked
    bool nonEmptyObject;
  };
  const Case cases[] = {
      {"null", "<nil>", false},
      {"true", "true", false},
      {"false", "false", false},
      {R"("")", "", false},
      {R"("h\u00e9llo\n")", "h\xC3\xA9llo\n", false},
      {"1e6", "1e+06", false},
      {"-12.5e1", "-125", false},
      {"[-0, 0, -0.0, -1e-400]", "[-0 0 -0 -0]", false},
      {"[]", "[]", false},
      {"{}", "map[]", false},
      {R"({"a": 1})", "map[a:1]", true},
      {R"({"b": 2, "a": 1})", "map[a:1 b:2]", true},
      {R"([1, "x", true, null])", "[1 x true <nil>]", false},
      {R"([{"k": "v"}])", "[map[k:v]]", false},
      {R"({"inner": {}})", "map[inner:map[]]", true},
      {R"({"name": "sw", "list": [[], {}]})", "map[list:[[] map[]] name:sw]", true},
      // A member named twice keeps only its later value, whole subtree and all.
      {R"({"a": {"x": [1]}, "a": [1, 2]})", "map[a:[1 2]]", true},
      {R"({"a": [1, 2], "b": 0, "a": {"a": 5, "a": 66}})", "map[a:map[a:66] b:0]", true},
      {R"({"a": 1, "a": 1})", "map[a:1]", true},
      // Names compare as decoded texts.
      {R"({"\u0061": "long value", "a": 2})", "map[a:2]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadValue(c.json), (SnmpValue{c.rendering.size(), c.nonEmptyObject})) << c.json;
  }
}

TEST(SnmpValue, SupersedesRepeatedMembersOfLargeObjects) {
  // Past a handful of members, names are found through a hash index; the
  // latest value of each repeated name must be the one measured.
  std::string json = "{";
  for (int i = 0; i < 400; ++i) {
    json += "\"k" + std::to_string(i % 250) + "\": " + std::to_string(i) + ", ";
  }
  json += "\"k3\": 99999}";
  // Members k0...k249 hold 250...399 for k < 150, else k; k3 holds 99999.
  std::string rendering = "map[";
  for (int k = 0; k < 250; ++k) {
    const int value = k == 3 ? 99999 : k < 150 ? k + 250 : k;
    rendering += (k ? " k" : "k") + std::to_string(k) + ":" + std::to_string(value);
  }
  rendering += "]";
  EXPECT_EQ(loadValue(json), (SnmpValue{rendering.size(), true}));
}

TEST(SnmpValue, MeasuresTheDeepestValuesWithoutRecursion) {
  constexpr int kLevels = 9996;  // the deepest that fits under snmp_data_by_ip
  std::string json;
  for (int i = 0; i < kLevels; ++i) json += i % 2 ? "{\"k\": " : "[";
  json += "7";
  for (int i = kLevels - 1; i >= 0; --i) json += i % 2 ? "}" : "]";
  // Each array prints "[" "]", each object "map[" "k:" "]", then "7".
  const uint64_t length = (kLevels / 2) * 2 + (kLevels / 2) * 7 + 1;
  EXPECT_EQ(loadValue(json), (SnmpValue{length, false}));
}

TEST(SnmpValue, RejectsWhatTheFileCannotHold) {
  EXPECT_NE(loadError(withDevice(R"({"snmp_data_by_ip": {"ip": [1, 1e999]}})"))
                .find("number 1e999 is beyond the range of a double"),
            std::string::npos);
  EXPECT_NE(loadError(withDevice(R"({"snmp_data_by_ip": {"ip": {"a": 1,}}})"))
                .find("expected a string key"),
            std::string::npos);
}

}  // namespace
}  // namespace scan_report::testing
