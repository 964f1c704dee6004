#include "util/device_rules.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace scan_report {
namespace {

using Kind = GenericNode::Kind;

GenericNode node(Kind kind, uint32_t count = 0, uint32_t span = 1) {
  GenericNode n;
  n.kind = kind;
  n.count = count;
  n.span = span;
  return n;
}

GenericNode textNode(Kind kind, std::string_view text) {
  GenericNode n = node(kind, static_cast<uint32_t>(text.size()));
  n.text = text.data();
  return n;
}

GenericNode numberNode(double value) {
  GenericNode n = node(Kind::Number);
  n.number = value;
  return n;
}

// Value tapes, each a JSON value in pre-order.
struct Tapes {
  std::vector<GenericNode> emptyObject{node(Kind::Object, 0, 1)};
  // {"sysName": "core"}
  std::vector<GenericNode> oneMember{node(Kind::Object, 1, 3), textNode(Kind::Key, "sysName"),
                                     textNode(Kind::String, "core")};
  // {"a": 1, "a": 2}: the first member is replaced by the second.
  std::vector<GenericNode> repeatedMember{[] {
    std::vector<GenericNode> t{node(Kind::Object, 1, 5), textNode(Kind::Key, "a"), numberNode(1),
                               textNode(Kind::Key, "a"), numberNode(2)};
    t[1].superseded = true;
    return t;
  }()};
  // [{"k": "v"}]
  std::vector<GenericNode> arrayOfObjects{node(Kind::Array, 1, 4), node(Kind::Object, 1, 3),
                                          textNode(Kind::Key, "k"), textNode(Kind::String, "v")};
  // {"inner": {}}: a member whose value is empty still counts.
  std::vector<GenericNode> nestedEmpty{node(Kind::Object, 1, 3), textNode(Kind::Key, "inner"),
                                       node(Kind::Object, 0, 1)};
  std::vector<GenericNode> text{textNode(Kind::String, "{\"k\":1}")};
  std::vector<GenericNode> number{numberNode(3)};
  std::vector<GenericNode> null{node(Kind::Null)};
  std::vector<GenericNode> truth{node(Kind::True)};
  std::vector<GenericNode> emptyArray{node(Kind::Array, 0, 1)};
};

TEST(IsSNMPEnabled, NeedsATopLevelObjectWithAMember) {
  const Tapes t;
  const struct {
    const char* name;
    std::vector<GenericValue> values;
    bool enabled;
  } cases[] = {
      {"absent", {}, false},
      {"only an empty object", {t.emptyObject.data()}, false},
      {"empty object then one member", {t.emptyObject.data(), t.oneMember.data()}, true},
      {"one member then empty object", {t.oneMember.data(), t.emptyObject.data()}, true},
      {"repeated member counts once", {t.repeatedMember.data()}, true},
      {"member holding an empty object", {t.nestedEmpty.data()}, true},
      {"array of objects", {t.arrayOfObjects.data()}, false},
      {"scalars and empty containers",
       {t.text.data(), t.number.data(), t.null.data(), t.truth.data(), t.emptyArray.data(),
        t.emptyObject.data()},
       false},
  };
  for (const auto& c : cases) {
    std::vector<SnmpEntry> entries;
    for (size_t i = 0; i < c.values.size(); ++i) {
      entries.push_back({i % 2 == 0 ? "10.0.0.1" : "10.0.0.2", c.values[i]});
    }
    Device device;
    device.SNMPDataByIP = entries;
    EXPECT_EQ(isSNMPEnabled(device), c.enabled) << c.name;
  }
}

TEST(VendorOrUnknown, KnownOnlyWhenNeitherEmptyNorExactlyUnknown) {
  const struct {
    std::string_view vendor;
    std::string_view key;
    bool known;
  } cases[] = {
      {"", "unknown", false},         {"unknown", "unknown", false},
      {"Unknown", "Unknown", true},   {" unknown", " unknown", true},
      {"unknown ", "unknown ", true}, {"Acme Networks", "Acme Networks", true},
  };
  for (const auto& c : cases) {
    Device device;
    device.Vendor = c.vendor;
    const VendorKey key = vendorOrUnknown(device);
    EXPECT_EQ(key.name, c.key) << '"' << c.vendor << '"';
    EXPECT_EQ(key.known, c.known) << '"' << c.vendor << '"';
    EXPECT_EQ(isKnownValue(c.vendor), c.known) << '"' << c.vendor << '"';
  }
}

TEST(DeviceTypeOrUnknown, FallsBackOnlyForEmpty) {
  const struct {
    std::string_view type;
    std::string_view key;
  } cases[] = {
      {"", "unknown"}, {"unknown", "unknown"}, {"router", "router"},
      {" ", " "},      {"Unknown", "Unknown"},
  };
  for (const auto& c : cases) {
    Device device;
    device.DeviceType = c.type;
    EXPECT_EQ(deviceTypeOrUnknown(device), c.key) << '"' << c.type << '"';
  }
}

}  // namespace
}  // namespace scan_report
