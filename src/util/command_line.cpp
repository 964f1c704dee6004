#include "util/command_line.h"

#include <getopt.h>

#include <charconv>
#include <optional>
#include <utility>

namespace scan_report {
namespace {

enum LongOnly : int {
  kSafeCsv = 256,
  kJson,
  kHtml,
  kCompare,
  kAttention,
  kBrief,
  kExitCode,
  kStaleDays,
  kThreads
};

constexpr int64_t kMaxStaleDays = 1000000;

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"safe-csv", no_argument, nullptr, kSafeCsv},
    {"json", required_argument, nullptr, kJson},
    {"html", required_argument, nullptr, kHtml},
    {"compare", required_argument, nullptr, kCompare},
    {"attention", no_argument, nullptr, kAttention},
    {"brief", no_argument, nullptr, kBrief},
    {"exit-code", no_argument, nullptr, kExitCode},
    {"stale-days", required_argument, nullptr, kStaleDays},
    {"threads", required_argument, nullptr, kThreads},
    {nullptr, 0, nullptr, 0},
};

// For a long option getopt_long refused as unknown: the options it could
// have been short for, when there are two or more of them ("--h": "--help",
// "--html"), else empty.
std::string possibleMeanings(std::string_view typed) {
  const std::string_view name = typed.substr(2, typed.find('=') - 2);
  if (name.empty()) return {};
  std::string meanings;
  int count = 0;
  for (const option& known : kOptions) {
    if (known.name == nullptr || !std::string_view(known.name).starts_with(name)) continue;
    meanings.append(" '--").append(known.name).append("'");
    ++count;
  }
  return count >= 2 ? meanings : std::string();
}

// True when `text` is one of the program's own options as getopt would read
// it: a cluster of the short ones ("-h", "-V", "-hV") or a long one, whole or
// shortened, with or without "=value" ("--compare", "--comp", "--json=x").
bool isOptionText(std::string_view text) {
  if (text.size() >= 2 && text[0] == '-' && text[1] != '-') {
    return text.find_first_not_of("hV", 1) == std::string_view::npos;
  }
  if (!text.starts_with("--")) return false;
  const std::string_view name = text.substr(2, text.find('=') - 2);
  if (name.empty()) return false;
  for (const option& known : kOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(name)) return true;
  }
  return false;
}

// The file name an option took, unless it is one of the options themselves:
// "--html --compare old.json new.json" would otherwise write a page named
// "--compare" and a CSV file over new.json.
std::optional<Error> refuseOptionAsFile(std::string_view option, std::string_view file) {
  if (!isOptionText(file)) return std::nullopt;
  std::string message("option '");
  message.append(option).append("' needs a file name, not the option '").append(file);
  message.append("' (write ./").append(file).append(" for a file of that name)");
  return Error(std::move(message));
}

// A thread count as typed: decimal digits only, 1 to kMaxThreads.
std::optional<unsigned> threadCount(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > kMaxThreads) return std::nullopt;
  return value;
}

std::string tryHelp(std::string message, std::string_view program) {
  message.append("; try '").append(program).append(" --help'");
  return message;
}

}  // namespace

std::string_view optionsHelp() {
  return "\nOptions:\n"
         "  -h, --help           print this help and exit\n"
         "  -V, --version        print the version and exit\n"
         "      --safe-csv       guard CSV fields that a spreadsheet would read as a formula\n"
         "      --json FILE      also write the whole result as JSON to FILE ('-': standard\n"
         "                       output, which then carries nothing else)\n"
         "      --html FILE      also write a self-contained HTML report to FILE\n"
         "      --compare OLD    after the analysis, list what changed since the database OLD\n"
         "      --attention      after the analysis, list what needs attention first\n"
         "      --stale-days N   a device not seen for more than N days is stale (default 30)\n"
         "      --brief          print only the blocks asked for (--attention, --compare)\n"
         "      --exit-code      exit with status 3 when a block asked for lists anything\n"
         "      --threads N      work on up to N threads (default: the CPUs this process\n"
         "                       may use, at most 8); the output is the same\n"
         "  --                   end of options: later arguments are file names\n";
}

Result<CommandLine> parseCommandLine(int argc, char** argv, std::string_view program) {
  CommandLine line;
  // getopt keeps its state in globals: start afresh, and let nothing print.
  optind = 0;
  opterr = 0;
  while (true) {
    const int c = getopt_long(argc, argv, ":hV", kOptions, nullptr);
    if (c == -1) break;
    // After a long option, the word that held it, as the user typed it.
    const std::string typed = optind >= 1 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      case 'h':
        line.help = true;
        break;
      case 'V':
        line.version = true;
        break;
      case kSafeCsv:
        line.safeCsv = true;
        break;
      case kJson:
      case kHtml:
      case kCompare: {
        const auto [name, file] = c == kJson   ? std::pair{"--json", &line.jsonFile}
                                  : c == kHtml ? std::pair{"--html", &line.htmlFile}
                                               : std::pair{"--compare", &line.compareFile};
        if (auto refusal = refuseOptionAsFile(name, optarg)) return std::move(*refusal);
        *file = optarg;
        break;
      }
      case kAttention:
        line.attention = true;
        break;
      case kBrief:
        line.brief = true;
        break;
      case kExitCode:
        line.exitCode = true;
        break;
      case kStaleDays: {
        const std::string_view text = optarg;
        int64_t days = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
        if (error != std::errc() || end != text.data() + text.size() || days < 0 ||
            days > kMaxStaleDays) {
          return Error(tryHelp(
              "invalid number of days for '--stale-days': '" + std::string(text) + "'", program));
        }
        line.staleDays = days;
        break;
      }
      case kThreads: {
        const std::optional<unsigned> threads = threadCount(optarg);
        if (!threads) {
          return Error(tryHelp(
              "invalid number of threads for '--threads': '" + std::string(optarg) + "'", program));
        }
        line.threads = threads;
        break;
      }
      case ':':
        if (typed.starts_with("--")) {
          const std::string name = typed.substr(0, typed.find('='));
          return Error(tryHelp("option '" + name + "' requires an argument", program));
        }
        return Error(
            tryHelp(std::string("option requires an argument -- '") + char(optopt) + "'", program));
      default:
        if (typed.starts_with("--")) {
          // A known long option given an argument it does not take keeps its
          // code in optopt; an unknown or ambiguous one leaves it 0.
          const std::string name = typed.substr(0, typed.find('='));
          if (optopt != 0) {
            return Error(tryHelp("option '" + name + "' doesn't allow an argument", program));
          }
          if (const std::string meanings = possibleMeanings(typed); !meanings.empty()) {
            return Error(
                tryHelp("option '" + name + "' is ambiguous; possibilities:" + meanings, program));
          }
          return Error(tryHelp("unrecognized option '" + name + "'", program));
        }
        return Error(tryHelp(std::string("invalid option -- '") + char(optopt) + "'", program));
    }
  }
  for (int i = optind; i < argc; ++i) line.files.emplace_back(argv[i]);
  if (line.brief && !line.attention && !line.compareFile && !line.help && !line.version) {
    return Error(tryHelp("option '--brief' needs '--attention' or '--compare'", program));
  }
  return line;
}

}  // namespace scan_report
