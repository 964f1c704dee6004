/*
 * Pairs the devices of an older scan with those of a newer one, sorts the outcome into new, gone,
 * changed and unchanged, and words it for the console. Matching holds the state: its passes by
 * name, MAC address and primary IP fill one shared record of pairs, and must run in that order.
 * Each pass builds a Candidates lookup from a text to the first OLD device still free. result then
 * compares the fields of each pair, and printChanges prints what it collected. Devices are held as
 * pointers and lookup texts as views, so the maps must stay alive and unchanged throughout.
 */
#include "report/changes.h"

#include <algorithm>
#include <span>
#include <string>

#include "report/report_sections.h"
#include "util/device_rules.h"
#include "util/format.h"
#include "util/hash_index.h"
#include "util/path_base.h"
#include "util/text.h"

namespace scan_report {
namespace {

// The largest size_t, which no device index reaches. From a lookup it means that no OLD device is
// left, and in matchOfNew_ that the NEW device has no partner.
constexpr size_t kUnmatched = static_cast<size_t>(-1);

// A set of texts that answers membership in constant time, so comparing two
// lists costs their lengths, whatever their order (sorting cost n log n, and
// the earlier search for repeats n squared: 23 s for one list of 160,000 MAC
// addresses).
class TextSet {
 public:
  explicit TextSet(std::span<const PackedText> items) {
    // The index works with entry numbers and asks this callback for the text behind one.
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    index_.reserve(items.size(), keyOf);
    for (std::string_view item : items) insert(item);
  }
  TextSet() = default;

  // True when `text` was not in the set yet.
  bool insert(std::string_view text) {
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    if (!index_.findOrAdd(text, keyOf).added) return false;
    // Must follow each findOrAdd that added: the new entry's number has to be this text's position
    // in texts_, or later lookups would compare with the wrong text. Only the view is stored, so
    // the text itself must outlive the set.
    texts_.push_back(text);
    return true;
  }
  bool contains(std::string_view text) const {
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    return index_.find(text, keyOf) != TextIndex::kNotFound;
  }
  size_t size() const { return texts_.size(); }

