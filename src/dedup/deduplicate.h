// Deduplication: one record per physical device.
//
// deduplicateDevices turns the loaded records into the deduplicated device map.
// It visits the records once, in DeviceDatabase::Devices order (file order; a
// device key given twice sits where it first appeared, with the later value),
// so the same file always gives the same map:
//   - A record whose SysName, trimmed of white space, is empty stands alone and
//     is keyed by its PrimaryIP. Of two such records with one PrimaryIP the
//     later one in the file wins.
//   - Records sharing a trimmed SysName (compared byte for byte: case and inner
//     white space count) form a group and are merged with mergeDevices in file
//     order: each further record is compared with the newest so far by the
//     instant of LastSeen (an empty or unreadable text is the zero time, the
//     earliest). It becomes the newer side only when strictly later; on a tie
//     the record held so far (met first) stays the newer. A group of one record
//     is that record, unchanged. The stored record keeps its SysName as read.
//   - Each group's record is keyed by its own PrimaryIP, replacing an unnamed
//     record with the same PrimaryIP. Groups are taken in the order their names
//     first appear, so of two groups ending on one PrimaryIP the group whose
//     name appears later wins.
//   - The PrimaryIP of a group's older records is no key, unless another
//     surviving record has it.
// An empty database gives an empty map. Nothing can fail.
//
// Address collisions: every candidate (an unnamed record or a group's record)
// that lost its PrimaryIP to a later candidate is kept aside, with the device
// that holds the address in the map, in the map's order (then file order among
// the hidden ones of one address). They change nothing in the map: the number
// of candidates is size() + collisions().size().
//
// The map iterates in ascending byte-wise order of PrimaryIP, and each entry's
// key is its device's PrimaryIP (unique within the map). It refers to the loaded
// records where no merge was needed (the generator must outlive the map) and
// owns the merged ones. Building it never changes the loaded records. Time is
// linear in the size of the records plus one sort of the candidates by
// PrimaryIP, also when one name covers a great many records.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "model/device.h"
#include "model/report_generator.h"
#include "util/system_memory.h"

namespace scan_report {

struct MergeStorage;

// A device that the map does not show because a later candidate took its
// PrimaryIP. Both point into the map's records (or the loaded ones).
struct AddressCollision {
  const Device* kept;    // the device in the map under the shared PrimaryIP
  const Device* hidden;  // the candidate it replaced
};

class DeviceMap {
 public:
  DeviceMap();
  DeviceMap(DeviceMap&&) noexcept;
  DeviceMap& operator=(DeviceMap&&) noexcept;
  ~DeviceMap();

  size_t size() const { return devices_.size(); }
  bool empty() const { return devices_.empty(); }
  // The devices, in ascending byte-wise order of PrimaryIP.
  std::span<const Device* const> devices() const { return devices_; }
  // The candidates hidden by a shared PrimaryIP; empty for most databases.
  std::span<const AddressCollision> collisions() const { return collisions_; }

 private:
  friend DeviceMap deduplicateDevices(const DeviceDatabase& database, unsigned threads,
                                      size_t minPart);
  std::vector<const Device*, HugePageAllocator<const Device*>> devices_;
  std::vector<AddressCollision> collisions_;
  std::unique_ptr<MergeStorage> merged_;
};

// Below this many merged groups, or candidates to sort, per thread, one thread
// does the work: starting threads would cost more than it saves.
inline constexpr size_t kMinDedupPart = 256;

// With `threads` >= 2, the groups are folded, and the candidates sorted, on up
// to that many threads (the calling thread among them), in parts of at least
// `minPart`; the map is the same. A thread that cannot be started leaves its
// work to the others; running out of memory throws std::bad_alloc, as with
// one thread.
DeviceMap deduplicateDevices(const DeviceDatabase& database, unsigned threads = 1,
                             size_t minPart = kMinDedupPart);
inline DeviceMap deduplicateDevices(const ReportGenerator& generator, unsigned threads = 1,
                                    size_t minPart = kMinDedupPart) {
  return deduplicateDevices(generator.database(), threads, minPart);
}

}  // namespace scan_report
