// End-to-end runs of the options: --help and --version, "--" before a file
// name that begins with '-', the fatal line for an unknown option or a missing
// argument (with nothing else printed or written), options after the file
// names, and --safe-csv against the plain export of the same database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

const std::string kProgram = SCAN_REPORT_BINARY;
const std::string kFormulas = kSource + "/tests/export/testdata/formula_db.json";

std::string usage() {
  return "Usage: " + kProgram + " <scanner_devices.json> [export.csv]\n\nExample:\n  " + kProgram +
         " scanner_devices.json\n  " + kProgram + " scanner_devices.json devices_export.csv\n";
}

// Written out here, not taken from the code that prints it; that the parser
// knows exactly these options is util/command_line_test.cpp's concern.
const std::string kOptionsHelp =
    "\nOptions:\n"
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

// The fatal line: local date and time, a blank, the message, a line feed.
void expectFatalLine(const std::string& err, const std::string& message) {
  EXPECT_EQ(fatalMessage(err), message);
}

TEST(Options, HelpPrintsTheUsageAndTheOptionsWhateverElseIsGiven) {
  const std::vector<std::string> cases[] = {
      {"--help"}, {"-h"}, {"--he"}, {"-h", "db.json", "out.csv"}, {"db.json", "--help"}};
  for (const auto& args : cases) {
    RunResult r = runScanReport(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(r.out, usage() + kOptionsHelp) << args[0];
  }
}

// "scan-report MAJOR.MINOR.PATCH" and a line feed, each part one or more digits.
bool isVersionLine(const std::string& out) {
  const std::string head = "scan-report ";
  if (out.compare(0, head.size(), head) != 0 || out.empty() || out.back() != '\n') return false;
  int parts = 1;
  bool digitBefore = false;
  for (size_t i = head.size(); i + 1 < out.size(); ++i) {
    if (out[i] >= '0' && out[i] <= '9') {
      digitBefore = true;
    } else if (out[i] == '.' && digitBefore && parts < 3) {
      ++parts;
      digitBefore = false;
    } else {
      return false;
    }
  }
  return parts == 3 && digitBefore;
}

TEST(Options, VersionPrintsTheProgramAndItsVersion) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"-V"}, {"--vers"}, {"db.json", "-V"}}) {
    RunResult r = runScanReport(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_TRUE(isVersionLine(r.out)) << r.out;
  }
}

// Each of these stops before the database is opened: one fatal line naming the
// option as it was typed, nothing on standard output, no file written.
TEST(Options, UnknownOptionOrMissingArgumentIsFatal) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string tryHelp = "; try '" + kProgram + " --help'";
  const Case cases[] = {
      {{"--foo"}, "unrecognized option '--foo'"},
      {{"--foo=bar", "db.json"}, "unrecognized option '--foo'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-hx"}, "invalid option -- 'x'"},
      {{"--json"}, "option '--json' requires an argument"},
      {{"db.json", "--compare"}, "option '--compare' requires an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--h"}, "option '--h' is ambiguous; possibilities: '--help' '--html'"},
      {{"db.json", "--stale-days", "ten"}, "invalid number of days for '--stale-days': 'ten'"},
      {{"db.json", "--stale-days=-1"}, "invalid number of days for '--stale-days': '-1'"},
      {{"db.json", "--stale-days", "7d"}, "invalid number of days for '--stale-days': '7d'"},
      {{"db.json", "--stale-days", ""}, "invalid number of days for '--stale-days': ''"},
      // --brief alone would print nothing at all.
      {{"db.json", "--brief"}, "option '--brief' needs '--attention' or '--compare'"},
      // The habit from other tools: an output option after the database. The
      // run stops instead of writing a CSV file named "-o".
      {{"db.json", "-o", "out.csv"}, "invalid option -- 'o'"},
  };
  const std::string dir = makeTempDir();
  writeFile(dir + "/db.json", readFile(kExample));
  for (const Case& c : cases) {
    RunResult r = runScanReport(c.args, false, dir);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    expectFatalLine(r.err, c.message + tryHelp);
  }
  EXPECT_NE(access((dir + "/-o").c_str(), F_OK), 0);
  EXPECT_NE(access((dir + "/out.csv").c_str(), F_OK), 0);
  unlink((dir + "/db.json").c_str());
  rmdir(dir.c_str());
}

