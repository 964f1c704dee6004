// Loading the device database file.
//
// NewReportGenerator reads the whole file in one operation and parses it in one
// pass into the records of model/device.h. It either returns a generator or an
// error, never both, and prints nothing. The error message is one of:
//   "error reading file <path>: <reason>"  the file could not be read
//   "error parsing JSON: <reason>"         the bytes are not a valid database;
//                                          the reason says what and where
// and the underlying error is kept as the cause.
//
// ParseDatabase applies the same reading rules to bytes already in memory; the
// storage is taken over by the returned generator, and the bytes are used up
// by the parse (their memory then holds records).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/report_generator.h"
#include "util/error.h"

namespace scan_report {

Result<ReportGenerator> NewReportGenerator(const std::string& filename);

// Parses `storage->bytes` (`storage->size` bytes) as a database file. On
// failure the error is "error parsing JSON: <reason>".
Result<ReportGenerator> parseDatabase(std::string filename,
                                      std::unique_ptr<DatabaseStorage> storage);

// Convenience for tests and tools: copies `bytes` into fresh storage and parses.
Result<ReportGenerator> parseDatabaseText(std::string_view bytes, std::string filename = "");

}  // namespace scan_report
