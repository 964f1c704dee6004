// The command line of scan-report: options in the GNU style (getopt_long), then
// the database path and an optional CSV path.
//
// parseCommandLine reads argv without printing anything. Options may come
// before, between or after the file names; "--" ends the options, so a file
// whose name begins with '-' can still be named. Long options may be
// abbreviated while unambiguous and take their argument as "--json FILE" or
// "--json=FILE". Positional arguments after the second are kept but unused, as
// they always were. An unknown option or one missing its argument is an error
// whose message names the option as it was typed; so is a --stale-days that is
// not a whole number from 0 to 1000000, and --brief without --attention or
// --compare (it would print nothing). So is a file name given to --json,
// --html or --compare that is itself one of the options, whole or shortened
// ("--html --compare old.json": "option '--html' needs a file name, not the
// option '--compare' (write ./--compare for a file of that name)"); "--json -"
// stays standard output. Nothing else can fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace scan_report {

struct CommandLine {
  bool help = false;
  bool version = false;
  bool safeCsv = false;                    // guard CSV fields against formula injection
  std::optional<std::string> jsonFile;     // "-" is standard output
  std::optional<std::string> htmlFile;     // the HTML report's path
  std::optional<std::string> compareFile;  // the older database to compare with
  bool attention = false;                  // print the attention block after the analysis
  bool brief = false;                      // print only the blocks asked for, not the report
  bool exitCode = false;                   // status 3 when a printed block lists anything
  int64_t staleDays = 30;                  // days since last seen beyond which a device is stale
  std::vector<std::string> files;          // the positional arguments, in order
};

// `program` is the name the error message tells the user to run with --help.
Result<CommandLine> parseCommandLine(int argc, char** argv, std::string_view program);

// The option list that --help prints after the usage text.
std::string_view optionsHelp();

}  // namespace scan_report
