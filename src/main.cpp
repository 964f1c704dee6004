// The run sequence of scan-report: read the command line, make sure the
// database exists, load it, deduplicate it once, print the report and, when a
// CSV file is named, export.
// Only this file turns an error into output and an exit status.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/csv_export.h"
#include "export/export_file.h"
#include "export/html_report.h"
#include "export/json_export.h"
#include "model/loader.h"
#include "report/changes.h"
#include "report/report_sections.h"
#include "util/command_line.h"
#include "util/format.h"
#include "util/writer.h"

namespace {

using scan_report::Writer;

// One line on standard error behind the local date and time, then exit 1. The
// line is `parts` joined.
[[noreturn]] void fatal(std::initializer_list<std::string_view> parts) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "0000/00/00 00:00:00";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  }
  std::string_view last;
  for (std::string_view part : parts) {
    if (!part.empty()) last = part;
  }
  const bool endsLine = !last.empty() && last.back() == '\n';
  Writer err = Writer::toDescriptor(2);
  try {
    std::string line(stamp);
    line.push_back(' ');
    for (std::string_view part : parts) line.append(part);
    if (!endsLine) line.push_back('\n');
    err.print(line);
  } catch (const std::bad_alloc&) {
    // Not even room for the line: the same bytes in several writes.
    err.print(stamp);
    err.print(" ");
    for (std::string_view part : parts) err.print(part);
    if (!endsLine) err.print("\n");
  }
  std::_Exit(1);
}

[[noreturn]] void fatal(std::string_view message) { fatal({message}); }

// The end of a run that got this far: a failed write to standard output (other
// than a closed pipe) turns it into a fatal stop, after everything else ran.
int finish(const Writer& out, int status) {
  if (out.error()) fatal({"Error writing to standard output: ", out.error()->message()});
  return status;
}

#ifndef SCAN_REPORT_VERSION
#error "the build defines SCAN_REPORT_VERSION from the project's version"
#endif

void printUsage(Writer& out, std::string_view program) {
  std::string text;
  text.append("Usage: ").append(program).append(" <scanner_devices.json> [export.csv]\n");
  out.print(text);
  out.println("\nExample:");
  text.assign("  ").append(program).append(" scanner_devices.json\n");
  out.print(text);
  text.assign("  ").append(program).append(" scanner_devices.json devices_export.csv\n");
  out.print(text);
}

// Only a path that is missing counts as not existing; any other failure of the
// status query is left to the read, which reports it with its reason.
bool pathIsMissing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// An export over the older database would destroy it once it was read, and it
// is often the scanner's only backup; like the database itself, it is refused
// as an output path before anything is written, in each export's own words.
void refuseOlderDatabaseAsOutput(const scan_report::CommandLine& options) {
  const std::string& older = *options.compareFile;
  if (options.jsonFile && *options.jsonFile != "-") {
    if (auto refusal = scan_report::refuseDatabaseFile(older, *options.jsonFile, "JSON")) {
      fatal("Error writing JSON file: " + refusal->message());
    }
  }
  if (options.htmlFile && *options.htmlFile != "-") {
    if (auto refusal = scan_report::refuseDatabaseFile(older, *options.htmlFile, "HTML")) {
      fatal("Error writing HTML report: error creating HTML file: " + refusal->message());
    }
  }
  if (options.files.size() >= 2) {
    if (auto refusal = scan_report::refuseDatabaseFile(older, options.files[1], "CSV")) {
      fatal("Error exporting to CSV: error creating CSV file: " + refusal->message());
    }
  }
}

