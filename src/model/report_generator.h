// ReportGenerator: the loaded database and the path it was loaded from, for the
// whole run. It owns the storage that the records' views point into (they hold
// copies of the file's texts), so the records stay valid as long as the
// generator lives, and moving the generator keeps them valid. Nothing ever
// changes the loaded records.
//
// The analysis operations (deduplication, statistics, report, export) are free
// functions of their subsystems that take the generator by const reference.
#pragma once

#include <string>
#include <utility>

#include "model/device.h"
#include "util/arena.h"

namespace scan_report {

class ReportGenerator {
 public:
  ReportGenerator(std::string filename, Arena arena, DeviceDatabase database)
      : filename_(std::move(filename)), arena_(std::move(arena)), database_(std::move(database)) {}

  ReportGenerator(ReportGenerator&&) noexcept = default;
  ReportGenerator& operator=(ReportGenerator&&) noexcept = default;
  ReportGenerator(const ReportGenerator&) = delete;
  ReportGenerator& operator=(const ReportGenerator&) = delete;

  // The database path exactly as passed to the loader.
  const std::string& filename() const { return filename_; }
  const DeviceDatabase& database() const { return database_; }

 private:
  std::string filename_;
  Arena arena_;  // behind the records' texts and lists
  DeviceDatabase database_;
};

}  // namespace scan_report
