// The run sequence of scan-report: read the command line, make sure the
// database exists, load it (and the older database of --compare), deduplicate
// each once, refuse any export path that may not be written, count once, print
// the report, the attention list and the changes as asked, then write the JSON
// document, the HTML page and the CSV file that were named, in that order.
// Only this file turns an error into output and an exit status.
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/deduplicate.h"
#include "export/csv_export.h"
#include "export/export_file.h"
#include "export/export_run.h"
#include "export/html_report.h"
#include "export/json_export.h"
#include "model/loader.h"
#include "report/attention.h"
#include "report/changes_block.h"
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
// The threads that read the database, count the figures and build the CSV
// records when --threads is not given: the CPUs this process may run on, at
// most 8 (more gain little on one file).
unsigned defaultThreads() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int count = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return static_cast<unsigned>(std::clamp(count, 1, 8));
}

bool pathIsMissing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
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
  const unsigned threads = options.threads ? *options.threads : defaultThreads();
  auto loaded = scan_report::NewReportGenerator(jsonFile, threads);
  if (!loaded.ok()) fatal("Error creating report generator: " + loaded.error().message());
  const scan_report::ReportGenerator& generator = loaded.value();
  // One deduplication for the whole run: the report, the export and the final
  // count all read this map.
  stage = "Error deduplicating devices: ";
  const scan_report::DeviceMap devices = scan_report::deduplicateDevices(generator, threads);

  // The older database is loaded before anything is printed, so a failure to
  // load it leaves standard output empty.
  std::optional<scan_report::ReportGenerator> older;
  scan_report::DeviceMap olderDevices;
  std::optional<scan_report::DeviceChanges> changes;
  if (options.compareFile) {
    stage = "Error loading comparison database: ";
    auto loadedOlder = scan_report::NewReportGenerator(*options.compareFile, threads);
    if (!loadedOlder.ok()) {
      fatal("Error loading comparison database: " + loadedOlder.error().message());
    }
    older.emplace(std::move(loadedOlder.value()));
    olderDevices = scan_report::deduplicateDevices(*older, threads);
    changes = scan_report::compareDevices(olderDevices, devices);
  }

  // Every file the run writes, in the order it writes them; a path no export
  // may write stops the run before anything is printed.
  std::vector<scan_report::ExportTarget> targets;
  if (options.jsonFile && *options.jsonFile != "-") {
    targets.push_back({scan_report::kJsonExport, *options.jsonFile});
  }
  if (options.htmlFile && *options.htmlFile != "-") {
    targets.push_back({scan_report::kHtmlExport, *options.htmlFile});
  }
  if (options.files.size() >= 2) targets.push_back({scan_report::kCsvExport, options.files[1]});
  const std::string* olderPath = options.compareFile ? &*options.compareFile : nullptr;
  if (auto refusal = scan_report::refuseExportTargets(targets, olderPath)) {
    fatal({refusal->kind.fatalPhrase, refusal->error.message()});
  }

  // With the JSON document or the HTML page on standard output, nothing else
  // may go there; with --brief, nothing but the blocks asked for.
  const bool exportToStandardOutput = (options.jsonFile && *options.jsonFile == "-") ||
                                      (options.htmlFile && *options.htmlFile == "-");
  std::string discarded;
  Writer discard = Writer::toString(&discarded);
  Writer& console = exportToStandardOutput || options.brief ? discard : out;

  stage = "Error generating report: ";
  // Counted once, for the report and the JSON export alike.
  const scan_report::ReportFigures figures = scan_report::computeReportFigures(devices, threads);
  // The attention list, for the block and the exports; a plain run skips it.
  std::optional<scan_report::AttentionList> attention;
  if (options.attention || options.jsonFile || options.htmlFile) {
    std::optional<scan_report::AttentionComparison> olderSide;
    if (changes)
      olderSide.emplace(
          scan_report::AttentionComparison{older->database(), olderDevices, *changes});
    attention = scan_report::buildAttentionList(generator.database(), devices, options.staleDays,
                                                olderSide ? &*olderSide : nullptr);
  }
  if (!exportToStandardOutput) {
    if (!options.brief) scan_report::GenerateReport(generator, figures, out);
    if (options.attention) scan_report::printAttention(*attention, out);
    if (changes) scan_report::printChanges(*changes, *options.compareFile, out);
  }
  // --exit-code: 3 when a block asked for lists anything.
  const bool listed = (options.attention && attention->any()) ||
                      (changes && (!changes->added.empty() || !changes->removed.empty() ||
                                   !changes->changed.empty()));
  const int status = options.exitCode && listed ? 3 : 0;
  std::optional<scan_report::ExportComparison> comparison;
  if (changes) comparison.emplace(scan_report::ExportComparison{*options.compareFile, *changes});
  const scan_report::ExportRun exportRun{generator,
                                         devices,
                                         figures,
                                         SCAN_REPORT_VERSION,
                                         comparison ? &*comparison : nullptr,
                                         attention ? &*attention : nullptr};
  if (options.jsonFile) {
    stage = scan_report::kJsonExport.fatalPhrase;
    if (auto error =
            scan_report::writeExport(scan_report::kJsonExport, generator.filename(),
                                     *options.jsonFile, out, [&](scan_report::OutputSink& sink) {
                                       return scan_report::writeJsonDocument(exportRun, sink);
                                     })) {
      fatal({scan_report::kJsonExport.fatalPhrase, error->message()});
    }
  }

  std::string line;
  if (options.htmlFile) {
    stage = scan_report::kHtmlExport.fatalPhrase;
    line.append("🌐 Writing HTML report: ").append(*options.htmlFile).append("\n");
    console.print(line);
    if (auto error =
            scan_report::writeExport(scan_report::kHtmlExport, generator.filename(),
                                     *options.htmlFile, out, [&](scan_report::OutputSink& sink) {
                                       return scan_report::writeHtmlReport(exportRun, sink);
                                     })) {
      fatal({scan_report::kHtmlExport.fatalPhrase, error->message()});
    }
    line.clear();
  }
  if (options.files.size() < 2) {
    console.println("💡 To export to CSV, run:");
    line.append("   ").append(program).append(" ").append(jsonFile).append(" devices_export.csv\n");
    console.print(line);
    return finish(out, status);
  }

  stage = scan_report::kCsvExport.fatalPhrase;
  const std::string& csvFile = options.files[1];
  line.append("📁 Exporting devices to CSV: ").append(csvFile).append("\n");
  console.print(line);
  scan_report::CsvOptions csvOptions;
  csvOptions.guardFormulas = options.safeCsv;
  if (auto error = scan_report::ExportToCSV(exportRun, csvFile, csvOptions, threads)) {
    fatal({scan_report::kCsvExport.fatalPhrase, error->message()});
  }
  line.assign("✅ Successfully exported ");
  scan_report::appendInt(line, static_cast<int64_t>(devices.size()));
  line.append(" unique devices to ").append(csvFile).append("\n");
  console.print(line);
  line.assign("   (Deduplicated from ");
  scan_report::appendInt(line, generator.database().TotalDevices);
  line.append(" total device entries)\n");
  console.print(line);
  return finish(out, status);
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
