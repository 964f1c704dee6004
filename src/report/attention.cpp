/*
 * Sorts a database's devices into the kinds of trouble a reader should look at, and prints them as
 * a report section. buildAttentionList fixes the rule (reference instant and stale limit) first,
 * then fills one list per kind: collisions, stale and unknown vendor from the database alone, and
 * new, revealed, gone and silent only when an older database is given to compare with.
 * printAttention reads that list and prints a line of totals, then a capped list for the kinds
 * that have entries. The lists hold pointers to devices, so the databases must outlive them.
 */
#include "report/attention.h"

#include <string>

#include "model/device_rules.h"
#include "report/report_lines.h"
#include "report/report_sections.h"
#include "util/format.h"
#include "util/timestamp.h"

namespace scan_report {
namespace {

// Keeps the order of the collisions; the result borrows the devices and does not own them.
std::vector<const Device*> hiddenOf(const DeviceMap& devices) {
  std::vector<const Device*> hidden;
  hidden.reserve(devices.collisions().size());
  for (const AddressCollision& collision : devices.collisions()) {
    hidden.push_back(collision.hidden);
  }
  return hidden;
}

// Whether `before` and `after` carry one readable LastSeen instant.
bool seenAtSameInstant(const Device& before, const Device& after) {
  // An unreadable LastSeen on either side gives false, so two missing dates never count as the
  // same instant. Equality is tested as neither being before the other.
  const auto a = readPointInTime(before.LastSeen);
  const auto b = readPointInTime(after.LastSeen);
  return a && b && !a->before(*b) && !b->before(*a);
}

}  // namespace

void appendKindHeading(std::string& out, const AttentionKindInfo& info, const FactsRule& rule) {
  out.append(info.label);
  if (info.kind == AttentionKind::kStale) {
    out.append(" (not seen for more than ");
    appendInt(out, rule.staleDays);
    out.append(" days)");
  }
}

// Appends one of three forms: "last seen unknown" for an unreadable time, the time alone when the
// facts give no day count, or the time with its age, such as "(1 day ago)" or "(12 days ago)". The
// age comes from the same rule that decides staleness, so the two agree.
void appendLastSeenText(std::string& line, const Device& device, const FactsRule& rule) {
  line.append("last seen ");
  if (!readPointInTime(device.LastSeen)) {
    line.append("unknown");
    return;
  }
  appendFormattedTimestamp(line, device.LastSeen);
  const DeviceFacts facts = factsOf(device, rule);
  if (!facts.daysSinceLastSeen) return;
  line.append(" (");
  appendInt(line, *facts.daysSinceLastSeen);
  line.append(*facts.daysSinceLastSeen == 1 ? " day ago)" : " days ago)");
}

namespace {

std::string_view hostOf(const Device& device) { return displayName(device); }

// Starts the line afresh with assign, dropping what the caller's reused buffer held; the text that
// follows is then appended.
void appendDeviceStart(std::string& line, const Device& device) {
  line.assign("     ");
  appendPadded(line, device.PrimaryIP, 15, /*leftAlign=*/true);
  line.push_back(' ');
  appendPadded(line, shortenHostname(hostOf(device)), kHostnameWidth, /*leftAlign=*/true);
  line.push_back(' ');
}

}  // namespace

// Collisions have a vector of their own because an entry needs both the hidden and the kept
// device; their slot in `devices` is never filled here.
size_t AttentionList::count(AttentionKind kind) const {
  return kind == AttentionKind::kCollision ? collisions.size() : of(kind).size();
}

bool AttentionList::any() const {
  for (const AttentionKindInfo& info : kAttentionKinds) {
    if (count(info.kind) > 0) return true;
  }
  return false;
}

AttentionList buildAttentionList(const DeviceDatabase& database, const DeviceMap& devices,
                                 int64_t staleDays, const AttentionComparison* comparison) {
  AttentionList list;
  // Must come before the loop below, since factsOf judges staleness against this rule.
  list.rule = {referenceInstant(database, devices), staleDays};
  list.collisions.assign(devices.collisions().begin(), devices.collisions().end());
  auto& stale = list.devices[static_cast<size_t>(AttentionKind::kStale)];
  auto& unknownVendor = list.devices[static_cast<size_t>(AttentionKind::kUnknownVendor)];
  for (const Device* device : devices.devices()) {
    const DeviceFacts facts = factsOf(*device, list.rule);
    // The two tests are independent: a device that is stale and of unknown vendor is listed under
    // both kinds.
    if (facts.stale) stale.push_back(device);
    if (!facts.vendorKnown) unknownVendor.push_back(device);
  }
  // Without an older database the remaining kinds stay empty.
  if (comparison == nullptr) return list;

  list.compared = true;
  const DeviceChanges& changes = comparison->changes;
  // New devices that OLD had hidden behind another device's address.
  const std::vector<const Device*> olderHidden = hiddenOf(comparison->devices);
  // The flags run parallel to changes.added. A device that the older database held only behind
  // another one's address shows up as added once that address is free, yet it is not new, so it is
  // listed as revealed.
  const std::vector<bool> wasHidden = findSameDevices(olderHidden, changes.added);
  for (size_t i = 0; i < changes.added.size(); ++i) {
    const AttentionKind kind = wasHidden[i] ? AttentionKind::kRevealed : AttentionKind::kNew;
    list.devices[static_cast<size_t>(kind)].push_back(changes.added[i]);
  }
  // Gone devices that NEW hides: already listed among its collisions.
  const std::vector<const Device*> newerHidden = hiddenOf(devices);
  // The same test the other way round: a removed device that is now merely hidden is still in the
  // database, and listing it as gone too would report it twice.
  const std::vector<bool> isHidden = findSameDevices(newerHidden, changes.removed);
  for (size_t i = 0; i < changes.removed.size(); ++i) {
    if (!isHidden[i])
      list.devices[static_cast<size_t>(AttentionKind::kGone)].push_back(changes.removed[i]);
  }
  // Silent: the database moved on, the device's last sighting did not.
  const auto olderReference = referenceInstant(comparison->database, comparison->devices);
  // When the newer reference is not later, an unchanged LastSeen says nothing: comparing a
  // database with itself would otherwise list its matched devices with a readable time as silent.
  // Either reference missing skips the test as well.
  if (list.rule.reference && olderReference && list.rule.reference->after(*olderReference)) {
    auto& silent = list.devices[static_cast<size_t>(AttentionKind::kSilent)];
    for (const DevicePair& pair : changes.matched) {
      // The device from the newer database is listed, as for the other kinds except gone, whose
      // devices exist only in the older one.
      if (seenAtSameInstant(*pair.before, *pair.after)) silent.push_back(pair.after);
    }
  }
  return list;
}

void printAttention(const AttentionList& attention, Writer& out) {
  out.print("🚩 NEEDS ATTENTION\n");
  std::string line;
  if (attention.rule.reference) {
    line.assign("   As of: ");
    appendDateTimeMinutes(line, *attention.rule.reference);
    line.push_back('\n');
    out.print(line);
  }
  line.assign("   ");
  bool first = true;
  for (const AttentionKindInfo& info : kAttentionKinds) {
    // Kinds that do not apply are left out of the totals, while one that applies with no entries
    // still shows its 0.
    if (!attention.applies(info)) continue;
    if (!first) line.append(", ");
    first = false;
    line.append(info.label).append(": ");
    appendInt(line, static_cast<int64_t>(attention.count(info.kind)));
  }
  line.push_back('\n');
  out.print(line);

  for (const AttentionKindInfo& info : kAttentionKinds) {
    const size_t total = attention.count(info.kind);
    if (total == 0) continue;
    line.assign("   ");
    appendKindHeading(line, info, attention.rule);
    line.append(":\n");
    out.print(line);
    // The total is the full count and only the listing is capped, so printMoreLine below gets both
    // numbers.
    for (size_t i = 0; i < total && i < kAttentionShown; ++i) {
      if (info.kind == AttentionKind::kCollision) {
        const AddressCollision& collision = attention.collisions[i];
        appendDeviceStart(line, *collision.hidden);
        appendLastSeenText(line, *collision.hidden, attention.rule);
        line.append("; hidden by ").append(hostOf(*collision.kept)).append(", ");
        appendLastSeenText(line, *collision.kept, attention.rule);
        line.push_back('\n');
        out.print(line);
        // A collision is finished here; falling through would index of(kCollision), which is
        // empty.
        continue;
      }
      const Device& device = *attention.of(info.kind)[i];
      appendDeviceStart(line, device);
      // Kinds that concern a device's absence show when it was last seen; the others show its
      // vendor.
      switch (info.kind) {
        case AttentionKind::kStale:
        case AttentionKind::kGone:
        case AttentionKind::kSilent:
          appendLastSeenText(line, device, attention.rule);
          break;
        default:
          line.append(vendorOrUnknown(device).name);
          break;
      }
      line.push_back('\n');
      out.print(line);
    }
    printMoreLine(total, kAttentionShown, out);
  }
  out.print("\n");
}

}  // namespace scan_report
