// Loading the device database file.
//
// NewReportGenerator reads the file once, a piece at a time, and parses it as
// it goes into the records of model/device.h; the file is never in memory
// whole. It either returns a generator or an error, never both, and prints
// nothing. The error message is one of:
//   "error reading file <path>: <reason>"  the file could not be read
//   "error parsing JSON: <reason>"         the bytes are not a valid database;
//                                          the reason says what and where
// and the underlying error is kept as the cause. A read that fails part way
// gives the first, whatever the bytes before it were.
#pragma once

#include <string>
#include <string_view>

#include "model/byte_source.h"
#include "model/report_generator.h"
#include "util/error.h"

namespace scan_report {

Result<ReportGenerator> NewReportGenerator(const std::string& filename);

// The same, with up to `threads` threads parsing a regular file's devices at
// once (model/parallel_loader.h); the result, and every error, are those of
// one thread.
Result<ReportGenerator> NewReportGenerator(const std::string& filename, unsigned threads);

// The same reading rules for the bytes of any source; on failure the error is
// "error parsing JSON: <reason>".
Result<ReportGenerator> parseDatabase(ByteSource& source, std::string filename);

// The same reading rules for bytes already in memory (for tests and tools).
Result<ReportGenerator> parseDatabaseText(std::string_view bytes, std::string filename = "");
// The same on up to `threads` threads, with the same result.
Result<ReportGenerator> parseDatabaseText(std::string_view bytes, std::string filename,
                                          unsigned threads);

}  // namespace scan_report
