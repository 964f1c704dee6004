// The parser on its own, for what a single run of the binary cannot show: it
// starts afresh on every call (getopt keeps its state in globals), it takes
// both argument forms of a long option, and it leaves argv's order of file
// names as it was. Every option, in every abbreviation, against a table
// written here by hand: what the parser accepts and each error's words.
#include "util/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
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
    Result<CommandLine> line = parse({"db.json", "--json=-", "--html", "r.html", "out.csv",
                                      "--compare", "old.json", "--safe-csv", "--", "-x"});
    ASSERT_TRUE(line.ok()) << line.error().message();
    const CommandLine& l = line.value();
    EXPECT_EQ(l.files, (std::vector<std::string>{"db.json", "out.csv", "-x"}));
    EXPECT_EQ(l.jsonFile, "-");
    EXPECT_EQ(l.htmlFile, "r.html");
    EXPECT_EQ(l.compareFile, "old.json");
    EXPECT_TRUE(l.safeCsv);
    EXPECT_FALSE(l.help);
    EXPECT_FALSE(l.version);

    Result<CommandLine> plain = parse({"db.json"});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value().files, std::vector<std::string>{"db.json"});
    EXPECT_FALSE(plain.value().safeCsv);
    EXPECT_FALSE(plain.value().jsonFile.has_value());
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

// The options a user may type, in the order the parser lists the
// possibilities of an ambiguous abbreviation. Written out here, not taken from
// the parser or the help text, so that both are checked against it.
struct KnownOption {
  std::string_view name;
  char shortName;  // 0: none
  bool takesArgument;
};
constexpr KnownOption kKnownOptions[] = {
    {"help", 'h', false},    {"version", 'V', false}, {"safe-csv", 0, false},  {"json", 0, true},
    {"html", 0, true},       {"compare", 0, true},    {"attention", 0, false}, {"brief", 0, false},
    {"exit-code", 0, false}, {"stale-days", 0, true},
};

std::string tryHelp(const std::string& message) { return message + "; try 'scan-report --help'"; }

// What the parser must say about "--<typed>" when nothing follows it: from the
// table alone, by the rule that a unique prefix or an exact name selects its
// option and a prefix of two or more names is ambiguous.
std::string expectedAlone(std::string_view typed) {
  std::vector<const KnownOption*> matching;
  for (const KnownOption& known : kKnownOptions) {
    if (known.name == typed) {
      matching = {&known};
      break;
    }
    if (known.name.starts_with(typed)) matching.push_back(&known);
  }
  const std::string shown = "'--" + std::string(typed) + "'";
  if (matching.empty()) return tryHelp("unrecognized option " + shown);
  if (matching.size() > 1) {
    std::string message = "option " + shown + " is ambiguous; possibilities:";
    for (const KnownOption* known : matching) message += " '--" + std::string(known->name) + "'";
    return tryHelp(message);
  }
  if (matching[0]->takesArgument) return tryHelp("option " + shown + " requires an argument");
  return "";  // accepted
}

std::string errorOf(const std::vector<std::string>& args) {
  Result<CommandLine> line = parse(args);
  return line.ok() ? "" : line.error().message();
}

// The parser's verdict on "--<typed>" with nothing after it but --attention,
// which the options that only shape a block (--brief, --exit-code) need
// beside them; an option that wants an argument would take it as that.
std::string errorAlone(const std::string& typed) { return errorOf({"--" + typed, "--attention"}); }

TEST(ParseCommandLine, EveryAbbreviationOfEveryOption) {
  for (const KnownOption& known : kKnownOptions) {
    for (size_t length = 1; length <= known.name.size(); ++length) {
      const std::string typed(known.name.substr(0, length));
      const std::string alone = expectedAlone(typed);
      EXPECT_EQ(known.takesArgument ? errorOf({"--" + typed}) : errorAlone(typed), alone) << typed;
      const bool ambiguous = alone.find("ambiguous") != std::string::npos;
      if (ambiguous) {
        // The argument does not change the verdict, nor the name shown.
        EXPECT_EQ(errorOf({"--" + typed + "=x"}), alone) << typed;
        EXPECT_EQ(errorOf({"--" + typed, "x"}), alone) << typed;
      } else if (known.takesArgument) {
        // "7": a file name and a number of days alike.
        EXPECT_EQ(errorOf({"--" + typed, "7"}), "") << typed;
        EXPECT_EQ(errorOf({"--" + typed + "=7"}), "") << typed;
      } else {
        EXPECT_EQ(errorOf({"--" + typed + "=x"}),
                  tryHelp("option '--" + typed + "' doesn't allow an argument"))
            << typed;
      }
    }
  }
  // The one ambiguity among today's options, word for word.
  EXPECT_EQ(errorOf({"--h"}),
            "option '--h' is ambiguous; possibilities: '--help' '--html'; try 'scan-report "
            "--help'");
  EXPECT_EQ(errorOf({"--h=1", "db.json"}),
            "option '--h' is ambiguous; possibilities: '--help' '--html'; try 'scan-report "
            "--help'");
}

// The parser knows no option the table lacks: any other first letter, any
// other short option, and any longer name than a known one is refused.
TEST(ParseCommandLine, NothingBeyondTheKnownOptions) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string typed(1, letter);
    const std::string want = expectedAlone(typed);
    const bool wantsArgument = want.find("requires an argument") != std::string::npos;
    EXPECT_EQ(wantsArgument ? errorOf({"--" + typed}) : errorAlone(typed), want) << typed;
  }
  for (const KnownOption& known : kKnownOptions) {
    const std::string longer = std::string(known.name) + "x";
    EXPECT_EQ(errorOf({"--" + longer}), tryHelp("unrecognized option '--" + longer + "'"));
  }
  const std::string shortNames = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?";
  for (char letter : shortNames) {
    bool known = false;
    for (const KnownOption& option : kKnownOptions) known = known || option.shortName == letter;
    const std::string typed = std::string("-") + letter;
    EXPECT_EQ(errorOf({typed}), known ? "" : tryHelp("invalid option -- '" + typed.substr(1) + "'"))
        << typed;
  }
}

// The help lists exactly the table's options, each once, with its short name
// and its argument where it has them.
TEST(ParseCommandLine, HelpListsExactlyTheKnownOptions) {
  // The name at the head of each option line: "  -h, --help ..." or
  // "      --json FILE ...".
  const std::string help(optionsHelp());
  std::vector<std::string> listed;
  size_t line = 0;
  while (line < help.size()) {
    size_t end = help.find('\n', line);
    if (end == std::string::npos) end = help.size();
    std::string text = help.substr(line, end - line);
    line = end + 1;
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || text[first] != '-') continue;
    size_t at = text.find("--", first);
    if (at == std::string::npos || at > first + 4) continue;
    size_t stop = at + 2;
    while (stop < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[stop])) || text[stop] == '-')) {
      ++stop;
    }
    if (stop > at + 2) listed.push_back(text.substr(at + 2, stop - at - 2));
  }
  std::vector<std::string> expected;
  for (const KnownOption& known : kKnownOptions) expected.emplace_back(known.name);
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected) << help;
  for (const KnownOption& known : kKnownOptions) {
    if (known.shortName != 0) {
      const std::string both =
          std::string("-") + known.shortName + ", --" + std::string(known.name);
      EXPECT_NE(help.find(both), std::string::npos) << both;
    }
  }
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
