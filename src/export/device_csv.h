// The CSV layout of the deduplicated devices: a header record, then one record
// of 16 fields per device, written to a OutputSink (a file or a string).
//
// Columns, in order: Primary_IP, All_IPs (joined with ";"), Vendor,
// Device_Type, Model, Serial_Number, System_Name (as stored, not trimmed),
// System_Description (cleaned by cleanString), First_Seen and Last_Seen (as
// formatTimestamp prints them), Scan_Count, Confidence_Score, Detection_Method,
// SNMP_Enabled ("true" or "false" by isSNMPEnabled), MAC_Addresses (joined with
// ";"), Interface_Count. Texts are written as stored otherwise: an empty vendor
// stays empty. Quoting and separators are csv_writer.h's.
//
// Records are built one at a time in buffers that are reused, and handed to
// the sink before the next device is looked at; nothing holds all the rows.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/csv_writer.h"
#include "export/output_sink.h"
#include "model/device.h"
#include "util/error.h"

namespace scan_report {

inline constexpr std::array<std::string_view, 16> kDeviceCsvColumns = {"Primary_IP",
                                                                       "All_IPs",
                                                                       "Vendor",
                                                                       "Device_Type",
                                                                       "Model",
                                                                       "Serial_Number",
                                                                       "System_Name",
                                                                       "System_Description",
                                                                       "First_Seen",
                                                                       "Last_Seen",
                                                                       "Scan_Count",
                                                                       "Confidence_Score",
                                                                       "Detection_Method",
                                                                       "SNMP_Enabled",
                                                                       "MAC_Addresses",
                                                                       "Interface_Count"};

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

 private:
  // `items` joined with ";" into the scratch buffer.
  std::string_view joined(std::span<const std::string_view> items);
  // cleanString's and formatTimestamp's texts, in the scratch buffer.
  std::string_view cleaned(std::string_view text);
  std::string_view formattedTime(std::string_view timestamp);

  OutputSink& sink_;
  CsvRecord record_;
  std::string scratch_;
};

// The whole CSV of `devices`: the header, then every device. The first failure
// is returned, as DeviceCsvWriter words it. Buffered output is not flushed.
std::optional<Error> writeDevicesCsv(const DeviceMap& devices, OutputSink& sink,
                                     CsvOptions options = {});

}  // namespace scan_report