 private:
  TextIndex index_;
  std::vector<std::string_view> texts_;
};

bool sameSet(std::span<const PackedText> a, std::span<const PackedText> b) {
  // Most lists are equal element by element; only the rest need a set.
  if (std::equal(a.begin(), a.end(), b.begin(), b.end())) return true;
  const TextSet inA(a);
  const TextSet inB(b);
  // Equal sizes plus every member of b found in a prove equality, so no check the other way is
  // needed. Repeats do not count: [x, x, y] and [y, x] both hold 2 texts and are the same set,
  // while [x, x] and [x, y] stop here with 1 against 2.
  if (inA.size() != inB.size()) return false;
  for (std::string_view item : b) {
    if (!inA.contains(item)) return false;
  }
  return true;
}

// Texts are compared byte for byte, so a pair that byName matched through trimming, such as "sw1 "
// and "sw1", still differs in its system name. For interfaces only the number counts: one replaced
// by another is no difference.
bool fieldDiffers(DeviceField field, const Device& a, const Device& b) {
  switch (field) {
    case DeviceField::kPrimaryIP:
      return a.PrimaryIP != b.PrimaryIP;
    case DeviceField::kAllIPs:
      return !sameSet(a.AllIPs, b.AllIPs);
    case DeviceField::kVendor:
      return a.Vendor != b.Vendor;
    case DeviceField::kDeviceType:
      return a.DeviceType != b.DeviceType;
    case DeviceField::kModel:
      return a.Model != b.Model;
    case DeviceField::kSerialNumber:
      return a.SerialNumber != b.SerialNumber;
    case DeviceField::kSystemName:
      return a.SysName != b.SysName;
    case DeviceField::kSystemDescription:
      return a.SysDescr != b.SysDescr;
    case DeviceField::kMACAddresses:
      return !sameSet(a.MACAddresses, b.MACAddresses);
    case DeviceField::kInterfaceCount:
      return a.Interfaces.size() != b.Interfaces.size();
    case DeviceField::kSNMPEnabled:
      return isSNMPEnabled(a) != isSNMPEnabled(b);
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return false;
}

// The OLD devices known under a text (a name, a MAC address, an address), for
// lookups by the NEW devices. Texts are numbered by a TextIndex (no allocation
// per text); each text keeps its OLD devices in map order as a chain, and the
// chain's head moves past devices once they are matched: matches only ever
// remove candidates, so each lookup is amortised constant.
class Candidates {
 public:
  explicit Candidates(size_t expected) {
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    index_.reserve(expected, keyOf);
    texts_.reserve(expected);
    heads_.reserve(expected);
  }

  // Adds OLD device `oldIndex` under `text`, after those added before.
  void add(std::string_view text, size_t oldIndex) {
    const uint32_t entry = lookup(text);
    const uint32_t link = static_cast<uint32_t>(links_.size());
    links_.push_back({static_cast<uint32_t>(oldIndex), kNone});
    // An empty or used-up chain starts afresh, whatever last still holds. Adding OLD devices 2 and
    // 5 under one text to an empty object gives links 0 and 1, with the head at {0, 1} and link 0
    // pointing to link 1.
    if (heads_[entry].first == kNone) {
      heads_[entry] = {link, link};
    } else {
      links_[heads_[entry].last].next = link;
      heads_[entry].last = link;
    }
  }

  // The first OLD device under `text` that `matched` does not mark, or
  // kUnmatched when none is left.
  size_t firstUnmatched(std::string_view text, const std::vector<bool>& matched) {
    // A text not seen before gets an empty entry here and so yields kUnmatched. lookup may grow
    // heads_ and move its elements, so the reference must be taken after that call, and nothing
    // below may add entries.
    Head& head = heads_[lookup(text)];
    while (head.first != kNone && matched[links_[head.first].oldIndex]) {
      // Drops the link for good, which is right only because a mark in matched is never cleared.
      // With OLD devices 2 and 5 chained and 2 matched, the head moves on to 5 and later lookups
      // start there.
      head.first = links_[head.first].next;
    }
    return head.first == kNone ? kUnmatched : links_[head.first].oldIndex;
  }

 private:
  static constexpr uint32_t kNone = static_cast<uint32_t>(-1);
  struct Head {
    uint32_t first = kNone;
    uint32_t last = kNone;
  };
  struct Link {
    uint32_t oldIndex;
    uint32_t next;
  };

  // The text's entry number, adding an empty entry for a text not seen yet.
  uint32_t lookup(std::string_view text) {
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    const TextIndex::Lookup found = index_.findOrAdd(text, keyOf);
    if (found.added) {
      // Both vectors grow together, so that an entry number from the index fits texts_ and heads_
      // alike.
      texts_.push_back(text);
      heads_.push_back({});
    }
    return found.entry;
  }

  TextIndex index_;
  std::vector<std::string_view> texts_;
  std::vector<Head> heads_;
  std::vector<Link> links_;
};

// The matching of NEW devices to OLD ones, as indexes into the maps.
class Matching {
 public:
  Matching(std::span<const Device* const> before, std::span<const Device* const> after)
      : before_(before),
        after_(after),
        oldMatched_(before.size(), false),
        matchOfNew_(after.size(), kUnmatched) {}

  // Names are unique among the devices of a map (records sharing one were
  // merged), but the rule does not rely on it.
  void byName() {
    Candidates oldByName(before_.size());
    for (size_t i = 0; i < before_.size(); ++i) {
      const std::string_view name = trimWhiteSpace(before_[i]->SysName);
      if (!name.empty()) oldByName.add(name, i);
    }
    for (size_t j = 0; j < after_.size(); ++j) {
      const std::string_view name = trimWhiteSpace(after_[j]->SysName);
      // Does not ask whether the NEW device already has a partner, so this pass has to run before
      // the others. Run later, it could replace a partner and leave the earlier OLD device marked
      // but in no pair.
      if (!name.empty()) match(oldByName.firstUnmatched(name, oldMatched_), j);
    }
  }

  void byMacAddress() {
    // The device count is just a starting size, since a device may list several MAC addresses.
    Candidates oldByMac(before_.size());
    bool any = false;
    for (size_t i = 0; i < before_.size(); ++i) {
      if (oldMatched_[i]) continue;
      for (std::string_view mac : before_[i]->MACAddresses) {
        // Skipped on both sides, or two devices with blank entries would pass for the same one.
        if (mac.empty()) continue;
        oldByMac.add(mac, i);
        any = true;
      }
    }
    // Without an OLD address to find, no lookup could succeed, so the walk over the NEW devices is
    // saved.
    if (!any) return;
    for (size_t j = 0; j < after_.size(); ++j) {
      if (matchOfNew_[j] != kUnmatched) continue;
      for (std::string_view mac : after_[j]->MACAddresses) {
        if (mac.empty()) continue;
        const size_t oldIndex = oldByMac.firstUnmatched(mac, oldMatched_);
        if (oldIndex != kUnmatched) {
          match(oldIndex, j);
          // One partner is enough. Going on could take a second OLD device through the next
          // address and overwrite the first, which would stay marked and be listed neither as gone
          // nor in a pair.
          break;
        }
      }
    }
  }

  void byPrimaryIP() {
    Candidates oldByIP(before_.size());
    for (size_t i = 0; i < before_.size(); ++i) {
      if (!oldMatched_[i]) oldByIP.add(before_[i]->PrimaryIP, i);
    }
    for (size_t j = 0; j < after_.size(); ++j) {
      if (matchOfNew_[j] != kUnmatched) continue;
      // When no OLD device is free, kUnmatched goes straight to match, which ignores it, and the
      // NEW device stays without a partner.
      match(oldByIP.firstUnmatched(after_[j]->PrimaryIP, oldMatched_), j);
    }
  }

  // Each NEW device lands in either added or matched, and each pair is either stored in changed or
  // counted in unchanged, so matched.size() equals changed.size() plus unchanged. Walking both
  // sides by index keeps every list in its map's order.
  DeviceChanges result() const {
    DeviceChanges changes;
    for (size_t j = 0; j < after_.size(); ++j) {
      if (matchOfNew_[j] == kUnmatched) {
        changes.added.push_back(after_[j]);
        continue;
      }
      changes.matched.push_back({before_[matchOfNew_[j]], after_[j]});
      ChangedDevice pair{before_[matchOfNew_[j]], after_[j], {}};
      for (DeviceField field : kComparedFields) {
        if (fieldDiffers(field, *pair.before, *pair.after)) pair.fields.push_back(field);
      }
      if (pair.fields.empty()) {
        ++changes.unchanged;
      } else {
        changes.changed.push_back(std::move(pair));
      }
    }
    for (size_t i = 0; i < before_.size(); ++i) {
      if (!oldMatched_[i]) changes.removed.push_back(before_[i]);
    }
    return changes;
  }

  // Element j answers for NEW device j; unlike result, this compares no fields.
  std::vector<bool> newMatched() const {
    std::vector<bool> found(after_.size());
    for (size_t j = 0; j < after_.size(); ++j) found[j] = matchOfNew_[j] != kUnmatched;
    return found;
  }

 private:
  // Guards the OLD side only, so that no OLD device gets two partners. Skipping NEW devices that
  // already have one is left to the passes.
  void match(size_t oldIndex, size_t newIndex) {
    if (oldIndex == kUnmatched || oldMatched_[oldIndex]) return;
    oldMatched_[oldIndex] = true;
    matchOfNew_[newIndex] = oldIndex;
  }

  std::span<const Device* const> before_;
  std::span<const Device* const> after_;
  // Set at i exactly when an element of matchOfNew_ holds i, which is why match writes both
  // together.
  std::vector<bool> oldMatched_;
  std::vector<size_t> matchOfNew_;
};

// "     <ip> <host> <vendor>" with the scanned-devices block's widths and cut.
void printDeviceLine(const Device& device, Writer& out) {
  // A device without a system name shows its primary IP in the host column as well.
  const std::string_view host = device.SysName.empty() ? device.PrimaryIP : device.SysName;
  std::string line("     ");
  appendPadded(line, device.PrimaryIP, 15, /*leftAlign=*/true);
  line.push_back(' ');
  appendPadded(line, shortenHostname(host), kHostnameWidth, /*leftAlign=*/true);
  line.push_back(' ');
  line.append(vendorOrUnknown(device).name).push_back('\n');
  out.print(line);
}

void appendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

// The members of `items` that `set` lacks, in `items`' order, each once,
// joined with ", ".
std::string missingFrom(std::span<const PackedText> items, const TextSet& set) {
  std::string listed;
  TextSet seen;
  for (std::string_view item : items) {
    // seen keeps a repeated text from being listed twice: items b, a, b, c against a set holding
    // only a give "b, c".
    if (set.contains(item) || !seen.insert(item)) continue;
    if (!listed.empty()) listed.append(", ");
    listed.append(item);
  }
  return listed;
}

// "added a, b; removed c": the members of `after` missing from `before` in
// `after`'s order, then those of `before` missing from `after`.
void appendSetChange(std::string& out, std::span<const PackedText> before,
                     std::span<const PackedText> after) {
  // Each temporary set lives until its statement ends, which is enough because missingFrom returns
  // a string of its own. From [a, b] to [b, c] the text is "added c; removed a"; lists that form
  // the same set append nothing.
  const std::string added = missingFrom(after, TextSet(before));
  const std::string removed = missingFrom(before, TextSet(after));
  if (!added.empty()) out.append("added ").append(added);
  if (!added.empty() && !removed.empty()) out.append("; ");
  if (!removed.empty()) out.append("removed ").append(removed);
}

void printFieldChange(DeviceField field, const Device& before, const Device& after, Writer& out) {
  std::string line("       ");
  line.append(deviceFieldName(field)).append(": ");
  line.append(fieldChangeText(field, before, after)).push_back('\n');
  out.print(line);
}

void printMore(size_t total, Writer& out) {
  // Must come before the subtraction, which is unsigned and would wrap for a smaller total. With
  // 23 devices and a limit of 20 the line reads "... and 3 more".
  if (total <= kChangesShown) return;
  std::string line("     ... and ");
  appendInt(line, static_cast<int64_t>(total - kChangesShown));
  line.append(" more\n");
  out.print(line);
}

}  // namespace

// The names are string literals, so a caller may keep the view. A value outside the enumerators
// gives an empty one.
std::string_view deviceFieldName(DeviceField field) {
  switch (field) {
    case DeviceField::kPrimaryIP:
      return "primary_ip";
    case DeviceField::kAllIPs:
      return "all_ips";
    case DeviceField::kVendor:
      return "vendor";
    case DeviceField::kDeviceType:
      return "device_type";
    case DeviceField::kModel:
      return "model";
    case DeviceField::kSerialNumber:
      return "serial_number";
    case DeviceField::kSystemName:
      return "system_name";
    case DeviceField::kSystemDescription:
      return "system_description";
    case DeviceField::kMACAddresses:
      return "mac_addresses";
    case DeviceField::kInterfaceCount:
      return "interface_count";
    case DeviceField::kSNMPEnabled:
      return "snmp_enabled";
  }
  return "";
}

// A stronger rule can use up a device that a weaker one would have paired. Take OLD X (name a, IP
// 1) and Y (no name, IP 2), and NEW P (no name, IP 1) and Q (name a, IP 2), all without MAC
// addresses: byName pairs Q with X, so byPrimaryIP finds nothing for P, and P is new while Y is
// gone.
DeviceChanges compareDevices(const DeviceMap& before, const DeviceMap& after) {
  Matching matching(before.devices(), after.devices());
  matching.byName();
  matching.byMacAddress();
  matching.byPrimaryIP();
  return matching.result();
}

// The candidates take the OLD role and the devices the NEW one, and the answer follows the order
// of devices. If two devices share a name with a single candidate, the first takes it, and the
// second is true only if another candidate fits it.
std::vector<bool> findSameDevices(std::span<const Device* const> candidates,
                                  std::span<const Device* const> devices) {
  Matching matching(candidates, devices);
  matching.byName();
  matching.byMacAddress();
  matching.byPrimaryIP();
  return matching.newMatched();
}

// Words the field without checking that it differs: equal texts give the same value on both sides
// of the arrow, and lists that are equal as sets give an empty string.
std::string fieldChangeText(DeviceField field, const Device& before, const Device& after) {
  std::string line;
  const auto texts = [&line](std::string_view a, std::string_view b) {
    appendQuoted(line, a);
    line.append(" → ");
    appendQuoted(line, b);
  };
  switch (field) {
    case DeviceField::kPrimaryIP:
      texts(before.PrimaryIP, after.PrimaryIP);
      break;
    case DeviceField::kAllIPs:
      appendSetChange(line, before.AllIPs, after.AllIPs);
      break;
    case DeviceField::kVendor:
      texts(before.Vendor, after.Vendor);
      break;
    case DeviceField::kDeviceType:
      texts(before.DeviceType, after.DeviceType);
      break;
    case DeviceField::kModel:
      texts(before.Model, after.Model);
      break;
    case DeviceField::kSerialNumber:
      texts(before.SerialNumber, after.SerialNumber);
      break;
    case DeviceField::kSystemName:
      texts(before.SysName, after.SysName);
      break;
    case DeviceField::kSystemDescription:
      texts(before.SysDescr, after.SysDescr);
      break;
    case DeviceField::kMACAddresses:
      appendSetChange(line, before.MACAddresses, after.MACAddresses);
      break;
    case DeviceField::kInterfaceCount:
      appendInt(line, static_cast<int64_t>(before.Interfaces.size()));
      line.append(" → ");
      appendInt(line, static_cast<int64_t>(after.Interfaces.size()));
      break;
    case DeviceField::kSNMPEnabled:
      appendBool(line, isSNMPEnabled(before));
      line.append(" → ");
      appendBool(line, isSNMPEnabled(after));
      break;
  }
  return line;
}

void printChanges(const DeviceChanges& changes, std::string_view oldPath, Writer& out) {
  std::string line("🔀 CHANGES SINCE ");
  line.append(pathBase(oldPath)).push_back('\n');
  out.print(line);
  // assign replaces the heading, already printed, so one buffer serves both lines. The counts are
  // the full totals, even where the groups below are cut.
  line.assign("   New: ");
  appendInt(line, static_cast<int64_t>(changes.added.size()));
  line.append(", Gone: ");
  appendInt(line, static_cast<int64_t>(changes.removed.size()));
  line.append(", Changed: ");
  appendInt(line, static_cast<int64_t>(changes.changed.size()));
  line.append(", Unchanged: ");
  appendInt(line, changes.unchanged);
  line.push_back('\n');
  out.print(line);

  const auto printGroup = [&out](std::string_view heading,
                                 const std::vector<const Device*>& devices) {
    if (devices.empty()) return;
    out.print(heading);
    for (size_t i = 0; i < devices.size() && i < kChangesShown; ++i) {
      printDeviceLine(*devices[i], out);
    }
    printMore(devices.size(), out);
  };
  printGroup("   New devices:\n", changes.added);
  printGroup("   Gone devices:\n", changes.removed);
  // Kept apart from printGroup because each entry is a pair with field lines of its own. The limit
  // counts devices, not lines, so a shown device lists all its changed fields.
  if (!changes.changed.empty()) {
    out.print("   Changed devices:\n");
    for (size_t i = 0; i < changes.changed.size() && i < kChangesShown; ++i) {
      const ChangedDevice& pair = changes.changed[i];
      // Shows the NEW side; a former address or name appears in the field lines beneath.
      printDeviceLine(*pair.after, out);
      for (DeviceField field : pair.fields) printFieldChange(field, *pair.before, *pair.after, out);
    }
    printMore(changes.changed.size(), out);
  }
  // Printed even when there was no group, so the block always ends the same way.
  out.print("\n");
}

}  // namespace scan_report
