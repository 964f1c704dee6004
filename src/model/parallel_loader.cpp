#include "model/parallel_loader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/byte_source.h"
#include "model/database_reader.h"
#include "model/device_split.h"
#include "model/map_collector.h"
#include "util/parallel_work.h"

namespace scan_report {
namespace {

// Reads a byte range of the file at a time, or literal text.
struct Segment {
  std::string_view text;  // when not empty, the segment is this text
  uint64_t offset = 0;
  uint64_t length = 0;
};

// The bytes of several segments in turn. A failed or short read ends the
// input early, which the parse then refuses.
class SegmentSource final : public ByteSource {
 public:
  // `sizeHint` sizes the reader's tables: the bytes of the segments unless
  // given.
  SegmentSource(const PositionalRead& read, std::vector<Segment> segments, uint64_t sizeHint = 0)
      : read_(read), segments_(std::move(segments)) {
    for (const Segment& s : segments_) size_ += s.text.empty() ? s.length : s.text.size();
    sizeHint_ = sizeHint != 0 ? sizeHint : size_;
  }

  size_t read(char* into, size_t size) override {
    while (index_ < segments_.size()) {
      const Segment& s = segments_[index_];
      const uint64_t length = s.text.empty() ? s.length : s.text.size();
      if (done_ == length) {
        ++index_;
        done_ = 0;
        continue;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(size, length - done_));
      if (!s.text.empty()) {
        std::memcpy(into, s.text.data() + done_, n);
        done_ += n;
        return n;
      }
      const size_t got = read_(s.offset + done_, into, n);
      if (got == 0) {
        index_ = segments_.size();
        return 0;
      }
      done_ += got;
      return got;
    }
    return 0;
  }
  size_t sizeHint() const override { return static_cast<size_t>(sizeHint_); }
  uint64_t size() const { return size_; }

