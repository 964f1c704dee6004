// What needs attention first: the devices a network administrator should look
// at, in kinds, and the console block that lists them.
//
// buildAttentionList walks the run's deduplicated devices once:
//   - address collisions: candidates that the map hides because another device
//     took their primary IP (deduplicate.h), each with the device shown instead;
//   - stale: devices whose facts say stale (device_facts.h);
//   - unknown vendor: devices whose vendor is empty or "unknown".
// With a comparison (changes.h) it adds:
//   - new and gone devices, except that a device is not new or gone only
//     because an address collision changed sides: a NEW device that OLD hid
//     behind another device's address is "no longer hidden" instead of new,
//     and an OLD device that NEW hides is not gone (it is listed among NEW's
//     address collisions);
//   - silent: devices in both databases whose LastSeen is readable and names
//     the same instant in both, while the database's reference instant moved
//     on (the scanner ran, but did not see them).
// Lists are in the map's order (gone ones in OLD's), each device once per
// kind. Everything is linear in the devices and their lists; the result
// points into both maps, which must outlive it. Nothing here can fail.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "model/device.h"
#include "report/changes.h"
#include "report/device_facts.h"
#include "util/writer.h"

namespace scan_report {

enum class AttentionKind : uint8_t {
  kCollision,
  kStale,
  kUnknownVendor,
  kNew,
  kGone,
  kSilent,
  kRevealed,
};

// The kinds, in the order every output lists them. `key` names the list in
// the JSON document and the HTML page; `label` is the console's and the page's
// heading; `comparedOnly` kinds exist only with a comparison.
struct AttentionKindInfo {
  AttentionKind kind;
  std::string_view key;
  std::string_view label;
  bool comparedOnly;
};

inline constexpr std::array<AttentionKindInfo, 7> kAttentionKinds = {{
    {AttentionKind::kCollision, "address_collisions", "Address collisions", false},
    {AttentionKind::kStale, "stale", "Stale", false},
    {AttentionKind::kUnknownVendor, "unknown_vendor", "Unknown vendor", false},
    {AttentionKind::kNew, "new", "New", true},
    {AttentionKind::kGone, "gone", "Gone", true},
    {AttentionKind::kSilent, "silent", "Silent", true},
    {AttentionKind::kRevealed, "no_longer_hidden", "No longer hidden", true},
}};

// The older side of a comparison: its database, its map and the changes.
struct AttentionComparison {
  const DeviceDatabase& database;
  const DeviceMap& devices;
  const DeviceChanges& changes;
};

struct AttentionList {
  FactsRule rule;         // the reference instant and the stale threshold used
  bool compared = false;  // whether the comparison kinds apply
  std::vector<AddressCollision> collisions;
  // One list per kind but kCollision, indexed by the kind's number.
  std::array<std::vector<const Device*>, kAttentionKinds.size()> devices;

  const std::vector<const Device*>& of(AttentionKind kind) const {
    return devices[static_cast<size_t>(kind)];
  }
  // How many entries the kind lists.
  size_t count(AttentionKind kind) const;
  // Whether the kind applies to this run (comparison kinds need one).
  bool applies(const AttentionKindInfo& info) const { return compared || !info.comparedOnly; }
  // True when some kind lists anything.
  bool any() const;
};

AttentionList buildAttentionList(const DeviceDatabase& database, const DeviceMap& devices,
                                 int64_t staleDays,
                                 const AttentionComparison* comparison = nullptr);

// A kind's list heading, as every output words it: its label, and for stale
// devices the threshold ("Stale (not seen for more than 30 days)"). Program
// text only, so it needs no escaping.
void appendKindHeading(std::string& out, const AttentionKindInfo& info, const FactsRule& rule);

// "last seen <YYYY-MM-DD hh:mm:ss>[ (<N> days ago)]", or "last seen unknown"
// for an empty or unreadable LastSeen; raw device text, for the caller to
// escape.
void appendLastSeenText(std::string& out, const Device& device, const FactsRule& rule);

// At most this many devices of each kind are printed in the console block.
inline constexpr size_t kAttentionShown = 10;

// The console block: the heading "🚩 NEEDS ATTENTION", a line with the count of
// every kind that applies, then per kind with entries its heading and up to
// kAttentionShown lines ("... and N more" after), and an empty line. A device
// line is "     <primary IP> <system name or primary IP> " then, by kind, its
// vendor, or "last seen <time>[ (<N> days ago)]", or for a collision the
// hidden device's last sighting and "; hidden by <device shown>, last seen
// <time>[ (<N> days ago)]".
void printAttention(const AttentionList& attention, Writer& out);

}  // namespace scan_report
