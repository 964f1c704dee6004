#include "model/parallel_loader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>
#include <vector>

#include "model/byte_source.h"
#include "model/database_reader.h"
#include "model/device_split.h"
#include "model/map_collector.h"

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
  SegmentSource(const PositionalRead& read, std::vector<Segment> segments)
      : read_(read), segments_(std::move(segments)) {
    for (const Segment& s : segments_) size_ += s.text.empty() ? s.length : s.text.size();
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
  size_t sizeHint() const override { return static_cast<size_t>(size_); }

 private:
  const PositionalRead& read_;
  std::vector<Segment> segments_;
  size_t index_ = 0;
  uint64_t done_ = 0;
  uint64_t size_ = 0;
};

// One parse: its records and the arena they point into.
struct Part {
  Arena arena;
  std::optional<DeviceDatabase> database;
  ReadNotes notes;
};

void parsePart(const PositionalRead& read, std::vector<Segment> segments, Part& part) {
  SegmentSource source(read, std::move(segments));
  part.arena.expect(source.sizeHint() / 2);  // as the one-thread loader does, for its gain
  Result<DeviceDatabase> parsed = readDatabase(source, part.arena, &part.notes);
  if (parsed.ok()) part.database = std::move(parsed.value());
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

  // Pieces 0 .. n-1 on their own threads; this thread reads the file around
  // them: up to the devices object's '{', then from after the last cut on.
  const size_t pieces = cuts.size();
  std::vector<Part> parts(pieces + 1);
  std::vector<std::exception_ptr> failures(pieces);
  std::vector<std::thread> workers;
  workers.reserve(pieces);
  // Anything thrown here (no thread to be had, no memory for pieces that all
  // live at once) gives the file to the one-thread reader, which needs less
  // and reports its own failures as it always did.
  bool failed = false;
  // Nothing may throw past this loop while a thread runs: a thread left
  // unjoined ends the process.
  for (size_t i = 0; i < pieces && !failed; ++i) {
    const uint64_t begin = i == 0 ? split.open + 1 : cuts[i - 1] + 1;
    try {
      std::vector<Segment> segments = {
          {kPieceOpen, 0, 0}, {{}, begin, cuts[i] - begin}, {kPieceClose, 0, 0}};
      workers.emplace_back([&read, &parts, &failures, i, segments = std::move(segments)]() mutable {
        try {
          parsePart(read, std::move(segments), parts[i]);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    } catch (...) {
      failed = true;
    }
  }
  if (!failed) {
    try {
      parsePart(
          read,
          {{{}, 0, split.open + 1}, {{}, cuts.back() + 1, size - std::min(size, cuts.back() + 1)}},
          parts[pieces]);
    } catch (...) {
      failed = true;
    }
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& failure : failures) failed = failed || failure != nullptr;
  if (failed) return {};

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

  size_t total = 0;
  for (const Part& part : parts) total += part.database->Devices.size();
  MapCollector<DeviceEntry, &DeviceEntry::key> devices;
  if (total > MapCollector<DeviceEntry, &DeviceEntry::key>::kMaxEntries) return {};
  devices.reserve(total);
  for (const Part& part : parts) {
    for (const DeviceEntry& entry : part.database->Devices) {
      devices.append(entry.key).device = entry.device;
      devices.settleLast();
    }
  }
  DeviceDatabase database = std::move(*main.database);
  database.Devices = std::move(devices.entries());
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
