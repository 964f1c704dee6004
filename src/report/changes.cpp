#include "report/changes.h"

#include <span>

#include "model/device_rules.h"
#include "util/hash_index.h"

namespace scan_report {
namespace {

constexpr size_t kUnmatched = static_cast<size_t>(-1);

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
    Head& head = heads_[lookup(text)];
    while (head.first != kNone && matched[links_[head.first].oldIndex]) {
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
      const std::string_view name = identityName(*before_[i]);
      if (!name.empty()) oldByName.add(name, i);
    }
    for (size_t j = 0; j < after_.size(); ++j) {
      const std::string_view name = identityName(*after_[j]);
      if (!name.empty()) match(oldByName.firstUnmatched(name, oldMatched_), j);
    }
  }

  void byMacAddress() {
    Candidates oldByMac(before_.size());
    bool any = false;
    for (size_t i = 0; i < before_.size(); ++i) {
      if (oldMatched_[i]) continue;
      for (std::string_view mac : before_[i]->MACAddresses) {
        if (mac.empty()) continue;
        oldByMac.add(mac, i);
        any = true;
      }
    }
    if (!any) return;
    for (size_t j = 0; j < after_.size(); ++j) {
      if (matchOfNew_[j] != kUnmatched) continue;
      for (std::string_view mac : after_[j]->MACAddresses) {
        if (mac.empty()) continue;
        const size_t oldIndex = oldByMac.firstUnmatched(mac, oldMatched_);
        if (oldIndex != kUnmatched) {
          match(oldIndex, j);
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
      match(oldByIP.firstUnmatched(after_[j]->PrimaryIP, oldMatched_), j);
    }
  }

  DeviceChanges result() const {
    DeviceChanges changes;
    for (size_t j = 0; j < after_.size(); ++j) {
      if (matchOfNew_[j] == kUnmatched) {
        changes.added.push_back(after_[j]);
        continue;
      }
      changes.matched.push_back({before_[matchOfNew_[j]], after_[j]});
      ChangedDevice pair{before_[matchOfNew_[j]], after_[j], {}};
      for (const ComparedField& field : kComparedFields) {
        if (fieldDiffers(field, *pair.before, *pair.after)) pair.fields.push_back(&field);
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

  std::vector<bool> newMatched() const {
    std::vector<bool> found(after_.size());
    for (size_t j = 0; j < after_.size(); ++j) found[j] = matchOfNew_[j] != kUnmatched;
    return found;
  }

 private:
  void match(size_t oldIndex, size_t newIndex) {
    if (oldIndex == kUnmatched || oldMatched_[oldIndex]) return;
    oldMatched_[oldIndex] = true;
    matchOfNew_[newIndex] = oldIndex;
  }

  std::span<const Device* const> before_;
  std::span<const Device* const> after_;
  std::vector<bool> oldMatched_;
  std::vector<size_t> matchOfNew_;
};

}  // namespace

DeviceChanges compareDevices(const DeviceMap& before, const DeviceMap& after) {
  Matching matching(before.devices(), after.devices());
  matching.byName();
  matching.byMacAddress();
  matching.byPrimaryIP();
  return matching.result();
}

std::vector<bool> findSameDevices(std::span<const Device* const> candidates,
                                  std::span<const Device* const> devices) {
  Matching matching(candidates, devices);
  matching.byName();
  matching.byMacAddress();
  matching.byPrimaryIP();
  return matching.newMatched();
}

}  // namespace scan_report
