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
#include "util/writer.h"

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
  // May replace an earlier document of its own (one that opens with
  // "format": "scan-report"), though no other JSON document.
  bool replacesOwnJson = false;
};

inline constexpr ExportKind kCsvExport{
    "CSV", "Error exporting to CSV: ", "error creating CSV file: ", "error writing CSV file: "};
inline constexpr ExportKind kJsonExport{"JSON", "Error writing JSON file: ", "", "", true, true};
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
//     which would destroy the only copy of the data), the regular file
//     standard output or standard error is open on (standard_stream_file.h),
//     which would overwrite the report, and a regular file that holds a JSON
//     document ("the <name> path <path> holds a JSON document; remove it
//     first if it should be replaced"), most likely a database given where an
//     export belongs; with replacesOwnJson, an earlier document of the export's
//     own is not refused. A name holding a NUL byte fails with "invalid
//     argument".
//   the writer's failure, or kind.writing + the sink's reason when the final
//     flush or forcing the bytes to the disk fails (with writeNamesPath:
//     "write <path>: " + the reason).
//   kind.writing + "close <path>: <reason>" or "replace <path>: <reason>".
// The file is written as replacement_file.h says: a regular or new file
// through a temporary file renamed over it once complete (on any failure the
// earlier file stays), other files in place. Every message names `path` as
// given, never the temporary file. Output goes through one 64 KiB buffer;
// every way out flushes, then closes.
std::optional<Error> writeExportFile(const ExportKind& kind, const std::string& database,
                                     const std::string& path, const ExportBytes& writeBytes);

// The same, but a `path` of "-" writes the export through `standardOutput`
// instead: nothing is refused, and a failure is the writer's, or kind.writing
// + the reason when the final flush fails.
std::optional<Error> writeExport(const ExportKind& kind, const std::string& database,
                                 const std::string& path, Writer& standardOutput,
                                 const ExportBytes& writeBytes);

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

// Checks a run's outputs before anything is written, in the order given, and
// refuses the first target that is `olderDatabase` (the database a comparison
// reads; nullptr when there is none), by its own name or through a link:
// kind.creating + "the <name> path <path> is the database file <older>"; or
// that names the same file as an earlier target (by any name or link, whether
// or not it exists yet): kind.creating + "the <name> path <path> is also the
// <earlier name> path <earlier path>". A file that is not regular
// (/dev/null, a terminal, a FIFO) may take several exports.
std::optional<ExportRefusal> refuseExportTargets(const std::vector<ExportTarget>& targets,
                                                 const std::string* olderDatabase);

}  // namespace scan_report