// The run; `stage` is kept up to date with the start of the fatal line that
// memory running out in the current stage would give.
int run(int argc, char** argv, std::string& stage) {
  // A closed standard output must not end the run: the export still completes.
  std::signal(SIGPIPE, SIG_IGN);
  Writer out = Writer::toDescriptor(1);
  std::string_view program = argc > 0 && argv[0] != nullptr ? argv[0] : "scan-report";

  auto parsed = scan_report::parseCommandLine(argc, argv, program);
  if (!parsed.ok()) fatal(parsed.error().message());
  const scan_report::CommandLine& options = parsed.value();
  if (options.help) {
    printUsage(out, program);
    out.print(scan_report::optionsHelp());
    return finish(out, 0);
  }
  if (options.version) {
    out.print("scan-report " SCAN_REPORT_VERSION "\n");
    return finish(out, 0);
  }
  if (options.files.empty()) {
    printUsage(out, program);
    return finish(out, 1);
  }
  // Two documents on one standard output could be read as neither.
  if (options.jsonFile && *options.jsonFile == "-" && options.htmlFile &&
      *options.htmlFile == "-") {
    fatal("--json - and --html - cannot both write to standard output");
  }
  const std::string& jsonFile = options.files[0];
  if (pathIsMissing(jsonFile)) fatal("File does not exist: " + jsonFile);

  stage = "Error creating report generator: error reading file " + jsonFile + ": ";
  auto loaded = scan_report::NewReportGenerator(jsonFile);
  if (!loaded.ok()) fatal("Error creating report generator: " + loaded.error().message());
  const scan_report::ReportGenerator& generator = loaded.value();
  // One deduplication for the whole run: the report, the export and the final
  // count all read this map.
  stage = "Error deduplicating devices: ";
  const scan_report::DeviceMap devices = scan_report::deduplicateDevices(generator);

  // The older database is loaded before anything is printed, so a failure to
  // load it leaves standard output empty.
  std::optional<scan_report::ReportGenerator> older;
  scan_report::DeviceMap olderDevices;
  std::optional<scan_report::DeviceChanges> changes;
  if (options.compareFile) {
    stage = "Error loading comparison database: ";
    auto loadedOlder = scan_report::NewReportGenerator(*options.compareFile);
    if (!loadedOlder.ok()) {
      fatal("Error loading comparison database: " + loadedOlder.error().message());
    }
    refuseOlderDatabaseAsOutput(options);
    older.emplace(std::move(loadedOlder.value()));
    olderDevices = scan_report::deduplicateDevices(*older);
    changes = scan_report::compareDevices(olderDevices, devices);
  }

  // With the JSON document or the HTML page on standard output, nothing else
  // may go there.
  const bool htmlToStandardOutput = options.htmlFile && *options.htmlFile == "-";
  const bool exportToStandardOutput =
      (options.jsonFile && *options.jsonFile == "-") || htmlToStandardOutput;
  std::string discarded;
  Writer discard = Writer::toString(&discarded);
  Writer& console = exportToStandardOutput ? discard : out;

  stage = "Error generating report: ";
  // Counted once, for the report and the JSON export alike.
  const scan_report::ReportFigures figures = scan_report::computeReportFigures(devices);
  if (!exportToStandardOutput) {
    scan_report::GenerateReport(generator, figures, out);
    if (changes) scan_report::printChanges(*changes, *options.compareFile, out);
  }
  if (options.jsonFile) {
    stage = "Error writing JSON file: ";
    std::optional<scan_report::JsonComparison> comparison;
    if (changes) comparison.emplace(*options.compareFile, *changes);
    const scan_report::JsonRun run{generator, devices, figures, SCAN_REPORT_VERSION,
                                   comparison ? &*comparison : nullptr};
    if (auto error = scan_report::ExportToJSON(run, *options.jsonFile, out)) {
      fatal("Error writing JSON file: " + error->message());
    }
  }

  std::string line;
  if (options.htmlFile) {
    stage = "Error writing HTML report: ";
    line.append("🌐 Writing HTML report: ").append(*options.htmlFile).append("\n");
    console.print(line);
    // A view of the option's own text: a conditional between the string and a
    // literal would make a temporary string that dies before the page is written.
    const std::string_view oldPath =
        options.compareFile ? std::string_view(*options.compareFile) : std::string_view();
    const scan_report::HtmlRun run{generator, devices, figures, changes ? &*changes : nullptr,
                                   oldPath};
    if (auto error = scan_report::ExportToHTML(run, *options.htmlFile, out)) {
      fatal("Error writing HTML report: " + error->message());
    }
    line.clear();
  }
  if (options.files.size() < 2) {
    console.println("💡 To export to CSV, run:");
    line.append("   ").append(program).append(" ").append(jsonFile).append(" devices_export.csv\n");
    console.print(line);
    return finish(out, 0);
  }

  stage = "Error exporting to CSV: ";
  const std::string& csvFile = options.files[1];
  line.append("📁 Exporting devices to CSV: ").append(csvFile).append("\n");
  console.print(line);
  scan_report::CsvOptions csvOptions;
  csvOptions.guardFormulas = options.safeCsv;
  if (auto error = scan_report::ExportToCSV(generator, devices, csvFile, csvOptions)) {
    fatal("Error exporting to CSV: " + error->message());
  }
  line.assign("✅ Successfully exported ");
  scan_report::appendInt(line, static_cast<int64_t>(devices.size()));
  line.append(" unique devices to ").append(csvFile).append("\n");
  console.print(line);
  line.assign("   (Deduplicated from ");
  scan_report::appendInt(line, generator.database().TotalDevices);
  line.append(" total device entries)\n");
  console.print(line);
  return finish(out, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Memory can run out at any stage; the line then names the stage, and the
  // stage's own memory is already given back when it is printed.
  std::string stage = "Error reading the command line: ";
  try {
    return run(argc, argv, stage);
  } catch (const std::bad_alloc&) {
    fatal({stage, "cannot allocate memory"});
  }
}
