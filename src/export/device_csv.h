// The CSV layout of the deduplicated devices: a header record, then one record
// of 16 fields per device, written to a OutputSink (a file or a string).
//
// Columns, in the order and with the header names of kDeviceColumns
// (model/device_columns.h): lists are joined with ";", System_Name is as
// stored (not trimmed), System_Description cleaned by cleanString, First_Seen
// and Last_Seen as formatTimestamp prints them, SNMP_Enabled "true" or "false"
// by isSNMPEnabled. Texts are written as stored otherwise: an empty vendor
// stays empty. Quoting and separators are csv_writer.h's.
//
// Records are built one at a time in buffers that are reused, and handed to
// the sink before the next device is looked at; nothing holds all the rows.
// On several threads (writeDevicesCsv), the devices are cut into chunks, each
// chunk's records are built on some thread into a buffer of their own, and the
// calling thread hands the buffers to the sink in the map's order: the bytes
// are the one-thread bytes, and only a few chunks per thread are held at once.
// Measured at 20,000 devices on two threads: the calling thread executes
// 20.6 M of the CSV's 44.9 M instructions (the whole run 0.1 M more than on
// one thread); at 100,000 devices the calling thread's CPU time is 0.40 of the
// one-thread CSV's, and fewer, larger writes cut the total CPU time from 79 ms
// to 57 ms (medians of 21 interleaved rounds on a loaded machine).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/csv_writer.h"
#include "export/output_sink.h"
#include "model/device.h"
#include "model/device_columns.h"
#include "model/device_rules.h"
#include "util/error.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace scan_report {

// Calls `field` once for each of the 16 columns of `device`, in column order,
// with the value the CSV holds before quoting: a std::string_view for texts, an
// int64_t for the three counts. A text may live in `scratch` and is valid only
// during its call. Other exports use this to show the same values as the CSV.
template <typename Field>
void visitDeviceFields(const Device& device, std::string& scratch, Field&& field) {
  auto joined = [&scratch](std::span<const PackedText> items) -> std::string_view {
    // Most lists hold one element, which needs no copy.
    if (items.size() == 1) return items.front();
    scratch.clear();
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) scratch.push_back(';');
      scratch.append(items[i]);
    }
    return scratch;
  };
  auto formattedTime = [&scratch](std::string_view timestamp) -> std::string_view {
    scratch.clear();
    appendFormattedTimestamp(scratch, timestamp);
    return scratch;
  };
  field(device.PrimaryIP.view());
  field(joined(device.AllIPs));
  field(device.Vendor.view());
  field(device.DeviceType.view());
  field(device.Model.view());
  field(device.SerialNumber.view());
  field(device.SysName.view());
  scratch.clear();
  appendCleanString(scratch, device.SysDescr);
  field(std::string_view(scratch));
  field(formattedTime(device.FirstSeen));
  field(formattedTime(device.LastSeen));
  field(device.ScanCount);
  field(device.ConfidenceScore);
  field(device.DetectionMethod.view());
  field(std::string_view(isSNMPEnabled(device) ? "true" : "false"));
  field(joined(device.MACAddresses));
  field(static_cast<int64_t>(device.Interfaces.size()));
}

class DeviceCsvWriter {
 public:
  // Writes into `sink`, which must outlive the writer, with the fields
  // written as `options` ask.
  explicit DeviceCsvWriter(OutputSink& sink, CsvOptions options = {})
      : sink_(sink), record_(options) {}

  // The header record. Fails with "error writing CSV header: <reason>".
  std::optional<Error> writeHeader();

  // One device's record. Fails with "error writing CSV record: <reason>".
  std::optional<Error> writeDevice(const Device& device);

  // One record per device of `devices`, in the map's order (ascending
  // PrimaryIP). Stops at the first failing record and returns its error.
  std::optional<Error> writeDevices(const DeviceMap& devices);
  // The same for `devices` in the order given.
  std::optional<Error> writeDevices(std::span<const Device* const> devices);

 private:
  OutputSink& sink_;
  CsvRecord record_;
  std::string scratch_;
};

// Devices in one chunk of the rows built on several threads: a hundred
// kilobytes or so of rows, many times the cost of handing a chunk between
// threads. Every chunk held at once is fresh memory, touched once: 512
// devices rather than 2,048 took a 100,000-device run on two threads from
// 1,422 minor faults to 1,130, for 0.9 M more instructions at 20,000.
inline constexpr size_t kCsvChunkDevices = 512;

// The whole CSV of `devices`: the header, then every device. The first failure
// is returned, as DeviceCsvWriter words it. Buffered output is not flushed.
//
// With `threads` >= 2 and more than `chunkDevices` devices, the records are
// built on up to `threads` threads, the calling thread among them, in chunks
// of `chunkDevices` devices, and the calling thread alone writes to `sink`,
// chunk after chunk in order, each chunk in one write. At most 2 x threads
// chunks are held at once. A write that fails stops the work at once and gives
// the error a single thread would: "error writing CSV record: <reason>". When
// threads cannot be started the others (at least the calling thread) build
// every chunk; when building a chunk fails (memory running out), the chunks
// are dropped and the calling thread writes the remaining records one by one,
// as with one thread, so the file is the same (or the failure is the one
// thread's). With one thread the records go to the sink one at a time.
std::optional<Error> writeDevicesCsv(const DeviceMap& devices, OutputSink& sink,
                                     CsvOptions options = {}, unsigned threads = 1,
                                     size_t chunkDevices = kCsvChunkDevices);

}  // namespace scan_report
