// Values under snmp_data_by_ip are stored as a pre-order node tape with spans,
// live member counts and superseded repeated members.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "load_text.h"

namespace scan_report::testing {
namespace {

using Kind = GenericNode::Kind;

// Loads `value` as the only SNMP entry of the only device.
GenericValue loadValue(ReportGenerator& holder, const std::string& value) {
  holder = load(withDevice("{\"snmp_data_by_ip\": {\"ip\": " + value + "}}"));
  const Device& d = onlyDevice(holder);
  if (d.SNMPDataByIP.size() != 1) {
    ADD_FAILURE() << "no SNMP entry";
    static const GenericNode kNull;
    return &kNull;
  }
  return d.SNMPDataByIP[0].value;
}

// One node as "Kind/count/span" plus its payload, and "!" when superseded.
std::string describe(const GenericNode& n) {
  static const char* const kNames[] = {"null", "false", "true", "num", "str", "arr", "obj", "key"};
  std::string s = kNames[static_cast<int>(n.kind)];
  if (n.kind == Kind::Number) s.append(":").append(std::to_string(n.number));
  if (n.kind == Kind::String || n.kind == Kind::Key) s.append(":").append(n.textView());
  if (n.kind == Kind::Array || n.kind == Kind::Object)
    s.append("/").append(std::to_string(n.count));
  s.append("/").append(std::to_string(n.span));
  if (n.superseded) s.append("!");
  return s;
}

std::string tape(GenericValue v) {
  std::string s;
  for (uint32_t i = 0; i < v->span; ++i) s.append(i ? " " : "").append(describe(v[i]));
  return s;
}

TEST(GenericValue, StoresATapeInFileOrder) {
  struct Case {
    std::string json;
    std::string tape;
  };
  const Case cases[] = {
      {"null", "null/1"},
      {"true", "true/1"},
      {"false", "false/1"},
      {"-12.5e1", "num:-125.000000/1"},
      {R"("a\tb")", "str:a\tb/1"},
      {"[]", "arr/0/1"},
      {"{}", "obj/0/1"},
      {R"({"a": 1, "b": [true, null, "s"], "c": {}})",
       "obj/3/10 key:a/1 num:1.000000/1 key:b/1 arr/3/4 true/1 null/1 str:s/1 key:c/1 obj/0/1"},
      {"[[1, [2]], {}, 3]",
       "arr/3/7 arr/2/4 num:1.000000/1 arr/1/2 num:2.000000/1 obj/0/1 num:3.000000/1"},
      // A repeated member: the earlier is superseded with its whole value.
      {R"({"a": [1, 2], "b": 0, "a": {"a": 5, "a": 6}})",
       "obj/2/13 key:a/1! arr/2/3 num:1.000000/1 num:2.000000/1 key:b/1 num:0.000000/1 key:a/1 "
       "obj/1/5 key:a/1! num:5.000000/1 key:a/1 num:6.000000/1"},
  };
  for (const Case& c : cases) {
    ReportGenerator g = load("{}");
    EXPECT_EQ(tape(loadValue(g, c.json)), c.tape) << c.json;
  }
}

TEST(GenericValue, KeepsNegativeZero) {
  ReportGenerator g = load("{}");
  GenericValue v = loadValue(g, "[-0, 0, -0.0, -1e-400]");
  ASSERT_EQ(v->count, 4u);
  EXPECT_TRUE(std::signbit(v[1].number));
  EXPECT_FALSE(std::signbit(v[2].number));
  EXPECT_TRUE(std::signbit(v[3].number));
  EXPECT_TRUE(std::signbit(v[4].number));
  EXPECT_EQ(v[4].number, 0.0);
}

TEST(GenericValue, SupersedesRepeatedMembersOfLargeObjects) {
  // Past a handful of members, repeats are found by sorting; the latest of
  // each repeated key must be the live one.
  std::string json = "{";
  for (int i = 0; i < 40; ++i)
    json += "\"k" + std::to_string(i % 25) + "\": " + std::to_string(i) + ", ";
  json += "\"k3\": 99}";
  ReportGenerator g = load("{}");
  GenericValue v = loadValue(g, json);
  EXPECT_EQ(v->kind, Kind::Object);
  EXPECT_EQ(v->count, 25u);
  EXPECT_EQ(v->span, 1u + 2 * 41);
  int live = 0;
  for (uint32_t i = 1; i < v->span; i += 2) {
    if (v[i].superseded) continue;
    ++live;
    const std::string key(v[i].textView());
    const double value = v[i + 1].number;
    if (key == "k3") {
      EXPECT_EQ(value, 99);
    } else {
      const int k = std::stoi(key.substr(1));
      EXPECT_EQ(value, k < 15 ? k + 25 : k) << key;
    }
  }
  EXPECT_EQ(live, 25);
}

TEST(GenericValue, DeepValuesSpanTheirWholeSubtree) {
  constexpr int kLevels = 9996;  // the deepest that fits under snmp_data_by_ip
  std::string json;
  for (int i = 0; i < kLevels; ++i) json += i % 2 ? "{\"k\": " : "[";
  json += "7";
  for (int i = kLevels - 1; i >= 0; --i) json += i % 2 ? "}" : "]";
  ReportGenerator g = load("{}");
  GenericValue v = loadValue(g, json);
  // Each array is one node, each object a node plus its key, then the number.
  const uint32_t nodes = kLevels / 2 + 2 * (kLevels / 2) + 1;
  EXPECT_EQ(v->span, nodes);
  EXPECT_EQ(v[nodes - 1].kind, Kind::Number);
  EXPECT_EQ(v[nodes - 1].number, 7);
  EXPECT_EQ(v[1].kind, Kind::Object);
  EXPECT_EQ(v[1].span, nodes - 1);
  EXPECT_EQ(v[1].count, 1u);
}

}  // namespace
}  // namespace scan_report::testing
