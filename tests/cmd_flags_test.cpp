// The flag parser every command uses: flags anywhere among the positional
// words, the value rules, the error texts and the usage listing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cmd/trakker/flags.hpp"

namespace {

using trakker::FlagSet;
using Words = std::vector<std::string>;

// A set shaped like a command's: text, boolean and integer flags, some with
// defaults that are not the zero value.
struct Flags {
  // The references below are bound by calls on this set, and members are initialised in
  // declaration order, so it has to stay first. Tests read the parsed values through those
  // references; a copied Flags would still refer to the original's variables.
  FlagSet set{"viv sample"};
  bool& json = set.boolean("json", false, "write JSON");
  // A default of true makes -check=false the visible change, while a bare -check would look the
  // same as no flag at all.
  bool& check = set.boolean("check", true, "check things");
  bool& x = set.boolean("x", false, "one-letter switch");
  std::string& o = set.text("o", "", "output file");
  std::string& dir = set.text("dir", ".", "folder to use");
  std::int64_t& n = set.integer("n", 0, "count");
  std::int64_t& level = set.integer("level", 3, "how much");
};

// The listing goes by name, not by declaration: json is declared first, but -check leads. A
// default is shown only when it is not false, empty or 0. Text and integer flags name their value
// type, booleans do not.
constexpr const char* kUsage =
    "Usage of viv sample:\n"
    "  -check\n"
    "    \tcheck things (default true)\n"
    "  -dir string\n"
    "    \tfolder to use (default \".\")\n"
    "  -json\n"
    "    \twrite JSON\n"
    "  -level int\n"
    "    \thow much (default 3)\n"
    "  -n int\n"
    "    \tcount\n"
    "  -o string\n"
    "    \toutput file\n"
    "  -x\tone-letter switch\n";

// The flags whose values differ from their defaults, as "name=value" words.
std::string changes(const Flags& flags) {
  // Words come out in the fixed order of these checks, not of the command line: {"-check=0",
  // "-json=T"} gives "json=true check=false". A flag set to its own default leaves no word, so
  // "-json=false" gives an empty text.
  std::string out;
  const auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
  if (flags.json) add("json=true");
  if (!flags.check) add("check=false");
  if (flags.x) add("x=true");
  if (!flags.o.empty()) add("o=" + flags.o);
  if (flags.dir != ".") add("dir=" + flags.dir);
  if (flags.n != 0) add("n=" + std::to_string(flags.n));
  if (flags.level != 3) add("level=" + std::to_string(flags.level));
  return out;
}

TEST(ParseFlags, SeparatesFlagsFromPositionalWords) {
  struct Case {
    Words args;
    Words positional;
    std::string changes;
  };
  // In {"-o", "--", "a"} the "--" is the value of -o and does not end the flags. In "--o=a=b" the
  // first "=" splits name from value, leaving "a=b".
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{"car.viv", "CAR.FCE"}, {"car.viv", "CAR.FCE"}, ""},
      // Flags before, between and after the positional words.
      {{"-o", "out.fce", "car.viv", "CAR.FCE"}, {"car.viv", "CAR.FCE"}, "o=out.fce"},
      {{"car.viv", "-o", "out.fce", "CAR.FCE"}, {"car.viv", "CAR.FCE"}, "o=out.fce"},
      {{"car.viv", "CAR.FCE", "-o", "out.fce"}, {"car.viv", "CAR.FCE"}, "o=out.fce"},
      {{"car.viv", "--o", "out.fce"}, {"car.viv"}, "o=out.fce"},
      {{"-o=out.fce", "car.viv"}, {"car.viv"}, "o=out.fce"},
      {{"--o=a=b"}, {}, "o=a=b"},
      {{"-o="}, {}, ""},
      // A text flag takes the next word whatever it looks like.
      {{"-o", "-x", "a"}, {"a"}, "o=-x"},
      {{"-o", "--", "a"}, {"a"}, "o=--"},
      {{"-o", "", "a"}, {"a"}, ""},
      // "--" ends the flags; it is dropped, later words pass unchanged.
      {{"--", "-o", "a"}, {"-o", "a"}, ""},
      {{"a", "--", "--", "-json"}, {"a", "--", "-json"}, ""},
      // Numbers are positional words, so are "-" and the empty word.
      {{"-5", "-0.5", "-1e3", "-inf", "-NaN", "--7", "-.5", "-0x1p-2"},
       {"-5", "-0.5", "-1e3", "-inf", "-NaN", "--7", "-.5", "-0x1p-2"},
       ""},
      {{"-", "", "x"}, {"-", "", "x"}, ""},
      // Booleans: alone they are true; a value only with "=".
      {{"-json"}, {}, "json=true"},
      {{"--json"}, {}, "json=true"},
      {{"-x", "a"}, {"a"}, "x=true"},
      {{"-json=false"}, {}, ""},
      {{"--json=false"}, {}, ""},
      {{"-json", "false"}, {"false"}, "json=true"},
      {{"-check=false"}, {}, "check=false"},
      {{"-check=0", "-json=T"}, {}, "json=true check=false"},
      {{"-check=F", "-json=TRUE"}, {}, "json=true check=false"},
      {{"-check=False", "-json=True"}, {}, "json=true check=false"},
      {{"-check=FALSE", "-json=1"}, {}, "json=true check=false"},
      {{"-check=f", "-json=t"}, {}, "json=true check=false"},
      // Integers: prefixes, sign, underscores, the 64-bit range.
      {{"-n", "0x10"}, {}, "n=16"},
      {{"-n=-5"}, {}, "n=-5"},
      {{"-n", "-5"}, {}, "n=-5"},
      {{"-n", "1_000"}, {}, "n=1000"},
      {{"-n=0b11", "-level=0o17"}, {}, "n=3 level=15"},
      {{"-n=9223372036854775807"}, {}, "n=9223372036854775807"},
      {{"-n=-9223372036854775808"}, {}, "n=-9223372036854775808"},
      {{"-dir", "x"}, {}, "dir=x"},
      // The same flag twice: the last value counts.
      {{"-o", "a", "-o", "b"}, {}, "o=b"},
      {{"-json", "--json=false"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Flags flags;
    const auto positional = trakker::parseFlags(flags.set, c.args);
    // A fatal check, because reading the value of a failed result below would be undefined. It
    // also ends the whole test, so the cases after it do not run.
    ASSERT_TRUE(positional.has_value()) << positional.error().message;
    EXPECT_EQ(*positional, c.positional);
    EXPECT_EQ(changes(flags), c.changes);
  }
}

TEST(ParseFlags, ReportsWordsItCannotPlace) {
  struct Case {
    Words args;
    std::string error;
  };
  // The error names the flag with one dash and without its value, so "--y=1" is reported as -y.
  // "-5x", "-e5" and "-1e400" do not read as numbers and count as flags; 5x is one edit from x and
  // gets a suggestion, the single letter y gets none.
  const std::vector<Case> cases = {
      {{"-y"}, "flag provided but not defined: -y"},
      {{"a", "--y=1", "b"}, "flag provided but not defined: -y"},
      {{"-Json"}, "flag provided but not defined: -Json; did you mean -json?"},
      {{"-5x"}, "flag provided but not defined: -5x; did you mean -x?"},
      {{"-e5"}, "flag provided but not defined: -e5"},
      {{"-1e400"}, "flag provided but not defined: -1e400"},
      {{"-o"}, "flag needs an argument: -o"},
      {{"a", "b", "--o"}, "flag needs an argument: -o"},
      {{"-n"}, "flag needs an argument: -n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Flags flags;
    testing::internal::CaptureStderr();
    const auto positional = trakker::parseFlags(flags.set, c.args);
    // The printed text is dropped, as only the message is compared. The call is still needed:
    // GoogleTest allows one stderr capture at a time, so the next case could not start its own.
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(positional.has_value());
    EXPECT_EQ(positional.error().message, c.error);
  }
}

TEST(ParseFlags, ValueErrorsPrintTheMessageAndTheUsageListing) {
  struct Case {
    Words args;
    std::string error;
  };
  // An empty word after -n is a value that fails to parse, whereas no word at all is a missing
  // argument. Two of the range cases lie one past each end of the 64-bit range. Three dashes are
  // refused even though json and o are defined, and the message keeps the word as typed.
  const std::vector<Case> cases = {
      {{"-json=maybe"}, R"(invalid boolean value "maybe" for -json: parse error)"},
      {{"--check=yes"}, R"(invalid boolean value "yes" for -check: parse error)"},
      {{"-json="}, R"(invalid boolean value "" for -json: parse error)"},
      {{"-n", "abc"}, R"(invalid value "abc" for flag -n: parse error)"},
      {{"-n=1.5"}, R"(invalid value "1.5" for flag -n: parse error)"},
      {{"-n", ""}, R"(invalid value "" for flag -n: parse error)"},
      {{"-level", "0x"}, R"(invalid value "0x" for flag -level: parse error)"},
      {{"-n", "99999999999999999999"},
       R"(invalid value "99999999999999999999" for flag -n: value out of range)"},
      {{"-n=9223372036854775808"},
       R"(invalid value "9223372036854775808" for flag -n: value out of range)"},
      {{"-n=-9223372036854775809"},
       R"(invalid value "-9223372036854775809" for flag -n: value out of range)"},
      {{"a", "---json"}, "bad flag syntax: ---json"},
      {{"---o", "x"}, "bad flag syntax: ---o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Flags flags;
    testing::internal::CaptureStderr();
    const auto positional = trakker::parseFlags(flags.set, c.args);
    // Taken before the checks, because a failed ASSERT returns at once and would leave the capture
    // open for later tests.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(positional.has_value());
    EXPECT_EQ(positional.error().message, c.error);
    // An exact match, so the message has to appear once, on its own line, followed by the listing
    // and nothing more.
    EXPECT_EQ(err, c.error + "\n" + kUsage);
  }
}

TEST(FlagSet, DescribesItsFlags) {
  Flags flags;
  EXPECT_TRUE(flags.set.defines("json"));
  EXPECT_TRUE(flags.set.defines("o"));
  EXPECT_FALSE(flags.set.defines("-o"));
  EXPECT_FALSE(flags.set.defines("O"));
  EXPECT_TRUE(flags.set.isBoolFlag("json"));
  EXPECT_TRUE(flags.set.isBoolFlag("x"));
  EXPECT_FALSE(flags.set.isBoolFlag("o"));
  EXPECT_FALSE(flags.set.isBoolFlag("n"));
  // An undefined name answers false rather than failing, so false alone does not tell a text flag
  // from an unknown one.
  EXPECT_FALSE(flags.set.isBoolFlag("missing"));

  testing::internal::CaptureStderr();
  flags.set.printUsage(stderr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kUsage);
}

TEST(ReadsAsFloat, AcceptsTheNumbersUsersType) {
  struct Case {
    std::string text;
    bool isFloat;
  };
  // Underscores may stand only between digits or right after a 0x prefix. A hexadecimal number
  // needs its p exponent, so "0x1" fails here although an integer flag takes "0x10". Overflow is
  // refused but underflow is not: "1e400" is false, "1e-400" true. A signed nan is false, yet
  // parseFlags keeps "-NaN" as a positional word, so its check cannot be this function applied to
  // the whole word.
  const std::vector<Case> cases = {
      {"5", true},       {"0.5", true},       {".5", true},     {"5.", true},
      {"1e3", true},     {"1E+3", true},      {"1e-3", true},   {"+5", true},
      {"-5", true},      {"inf", true},       {"Inf", true},    {"INFINITY", true},
      {"+inf", true},    {"-Infinity", true}, {"NaN", true},    {"nan", true},
      {"0x1p-2", true},  {"0X1.8P1", true},   {"1e-400", true}, {"007", true},
      {"", false},       {".", false},        {"e5", false},    {"1e", false},
      {"1e+", false},    {"5x", false},       {"1..2", false},  {"1.2.3", false},
      {"0x1", false},    {"0x", false},       {"0xp1", false},  {"-nan", false},
      {"+NaN", false},   {"infin", false},    {"inf5", false},  {"1e400", false},
      {"-1e400", false}, {"json", false},     {"o=5", false},   {"5=3", false},
      {" 5", false},     {"5 ", false},       {"--5", false},   {"1_000", true},
      {"1_000.5", true}, {"0x_1p4", true},    {"1__0", false},  {"_1", false},
      {"1_", false},     {"1_.5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trakker::readsAsFloat(c.text), c.isFloat);
  }
}

}  // namespace
