// The parser on its own, for what a single run of the binary cannot show: it
// starts afresh on every call (getopt keeps its state in globals), it takes
// both argument forms of a long option, and it leaves argv's order of file
// names as it was.
#include "util/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scan_report {
namespace {

Result<CommandLine> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "scan-report");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(args.size()), argv.data(), "scan-report");
}

TEST(ParseCommandLine, EveryCallStartsAfresh) {
  // A call that stopped on an error half-way, then calls whose options and
  // files sit where the first call's parser would have been.
  ASSERT_FALSE(parse({"a.json", "--foo", "b.csv"}).ok());
  for (int round = 0; round < 2; ++round) {
    Result<CommandLine> line =
        parse({"db.json", "--json=-", "--html", "r.html", "out.csv", "--compare", "old.json",
               "--safe-csv", "--threads=3", "--", "-x"});
    ASSERT_TRUE(line.ok()) << line.error().message();
    const CommandLine& l = line.value();
    EXPECT_EQ(l.files, (std::vector<std::string>{"db.json", "out.csv", "-x"}));
    EXPECT_EQ(l.jsonFile, "-");
    EXPECT_EQ(l.htmlFile, "r.html");
    EXPECT_EQ(l.compareFile, "old.json");
    EXPECT_EQ(l.threads, 3u);
    EXPECT_TRUE(l.safeCsv);
    EXPECT_FALSE(l.help);
    EXPECT_FALSE(l.version);

    Result<CommandLine> plain = parse({"db.json"});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value().files, std::vector<std::string>{"db.json"});
    EXPECT_FALSE(plain.value().safeCsv);
    EXPECT_FALSE(plain.value().jsonFile.has_value());
    EXPECT_FALSE(plain.value().threads.has_value());
  }
}

TEST(ParseCommandLine, ThreadsTakesAWholeNumberFrom1To1024) {
  EXPECT_EQ(parse({"--threads", "1"}).value().threads, 1u);
  EXPECT_EQ(parse({"--threads", "1024"}).value().threads, 1024u);
  for (const char* bad : {"0", "1025", "", "-1", "2x", " 2", "+2", "99999999999"}) {
    Result<CommandLine> line = parse({"db.json", "--threads", bad});
    ASSERT_FALSE(line.ok()) << bad;
    EXPECT_EQ(line.error().message(), "invalid number of threads for '--threads': '" +
                                          std::string(bad) + "'; try 'scan-report --help'");
  }
}

TEST(ParseCommandLine, ArgumentsThatOnlyLookLikeOptionsAreFiles) {
  // A lone "-" is a positional argument, as in other tools,
  // and so is an option's argument that begins with '-'.
  Result<CommandLine> line = parse({"-", "--json", "--odd", "-"});
  ASSERT_TRUE(line.ok()) << line.error().message();
  EXPECT_EQ(line.value().files, (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(line.value().jsonFile, "--odd");
}

TEST(ParseCommandLine, AnOptionIsNeverAnotherOptionsFileName) {
  // The program's own options, whole, shortened or clustered, are refused;
  // texts that only begin with '-' are file names.
  const struct {
    std::vector<std::string> args;
    std::string refused;  // empty: accepted
  } cases[] = {
      {{"--html", "--compare", "old.json"},
       "option '--html' needs a file name, not the option "
       "'--compare' (write ./--compare for a file of that name)"},
      {{"--json", "--he"},
       "option '--json' needs a file name, not the option '--he' (write ./--he "
       "for a file of that name)"},
      {{"--comp=--h"},
       "option '--compare' needs a file name, not the option '--h' (write ./--h "
       "for a file of that name)"},
      {{"--html", "--json=x.json"},
       "option '--html' needs a file name, not the option "
       "'--json=x.json' (write ./--json=x.json for a file of that name)"},
      {{"--json", "-hV"},
       "option '--json' needs a file name, not the option '-hV' (write ./-hV "
       "for a file of that name)"},
      {{"--json", "-"}, ""},
      {{"--html", "-x"}, ""},
      {{"--html", "--htmlx"}, ""},
      {{"--html", "./--compare"}, ""},
      {{"--compare", "--"}, ""},
  };
  for (const auto& c : cases) {
    Result<CommandLine> line = parse(c.args);
    if (c.refused.empty()) {
      EXPECT_TRUE(line.ok()) << c.args[1] << ": " << line.error().message();
    } else {
      ASSERT_FALSE(line.ok()) << c.refused;
      EXPECT_EQ(line.error().message(), c.refused);
    }
  }
}

}  // namespace
}  // namespace scan_report
