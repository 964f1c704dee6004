// The one routine that puts an export (CSV, JSON, HTML) into its file: it
// refuses the paths no export may write, opens the file, hands a buffered
// sink to the export's writer of bytes, flushes, closes and words every
// failure, so the exports fail alike and an export's own file only turns the
// run into its format.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/output_sink.h"
#include "util/error.h"

namespace scan_report {

// How one export names itself in its failures; one entry per export below.
struct ExportKind {
  std::string_view name;  // in refusals: "the CSV path ..."
  std::string_view
      fatalPhrase;            // the driver's words before the message: "Error exporting to CSV: "
  std::string_view creating;  // before a refusal or a failed open: "error creating CSV file: "
  std::string_view writing;   // before a failed flush or close: "error writing CSV file: "
  // Write failures read "write <path>: <reason>" instead of `writing` and the
  // writer's own words.
  bool writeNamesPath = false;
};

inline constexpr ExportKind kCsvExport{
    "CSV", "Error exporting to CSV: ", "error creating CSV file: ", "error writing CSV file: "};
inline constexpr ExportKind kJsonExport{"JSON", "Error writing JSON file: ", "", "", true};
inline constexpr ExportKind kHtmlExport{"HTML", "Error writing HTML report: ",
                                        "error creating HTML file: ", "error writing HTML file: "};

// An export's writer of bytes: writes the whole export into the sink and
// returns the sink's refusal (worded by the writer, or the bare reason), or
// nullopt. It need not flush.
using ExportBytes = std::function<std::optional<Error>(OutputSink&)>;

// Writes the export `kind` to `path` with `writeBytes`. `database` is the
// file the run read. Returns nullopt on success, else the message that follows
// kind.fatalPhrase on the fatal line:
//   kind.creating + a refusal or "open <path>: <reason>": nothing was opened.
//     Refused are the database file (by its own name or through a symbolic or
//     hard link: "the <name> path <path> is the database file <database>",
//     which would destroy the only copy of the data) and the regular file
//     standard output or standard error is open on (standard_stream_file.h),
//     which would overwrite the report; a name holding a NUL byte fails
//     with "invalid argument".
//   the writer's failure, or kind.writing + the sink's reason when the final
//     flush fails (with writeNamesPath: "write <path>: " + the reason).
//   kind.writing + "close <path>: <reason>" when the close fails.
// The file is opened write-only (a FIFO waits for its reader), created with
// mode 0666 less the umask or truncated, and written through one 4096-byte
// buffer; every way out after the open flushes, then closes it.
std::optional<Error> writeExportFile(const ExportKind& kind, const std::string& database,
                                     const std::string& path, const ExportBytes& writeBytes);

// One file a run is about to write.
struct ExportTarget {
  const ExportKind& kind;
  std::string path;
};

// A refusal of a whole run's outputs: the export that is refused and the
// message that follows its fatalPhrase.
struct ExportRefusal {
  const ExportKind& kind;
  Error error;
};

// Checks a run's outputs before anything is written: refuses, in the order
// given, the first target that is `olderDatabase` (the database a comparison
// reads; nullptr when there is none), by its own name or through a link, with
// kind.creating + "the <name> path <path> is the database file <older>".
std::optional<ExportRefusal> refuseExportTargets(const std::vector<ExportTarget>& targets,
                                                 const std::string* olderDatabase);

}  // namespace scan_report
