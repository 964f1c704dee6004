// What needs attention: the facts of one device against the reference instant,
// and the attention list of a before/after pair that holds every kind.
#include "report/attention.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dedup/deduplicate.h"
#include "report/changes.h"
#include "report_fixture.h"
#include "util/writer.h"

namespace scan_report {
namespace {

using testing::loadFixture;
using testing::loadText;

// The age is the number of whole days from the last sighting to the reference, rounded down, and a
// device is stale only when that number is above the threshold. Thirty days and one second is
// still 30 days, so not stale; 31 full days is.
TEST(DeviceFacts, DaysAndStaleAgainstTheReference) {
  const struct {
    const char* lastSeen;
    // Empty when the last sighting cannot be read as a time. Such a device has no age and is never
    // counted as stale in these cases.
    std::optional<int64_t> days;
    bool stale;
  } cases[] = {
      {"2024-06-10T00:00:00Z", 0, false},
      {"2024-06-09T00:00:01Z", 0, false},  // less than a whole day
      {"2024-06-09T00:00:00Z", 1, false},
      {"2024-05-11T00:00:00Z", 30, false},  // the threshold itself is not stale
      {"2024-05-10T23:59:59Z", 30, false},  // a part day does not count
      {"2024-05-10T00:00:00Z", 31, true},
      {"2024-05-09T19:00:00-05:00", 31, true},  // offsets count: 2024-05-10T00:00Z
      {"2024-06-10T00:00:00.5Z", -1, false},    // seen after the reference
      {"", std::nullopt, false},
      {"yesterday", std::nullopt, false},
  };
  // Midnight UTC on 10 June is the reference and 30 days the threshold. Half a second after it
  // gives -1 rather than 0, because rounding goes down and not towards zero.
  const FactsRule rule{readPointInTime("2024-06-10T00:00:00Z"), 30};
  for (const auto& c : cases) {
    Device device;
    device.LastSeen = c.lastSeen;
    const DeviceFacts facts = factsOf(device, rule);
    EXPECT_EQ(facts.daysSinceLastSeen, c.days) << c.lastSeen;
    EXPECT_EQ(facts.stale, c.stale) << c.lastSeen;
  }
}

// Both times are turned into seconds since 1970 in UTC: 01:00 at +01:00 is exactly 0, and a time
// without an offset is read as UTC. The word "unknown" as a vendor counts as having none.
TEST(DeviceFacts, UnixSecondsSubnetAndVendor) {
  Device device;
  device.PrimaryIP = "192.168.1.7";
  device.Vendor = "unknown";
  device.FirstSeen = "1970-01-01T01:00:00+01:00";
  device.LastSeen = "2024-01-01 00:00:00";
  // A default rule carries no reference, yet the Unix seconds, subnet and vendor facts must still
  // be filled in, since they depend on the device alone.
  const DeviceFacts facts = factsOf(device, FactsRule{});
  EXPECT_EQ(facts.firstSeenUnix, 0);
  EXPECT_EQ(facts.lastSeenUnix, 1704067200);
  EXPECT_EQ(facts.daysSinceLastSeen, std::nullopt);  // no reference, no days
  EXPECT_FALSE(facts.stale);
  EXPECT_FALSE(facts.vendorKnown);
  std::string subnet;
  facts.appendSubnet(subnet);
  EXPECT_EQ(subnet, "192.168.1.0/24");
}

// Sightings are compared as instants. The one on 1 April at +02:00 is 31 March 22:00 UTC, still
// later than 1 March, and the unreadable "never" is passed over.
TEST(DeviceFacts, ReferenceIsLastUpdatedElseTheLatestSighting) {
  const std::string devices =
      R"("devices": {"a": {"primary_ip": "1", "last_seen": "2024-03-01T00:00:00Z"},
                     "b": {"primary_ip": "2", "last_seen": "2024-04-01T00:00:00+02:00"},
                     "c": {"primary_ip": "3", "last_seen": "never"}})";
  const struct {
    std::string lastUpdated;
    std::string expected;
  } cases[] = {
      {"2025-01-01T00:00:00Z", "2025-01-01T00:00:00Z"},
      {"last tuesday", "2024-04-01T00:00:00+02:00"},
      {"", "2024-04-01T00:00:00+02:00"},
  };
  for (const auto& c : cases) {
    const ReportGenerator generator =
        loadText("{\"last_updated\": \"" + c.lastUpdated + "\", " + devices + "}", "db.json");
    // The fallback looks for the latest sighting among the devices in this map, so deduplication
    // has to come before the reference is asked for.
    const DeviceMap map = deduplicateDevices(generator);
    const auto reference = referenceInstant(generator.database(), map);
    // Stops the test before the optional is dereferenced on the next line.
    ASSERT_TRUE(reference.has_value()) << c.lastUpdated;
    EXPECT_EQ(reference->seconds, readPointInTime(c.expected)->seconds) << c.lastUpdated;
  }
}