TEST(Options, DoubleDashEndsTheOptions) {
  const std::string dir = makeTempDir();
  writeFile(dir + "/-odd-name.json", readFile(kExample));
  RunResult r = runScanReport({"--", "-odd-name.json"}, false, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string hint = "   " + kProgram + " -odd-name.json devices_export.csv\n";
  EXPECT_EQ(r.out.substr(r.out.size() - hint.size()), hint);

  // After "--" even "--help" is a file name.
  r = runScanReport({"--", "--help"}, false, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  expectFatalLine(r.err, "File does not exist: --help");

  // "--" alone names no file: the usage text, as with no arguments.
  r = runScanReport({"--"}, false, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, usage());
  unlink((dir + "/-odd-name.json").c_str());
  rmdir(dir.c_str());
}

// The same run with the option in front, between or behind the file names,
// and with extra positional arguments that stay ignored: the same output and
// the same file.
TEST(Options, OptionsMayComeAnywhereAmongTheFileNames) {
  const std::string dir = makeTempDir();
  const std::string csv = dir + "/out.csv";
  const std::vector<std::string> cases[] = {
      {"--safe-csv", kFormulas, csv},
      {kFormulas, "--safe-csv", csv},
      {kFormulas, csv, "--safe-csv"},
      {kFormulas, csv, "--safe-csv", "extra", "arguments"},
  };
  RunResult first = runScanReport(cases[0]);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string firstCsv = readFile(csv);
  for (const auto& args : cases) {
    unlink(csv.c_str());
    RunResult r = runScanReport(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, first.out);
    EXPECT_EQ(readFile(csv), firstCsv);
  }
  unlink(csv.c_str());
  rmdir(dir.c_str());
}

// The plain export keeps the database's text as it is; --safe-csv puts an
// apostrophe before each text field that a spreadsheet would evaluate, and
// changes nothing else (not the negative numbers, not the console output).
TEST(Options, SafeCsvGuardsFormulaFieldsAndOnlyThose) {
  const std::string dir = makeTempDir();
  const std::string plainCsv = dir + "/plain.csv", safeCsv = dir + "/safe.csv";
  RunResult plain = runScanReport({kFormulas, plainCsv});
  RunResult safe = runScanReport({"--safe-csv", kFormulas, safeCsv});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(safe.status, 0) << safe.err;
  const std::string header =
      "Primary_IP,All_IPs,Vendor,Device_Type,Model,Serial_Number,System_Name,System_Description,"
      "First_Seen,Last_Seen,Scan_Count,Confidence_Score,Detection_Method,SNMP_Enabled,"
      "MAC_Addresses,Interface_Count\n";
  const std::string plainRow =
      "10.0.0.7,10.0.0.7,Plain Vendor,router,,,plain,,,,1,90,snmp,false,,0\n";
  EXPECT_EQ(
      readFile(plainCsv),
      header +
          "10.0.0.66,10.0.0.66,\"=HYPERLINK(\"\"http://x.test/\"\",\"\"open\"\")\",\"\tswitch\","
          "+1,-2+3,@SUM(A1),=cmd|' /C calc'!A0,2024-01-08 09:12:44,2024-06-03 14:02:11,-3,-1,"
          "a=b,false,@aa:bb,0\n" +
          plainRow);
  EXPECT_EQ(
      readFile(safeCsv),
      header +
          "10.0.0.66,10.0.0.66,\"'=HYPERLINK(\"\"http://x.test/\"\",\"\"open\"\")\",'\tswitch,"
          "'+1,'-2+3,'@SUM(A1),'=cmd|' /C calc'!A0,2024-01-08 09:12:44,2024-06-03 14:02:11,-3,"
          "-1,a=b,false,'@aa:bb,0\n" +
          plainRow);
  // The console output differs only in the CSV path it names.
  std::string expectedOut = plain.out;
  for (size_t at = 0; (at = expectedOut.find(plainCsv, at)) != std::string::npos;) {
    expectedOut.replace(at, plainCsv.size(), safeCsv);
  }
  EXPECT_EQ(safe.out, expectedOut);
  unlink(plainCsv.c_str());
  unlink(safeCsv.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace scan_report::testing
