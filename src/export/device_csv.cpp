#include "export/device_csv.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <type_traits>
#include <vector>

#include "dedup/map_walk.h"
#include "util/parallel_work.h"

namespace scan_report {

namespace {

// More than most devices' rows take (161 bytes on average in the benchmark's
// databases); a longer row only makes its chunk's buffer grow.
constexpr size_t kTypicalRowBytes = 256;

Error recordFailure(const OutputSink& sink) {
  return Error::wrap("error writing CSV record: ", *sink.error());
}

// The rows of many devices built on several threads and written in order.
//
// Chunk c's rows go into slot c % slots; a thread takes the next chunk only
// when that slot is free, i.e. once chunk c - slots has been written, so no
// more than `slots` chunks are held at once. The calling thread (participant
// 0) builds chunks like the others and, between chunks and while it waits,
// writes every chunk that is ready and next in order. A chunk stays with its
// builder until it is ready, and a ready chunk with the writer until written,
// so a slot's bytes are only ever touched by one thread at a time; the mutex
// guards the counters and the ready flags.
class ParallelRows {
 public:
  ParallelRows(std::span<const Device* const> devices, size_t chunkDevices, size_t slots,
               OutputSink& sink, CsvOptions options)
      : devices_(devices),
        chunkDevices_(chunkDevices),
        chunks_((devices.size() + chunkDevices - 1) / chunkDevices),
        slots_(slots),
        ready_(slots, false),
        sink_(sink),
        options_(options) {}

  // The work of one participant. Anything it throws stops the others first.
  void take(unsigned participant) {
    try {
      participant == 0 ? writeAndBuild() : build();
    } catch (...) {
      stopAll();
      throw;
    }
  }

  // Chunks written so far; the first unwritten device is their end.
  size_t writtenDevices() const { return std::min(written_ * chunkDevices_, devices_.size()); }
  bool writeFailed() const { return writeFailed_; }

 private:
  void build() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopped_ || claimed_ == chunks_ || mayClaim(); });
      if (stopped_ || claimed_ == chunks_) return;
      buildClaimed(lock);
    }
  }

  void writeAndBuild() {
    std::unique_lock lock(mutex_);
    for (;;) {
      writeReady(lock);
      if (stopped_ || written_ == chunks_) return;
      if (mayClaim()) {
        buildClaimed(lock);
      } else {
        changed_.wait(lock, [this] { return stopped_ || ready_[written_ % slots_.size()]; });
      }
    }
  }

  bool mayClaim() const { return claimed_ < chunks_ && claimed_ < written_ + slots_.size(); }

  // Claims the next chunk and builds it with the mutex released.
  void buildClaimed(std::unique_lock<std::mutex>& lock) {
    const size_t chunk = claimed_++;
    lock.unlock();
    std::string& bytes = slots_[chunk % slots_.size()];
    bytes.clear();
    // Room for a chunk of typical rows at once: growing by doubling copied
    // each slot's bytes about once more (+3.2 M instructions at 20,000
    // devices, two threads) and touched fresh pages for every copy.
    bytes.reserve(chunkDevices_ * kTypicalRowBytes);
    OutputSink into = OutputSink::toString(&bytes);
    const size_t begin = chunk * chunkDevices_;
    // A string sink takes everything, so this cannot fail.
    DeviceCsvWriter(into, options_)
        .writeDevices(devices_.subspan(begin, std::min(chunkDevices_, devices_.size() - begin)));
    lock.lock();
    ready_[chunk % slots_.size()] = true;
    changed_.notify_all();
  }

  // Writes the chunks that are ready, in order, with the mutex released while
  // the sink works.
  void writeReady(std::unique_lock<std::mutex>& lock) {
    while (!stopped_ && written_ < chunks_ && ready_[written_ % slots_.size()]) {
      const size_t slot = written_ % slots_.size();
      lock.unlock();
      const bool ok = sink_.write(slots_[slot]);
      lock.lock();
      if (!ok) {
        writeFailed_ = true;
        stopped_ = true;
      } else {
        ready_[slot] = false;
        ++written_;
      }
      changed_.notify_all();
    }
  }

  void stopAll() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

  const std::span<const Device* const> devices_;
  const size_t chunkDevices_;
  const size_t chunks_;
  std::vector<std::string> slots_;
  std::vector<bool> ready_;
  OutputSink& sink_;
  const CsvOptions options_;

  std::mutex mutex_;
  std::condition_variable changed_;
  size_t claimed_ = 0;  // chunks given to a builder
  size_t written_ = 0;  // chunks handed to the sink
  bool stopped_ = false;
  bool writeFailed_ = false;
};

}  // namespace

std::optional<Error> DeviceCsvWriter::writeHeader() {
  record_.clear();
  for (const ColumnInfo& column : kDeviceColumns) record_.addField(column.csvName);
  if (!sink_.write(record_.finish())) {
    return Error::wrap("error writing CSV header: ", *sink_.error());
  }
  return std::nullopt;
}

std::optional<Error> DeviceCsvWriter::writeDevice(const Device& device) {
  record_.clear();
  visitDeviceFields(device, scratch_, [this](auto value) {
    if constexpr (std::is_same_v<decltype(value), int64_t>) {
      record_.addInt(value);
    } else {
      record_.addField(value);
    }
  });
  if (!sink_.write(record_.finish())) return recordFailure(sink_);
  return std::nullopt;
}

std::optional<Error> DeviceCsvWriter::writeDevices(const DeviceMap& devices) {
  return writeDevices(devices.devices());
}

std::optional<Error> DeviceCsvWriter::writeDevices(std::span<const Device* const> devices) {
  std::optional<Error> failure;
  walkDevices(devices, [&](const Device& device) {
    failure = writeDevice(device);
    return !failure;
  });
  return failure;
}

std::optional<Error> writeDevicesCsv(const DeviceMap& devices, OutputSink& sink, CsvOptions options,
                                     unsigned threads, size_t chunkDevices) {
  DeviceCsvWriter writer(sink, options);
  if (auto error = writer.writeHeader()) return error;
  std::span<const Device* const> rest = devices.devices();
  if (threads >= 2 && chunkDevices >= 1 && rest.size() > chunkDevices) {
    const size_t chunks = (rest.size() + chunkDevices - 1) / chunkDevices;
    const auto participants = static_cast<unsigned>(std::min<size_t>(threads, chunks));
    size_t writtenDevices = 0;
    try {
      ParallelRows rows(rest, chunkDevices, size_t{2} * participants, sink, options);
      try {
        runOnThreads(participants, [&rows](unsigned participant) { rows.take(participant); });
      } catch (const std::exception&) {
        // Building a chunk failed: what was written stands, the rest follows
        // one record at a time below, once the chunks' memory is given back.
      }
      if (rows.writeFailed()) return recordFailure(sink);
      writtenDevices = rows.writtenDevices();
    } catch (const std::exception&) {
      // Not even room for the chunks: nothing was written yet.
    }
    rest = rest.subspan(writtenDevices);
  }
  return writer.writeDevices(rest);
}

}  // namespace scan_report