// Keeps the order of the list, so the comparisons below check the sorting as well as the members.
std::vector<std::string> ipsOf(const std::vector<const Device*>& devices) {
  std::vector<std::string> ips;
  for (const Device* device : devices) ips.emplace_back(device->PrimaryIP);
  return ips;
}

// The fixture pair holds one of each kind; a device may be in several kinds.
TEST(AttentionList, EveryKindOnTheFixturePair) {
  // The steps build on each other: load both files, merge the records of each, compare the two
  // maps, and only then build the list from the newer side with the older one as comparison.
  const ReportGenerator before = loadFixture("attention_before.json");
  const ReportGenerator after = loadFixture("attention_after.json");
  const DeviceMap beforeMap = deduplicateDevices(before);
  const DeviceMap afterMap = deduplicateDevices(after);
  const DeviceChanges changes = compareDevices(beforeMap, afterMap);
  const AttentionComparison comparison{before.database(), beforeMap, changes};
  // The second-to-last argument is the stale threshold in days. The comparison goes in as a
  // pointer because it is optional: the call near the end of this test leaves it out.
  const AttentionList list = buildAttentionList(after.database(), afterMap, 30, &comparison);

  ASSERT_EQ(list.collisions.size(), 1u);
  EXPECT_EQ(list.collisions[0].hidden->SysName, "laptop-1");
  EXPECT_EQ(list.collisions[0].kept->SysName, "guest-phone");
  const struct {
    AttentionKind kind;
    std::vector<std::string> ips;
  } expected[] = {
      {AttentionKind::kStale, {"10.0.0.10", "10.0.0.40"}},
      {AttentionKind::kUnknownVendor, {"10.0.0.30"}},
      // guest-phone moved onto laptop-1's address: matched by name, not new;
      // hidden-cam was hidden in OLD: no longer hidden rather than new.
      {AttentionKind::kNew, {"10.0.0.30"}},
      // laptop-1 is hidden in NEW, not gone.
      {AttentionKind::kGone, {"10.0.0.3"}},
      {AttentionKind::kSilent, {"10.0.0.10", "10.0.0.2", "10.0.0.40"}},
      {AttentionKind::kRevealed, {"10.0.0.9"}},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(ipsOf(list.of(e.kind)), e.ips) << static_cast<int>(e.kind);
  }
  // The plain comparison still lists what it always did.
  EXPECT_EQ(ipsOf(changes.added), (std::vector<std::string>{"10.0.0.30", "10.0.0.9"}));
  EXPECT_EQ(ipsOf(changes.removed), (std::vector<std::string>{"10.0.0.20", "10.0.0.3"}));

  // Without a comparison only the first three kinds apply; the OLD database's
  // own collision is hidden-cam behind stale-srv.
  const AttentionList olderList = buildAttentionList(before.database(), beforeMap, 30);
  // Tells a list built without a comparison from one where a comparison found nothing; an empty
  // kNew list alone would look the same in both cases.
  EXPECT_FALSE(olderList.compared);
  ASSERT_EQ(olderList.collisions.size(), 1u);
  EXPECT_EQ(olderList.collisions[0].hidden->SysName, "hidden-cam");
  EXPECT_EQ(olderList.collisions[0].kept->SysName, "stale-srv");
  EXPECT_TRUE(olderList.of(AttentionKind::kNew).empty());
}