 private:
  const PositionalRead& read_;
  std::vector<Segment> segments_;
  size_t index_ = 0;
  uint64_t done_ = 0;
  uint64_t size_ = 0;
  uint64_t sizeHint_ = 0;
};

// One parse: its records and the arena they point into.
struct Part {
  Arena arena;
  std::optional<DeviceDatabase> database;
  ReadNotes notes;
  TextIndex deviceKeys;  // as notes.deviceKeys
};

void parsePart(const PositionalRead& read, std::vector<Segment> segments, Part& part,
               uint64_t sizeHint = 0) {
  SegmentSource source(read, std::move(segments), sizeHint);
  part.notes.deviceKeys = &part.deviceKeys;
  part.arena.expect(source.size() / 2);  // as the one-thread loader does, for its gain
  Result<DeviceDatabase> parsed = readDatabase(source, part.arena, &part.notes);
  if (parsed.ok()) part.database = std::move(parsed.value());
}

// Puts the devices of every read, in file order, into the last read's
// Devices: the pieces' devices come before the rest of the file's. An entry
// whose key came in an earlier read keeps its first position and takes the
// later value, as in one pass. Returns false when the entries would not fit
// an index.
bool mergeDevices(std::vector<Part>& parts) {
  size_t total = 0;
  for (const Part& part : parts) total += part.database->Devices.size();
  using Devices = BatchMapCollector<DeviceEntry, &DeviceEntry::key, SeededTextHash, DeviceEntries>;
  if (total > Devices::kMaxEntries) return false;

  // The reads' key indexes joined, where no key was read twice (a file
  // repeats a device's key seldom, and then mostly close by): the result is
  // the reads' devices one after the other, and no key is hashed again.
  // Measured gain over gathering every entry again: at 100,000 devices on two
  // threads 1,720 minor faults instead of 2,540 and about 0.04 s less CPU
  // time (medians of 5 interleaved runs); 317.1 M instructions instead of
  // 320.7 M at 20,000.
  std::vector<size_t> starts;  // where each read's entries begin in the joined numbering
  starts.reserve(parts.size());
  const auto keyOfJoined = [&](uint32_t entry) {
    size_t p = starts.size() - 1;
    while (starts[p] > entry) --p;
    return parts[p].database->Devices[entry - starts[p]].key;
  };
  TextIndex joined = std::move(parts[0].deviceKeys);
  starts.push_back(0);
  bool distinct = joined.size() == parts[0].database->Devices.size();
  for (size_t p = 1; p < parts.size() && distinct; ++p) {
    const DeviceEntries& own = parts[p].database->Devices;
    const auto keyOfOwn = [&own](uint32_t entry) { return own[entry].key; };
    starts.push_back(joined.size());
    distinct = parts[p].deviceKeys.size() == own.size() &&
               joined.joinDistinct(parts[p].deviceKeys, keyOfJoined, keyOfOwn);
  }
  joined.clear();
  DeviceEntries& devices = parts.back().database->Devices;
  if (distinct) {
    const size_t own = devices.size();
    devices.resize(total);  // within the room the last read kept, as a rule
    std::move_backward(devices.begin(), devices.begin() + static_cast<ptrdiff_t>(own),
                       devices.end());
    size_t at = 0;
    for (size_t p = 0; p + 1 < parts.size(); ++p) {
      const DeviceEntries& piece = parts[p].database->Devices;
      std::copy(piece.begin(), piece.end(), devices.begin() + static_cast<ptrdiff_t>(at));
      at += piece.size();
    }
    return true;
  }

  // Some key was read twice: every entry in turn, as the one-thread read
  // gathers them.
  Devices merged;
  merged.reserve(total);
  for (const Part& part : parts) {
    for (const DeviceEntry& entry : part.database->Devices) {
      merged.append(entry.key).device = entry.device;
      merged.settleLast();
    }
  }
  devices = std::move(merged.entries());
  return true;
}

// Each piece parses as the devices object of a database of its own, so it is
// read with the same rules at the same depth.
constexpr std::string_view kPieceOpen = "{\"devices\":{";
constexpr std::string_view kPieceClose = "}}";

// What one attempt with a split gave: the database, or whether a piece cut
// out of the devices object was refused (which a guessed cut may cause).
struct Attempt {
  std::optional<ReportGenerator> generator;
  bool pieceRefused = false;
};

Attempt parseSplit(const PositionalRead& read, uint64_t size, const DeviceSplit& split,
                   const std::string& filename) {
  const std::vector<uint64_t>& cuts = split.cuts;

  // Pieces 0 .. n-1, and the rest of the file as part n: up to the devices
  // object's '{', then from after the last cut on. Each is read on whichever
  // thread takes it; with no thread to be had, the calling thread reads them
  // all in turn.
  const size_t pieces = cuts.size();
  std::vector<Part> parts(pieces + 1);
  try {
    forEachPart(pieces + 1, static_cast<unsigned>(pieces + 1), [&](size_t i) {
      if (i == pieces) {
        // Sized as for the whole file, its devices table has room for every
        // piece's devices, which the merge puts in front of its own.
        parsePart(read,
                  {{{}, 0, split.open + 1},
                   {{}, cuts.back() + 1, size - std::min(size, cuts.back() + 1)}},
                  parts[pieces], size);
        return;
      }
      const uint64_t begin = i == 0 ? split.open + 1 : cuts[i - 1] + 1;
      parsePart(read, {{kPieceOpen, 0, 0}, {{}, begin, cuts[i] - begin}, {kPieceClose, 0, 0}},
                parts[i]);
    });
  } catch (...) {
    // No memory for pieces that all live at once: the one-thread reader
    // needs less, and reports its own failures as it always did.
    return {};
  }

  // Every piece must hold a member: a piece of white space alone would accept
  // "{ ," where the file is invalid. And it must be members of the object and
  // nothing else: a piece that closed the object and went on into another
  // top-level member would parse too, its end being no boundary. Starting at
  // a boundary and holding just members, it ends at the next boundary, so
  // every cut holds once every piece passes. A null devices value after the
  // cuts would have emptied what the pieces hold: that is left to the
  // one-thread reader.
  for (size_t i = 0; i < pieces; ++i) {
    if (!parts[i].database || parts[i].database->Devices.empty() ||
        parts[i].notes.topLevelMembers != 1) {
      return {.generator = std::nullopt, .pieceRefused = true};
    }
  }
  Part& main = parts[pieces];
  if (!main.database || main.notes.devicesEmptied) return {};

  if (!mergeDevices(parts)) return {};
  DeviceDatabase database = std::move(*main.database);
  Arena arena = std::move(main.arena);
  for (size_t i = 0; i < pieces; ++i) arena.adopt(std::move(parts[i].arena));
  return {.generator = ReportGenerator(filename, std::move(arena), std::move(database))};
}

}  // namespace

std::optional<ReportGenerator> parseInParallel(const PositionalRead& read, uint64_t size,
                                               unsigned threads, const std::string& filename) {
  std::optional<DeviceSplit> split = findDeviceSplit(read, size, threads);
  if (!split) return std::nullopt;
  Attempt attempt = parseSplit(read, size, *split, filename);
  if (!attempt.generator && attempt.pieceRefused && split->guessed) {
    // A guess that did not hold costs one more attempt with scanned cuts,
    // which hold in any valid file.
    split = findDeviceSplit(read, size, threads, SplitMethod::kScan);
    if (!split) return std::nullopt;
    attempt = parseSplit(read, size, *split, filename);
  }
  return std::move(attempt.generator);
}

}  // namespace scan_report
