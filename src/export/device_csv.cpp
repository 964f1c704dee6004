#include "export/device_csv.h"

#include "dedup/map_walk.h"
#include "util/device_rules.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace scan_report {

std::optional<Error> DeviceCsvWriter::writeHeader() {
  record_.clear();
  for (std::string_view name : kDeviceCsvColumns) record_.addField(name);
  if (!sink_.write(record_.finish())) {
    return Error::wrap("error writing CSV header: ", *sink_.error());
  }
  return std::nullopt;
}

std::optional<Error> DeviceCsvWriter::writeDevice(const Device& device) {
  record_.clear();
  record_.addField(device.PrimaryIP);
  record_.addField(joined(device.AllIPs));
  record_.addField(device.Vendor);
  record_.addField(device.DeviceType);
  record_.addField(device.Model);
  record_.addField(device.SerialNumber);
  record_.addField(device.SysName);
  record_.addField(cleaned(device.SysDescr));
  record_.addField(formattedTime(device.FirstSeen));
  record_.addField(formattedTime(device.LastSeen));
  record_.addInt(device.ScanCount);
  record_.addInt(device.ConfidenceScore);
  record_.addField(device.DetectionMethod);
  record_.addField(isSNMPEnabled(device) ? "true" : "false");
  record_.addField(joined(device.MACAddresses));
  record_.addInt(static_cast<int64_t>(device.Interfaces.size()));
  if (!sink_.write(record_.finish())) {
    return Error::wrap("error writing CSV record: ", *sink_.error());
  }
  return std::nullopt;
}

std::optional<Error> DeviceCsvWriter::writeDevices(const DeviceMap& devices) {
  std::optional<Error> failure;
  walkDevices(devices.devices(), [&](const Device& device) {
    failure = writeDevice(device);
    return !failure;
  });
  return failure;
}

std::string_view DeviceCsvWriter::joined(std::span<const std::string_view> items) {
  // Most lists hold one element, which needs no copy.
  if (items.size() == 1) return items.front();
  scratch_.clear();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) scratch_.push_back(';');
    scratch_.append(items[i]);
  }
  return scratch_;
}

std::string_view DeviceCsvWriter::cleaned(std::string_view text) {
  scratch_.clear();
  appendCleanString(scratch_, text);
  return scratch_;
}

std::string_view DeviceCsvWriter::formattedTime(std::string_view timestamp) {
  scratch_.clear();
  appendFormattedTimestamp(scratch_, timestamp);
  return scratch_;
}

std::optional<Error> writeDevicesCsv(const DeviceMap& devices, OutputSink& sink,
                                     CsvOptions options) {
  DeviceCsvWriter writer(sink, options);
  if (auto error = writer.writeHeader()) return error;
  return writer.writeDevices(devices);
}

}  // namespace scan_report