// A device is silent when its last sighting is the same in both files although the newer database
// was updated later. Two copies of one database must not report every device as silent.
TEST(AttentionList, SilentNeedsTheDatabaseToHaveMovedOn) {
  const std::string device =
      R"("a": {"primary_ip": "10.0.0.1", "sys_name": "a", "vendor": "V",
               "last_seen": "2024-06-01T00:00:00Z"})";
  const ReportGenerator before =
      loadText(R"({"last_updated": "2024-06-01T00:00:00Z", "devices": {)" + device + "}}", "a");
  const ReportGenerator same =
      loadText(R"({"last_updated": "2024-06-01T00:00:00Z", "devices": {)" + device + "}}", "b");
  const ReportGenerator later =
      loadText(R"({"last_updated": "2024-06-08T00:00:00Z", "devices": {)" + device + "}}", "c");
  const DeviceMap beforeMap = deduplicateDevices(before);
  // The device is identical in all three files; only last_updated differs, so that field alone
  // decides the outcome.
  for (const auto* after : {&same, &later}) {
    const DeviceMap afterMap = deduplicateDevices(*after);
    const DeviceChanges changes = compareDevices(beforeMap, afterMap);
    const AttentionComparison comparison{before.database(), beforeMap, changes};
    const AttentionList list = buildAttentionList(after->database(), afterMap, 30, &comparison);
    EXPECT_EQ(list.of(AttentionKind::kSilent).size(), after == &later ? 1u : 0u);
    // With a vendor, a unique address and an age of at most 7 days, the device falls under no
    // other kind, so any() can be true only through kSilent.
    EXPECT_EQ(list.any(), after == &later);
  }
}

// Every list capped at ten lines in the console, with the rest counted.
TEST(AttentionList, ConsoleBlockCapsEachList) {
  std::string devices;
  for (int i = 0; i < 12; ++i) {
    if (i > 0) devices.append(", ");
    devices.append("\"d" + std::to_string(i) + "\": {\"primary_ip\": \"10.0.0." +
                   std::to_string(i + 10) + "\", \"last_seen\": \"2024-01-01T00:00:00Z\"}");
  }
  const ReportGenerator generator =
      loadText(R"({"last_updated": "2024-06-01T00:00:00Z", "devices": {)" + devices + "}}", "x");
  const DeviceMap map = deduplicateDevices(generator);
  std::string printed;
  Writer out = Writer::toString(&printed);
  printAttention(buildAttentionList(generator.database(), map, 30), out);
  // Searching backwards from position 0 makes this a test for a prefix. The name column repeats
  // the address because the devices have no name, and 1 January to 1 June 2024 is 152 days,
  // counting the leap day.
  EXPECT_EQ(printed.rfind("🚩 NEEDS ATTENTION\n   As of: 2024-06-01 00:00\n"
                          "   Address collisions: 0, Stale: 12, Unknown vendor: 12\n"
                          "   Stale (not seen for more than 30 days):\n"
                          "     10.0.0.10       10.0.0.10                 last seen 2024-01-01 "
                          "00:00:00 (152 days ago)\n",
                          0),
            0u)
      << printed;
  size_t more = 0;
  for (size_t at = printed.find("     ... and 2 more\n"); at != std::string::npos;
       at = printed.find("     ... and 2 more\n", at + 1)) {
    ++more;
  }
  // One for the stale list and one for the unknown vendors, each showing ten of its twelve.
  EXPECT_EQ(more, 2u) << printed;
  // The block closes with an empty line that separates it from whatever is printed next.
  EXPECT_TRUE(printed.ends_with("\n\n"));
}

}  // namespace
}  // namespace scan_report
