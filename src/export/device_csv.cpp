#include "export/device_csv.h"

#include <type_traits>

#include "dedup/map_walk.h"

namespace scan_report {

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

std::optional<Error> writeDevicesCsv(const DeviceMap& devices, OutputSink& sink,
                                     CsvOptions options) {
  DeviceCsvWriter writer(sink, options);
  if (auto error = writer.writeHeader()) return error;
  return writer.writeDevices(devices);
}

}  // namespace scan_report
