// The run sequence of scan-report: read the command line, make sure the
// database exists, load it, deduplicate it once, print the report and, when a
// CSV file is named, export.
// Only this file turns an error into output and an exit status.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/deduplicate.h"
#include "export/csv_export.h"
#include "export/json_export.h"
#include "model/loader.h"
#include "report/changes.h"
#include "report/report.h"
#include "util/command_line.h"
#include "util/format.h"
#include "util/writer.h"

namespace {

using scan_report::Writer;

// One line on standard error behind the local date and time, then exit 1.
[[noreturn]] void fatal(std::string_view message) {
  std::string line;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "0000/00/00 00:00:00";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  }
  line.append(stamp);
  line.push_back(' ');
  line.append(message);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  Writer err = Writer::toDescriptor(2);
  err.print(line);
  std::_Exit(1);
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

}  // namespace

int main(int argc, char** argv) {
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
    return 0;
  }
  if (options.version) {
    out.print("scan-report " SCAN_REPORT_VERSION "\n");
    return 0;
  }
  if (options.files.empty()) {
    printUsage(out, program);
    return 1;
  }
  const std::string& jsonFile = options.files[0];
  if (pathIsMissing(jsonFile)) fatal("File does not exist: " + jsonFile);

  auto loaded = scan_report::NewReportGenerator(jsonFile);
  if (!loaded.ok()) fatal("Error creating report generator: " + loaded.error().message());
  const scan_report::ReportGenerator& generator = loaded.value();
  // One deduplication for the whole run: the report, the export and the final
  // count all read this map.
  const scan_report::DeviceMap devices = scan_report::deduplicateDevices(generator);

  // The older database is loaded before anything is printed, so a failure to
  // load it leaves standard output empty.
  std::optional<scan_report::ReportGenerator> older;
  scan_report::DeviceMap olderDevices;
  std::optional<scan_report::DeviceChanges> changes;
  if (options.compareFile) {
    auto loadedOlder = scan_report::NewReportGenerator(*options.compareFile);
    if (!loadedOlder.ok()) {
      fatal("Error loading comparison database: " + loadedOlder.error().message());
    }
    older.emplace(std::move(loadedOlder.value()));
    olderDevices = scan_report::deduplicateDevices(*older);
    changes = scan_report::compareDevices(olderDevices, devices);
  }

  // With the JSON document on standard output, nothing else may go there.
  const bool jsonToStandardOutput = options.jsonFile && *options.jsonFile == "-";
  std::string discarded;
  Writer discard = Writer::toString(&discarded);
  Writer& console = jsonToStandardOutput ? discard : out;

  // Counted once, for the report and the JSON export alike.
  const scan_report::ReportFigures figures = scan_report::computeReportFigures(devices);
  if (!jsonToStandardOutput) {
    scan_report::GenerateReport(generator, figures, out);
    if (changes) scan_report::printChanges(*changes, *options.compareFile, out);
  }
  if (options.jsonFile) {
    std::optional<scan_report::JsonComparison> comparison;
    if (changes) comparison.emplace(*options.compareFile, *changes);
    const scan_report::JsonRun run{generator, devices, figures, SCAN_REPORT_VERSION,
                                   comparison ? &*comparison : nullptr};
    if (auto error = scan_report::ExportToJSON(run, *options.jsonFile, out)) {
      fatal("Error writing JSON file: " + error->message());
    }
  }

  std::string line;
  if (options.files.size() < 2) {
    console.println("💡 To export to CSV, run:");
    line.append("   ").append(program).append(" ").append(jsonFile).append(" devices_export.csv\n");
    console.print(line);
    return 0;
  }

  const std::string& csvFile = options.files[1];
  line.append("📁 Exporting devices to CSV: ").append(csvFile).append("\n");
  console.print(line);
  if (auto error = scan_report::ExportToCSV(generator, devices, csvFile)) {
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
  return 0;
}
