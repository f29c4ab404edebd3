// What a new user meets first, run as the real program: the version with the
// commit it was built from, the closest known word offered for a mistyped
// command, field or flag, and the range of a number field that refused a value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::fedataRecord;
using testing_support::fedataTemplateBlock;
using testing_support::folderFiles;
using testing_support::makeArchive;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::writeText;
using testing_support::zelkCarp;
using Words = std::vector<std::string>;

// One refused command: the arguments after the program name, and the message it must print. The
// message is stored without its "error: " start and its newline, because expectFailures adds both.
struct Failure {
  Words words;
  std::string error;
};

// A car archive with a fedata record and performance data, and the same two
// as loose files.
void writeCar(const TempDir& dir) {
  // The archive and the loose file get the same record, so a case can name car.viv or car.fedata
  // and expect the same field rules. The performance data is doubled in the same way.
  const std::string record = fedataRecord(fedataTemplateBlock());
  writeText(dir.path() / "car.viv",
            makeArchive({{"fedata.eng", record}, {"carp.txt", zelkCarp()}}));
  writeText(dir.path() / "car.fedata", record);
  writeText(dir.path() / "carp.txt", zelkCarp());
}

// Each failure is one error line, exit status 1, no output, and no file changed.
void expectFailures(const std::vector<Failure>& failures) {
  TempDir dir;
  writeCar(dir);
  // One snapshot serves the whole list, since no case may change the folder. If a case did write
  // something, the cases after it would fail this comparison too, so read the first failing trace
  // first.
  const auto before = folderFiles(dir.path());
  for (const Failure& failure : failures) {
    SCOPED_TRACE(testing::PrintToString(failure.words));
    // The empty second argument is the text for standard input. The third is the working
    // directory, which lets the cases use bare file names.
    const RunResult result = runTrakker(failure.words, {}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Compared whole, not by substring, so an extra warning or a second line fails the case as
    // well.
    EXPECT_EQ(result.err, "error: " + failure.error + "\n");
    EXPECT_EQ(folderFiles(dir.path()), before);
  }
}

TEST(Version, NamesTheProjectVersionAndTheCommit) {
  const RunResult result = runTrakker({"version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Without a newline find returns npos, and substr then takes the whole output.
  const std::string firstLine = result.out.substr(0, result.out.find('\n'));
  const std::string version = TRAKKER_PROJECT_VERSION;
  // A build from a plain source tree has no commit to name, so its line must end after the
  // version.
  if (!TRAKKER_SOURCE_IS_CHECKOUT) {
    EXPECT_EQ(firstLine, "trakker " + version);
    return;
  }
  const std::string before = "trakker " + version + " (commit ";
  // This has to stop the test on failure, because the substr below relies on both ends being
  // there. The start ends in a blank and the line in ")", so the closing bracket lies past the
  // start and the length cannot wrap below zero.
  ASSERT_TRUE(firstLine.starts_with(before) && firstLine.ends_with(")")) << firstLine;
  const std::string commit = firstLine.substr(before.size(), firstLine.size() - before.size() - 1);
  EXPECT_GE(commit.size(), 7u);
  EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), std::string::npos) << commit;
#ifndef _WIN32  // Wine's programs have no git to ask
  const RunResult head = testing_support::runProgram(
      "git", {"-C", TRAKKER_SOURCE_DIR, "rev-parse", "--short=12", "HEAD"});
  // Where git cannot answer, the comparison is left out and the checks on length and digits stand
  // alone. Git ends its answer with a newline, hence the one added to the commit.
  if (head.status == 0) {
    EXPECT_EQ(commit + "\n", head.out);
  }
#endif
}

TEST(Suggestions, OfferTheClosestKnownWord) {
  // The cases cover commands, subcommands, fields and flags. "Viv" and "Serial" differ from the
  // known word by case alone and are still refused, so names are case-sensitive while the
  // suggestion is not put off by case. A flag typed with two dashes is reported with one: --josn
  // becomes -josn.
  expectFailures({
      {{"viv", "extrct", "car.viv"},
       "unknown viv command \"extrct\"; run trakker help; did you mean extract?"},
      {{"seirals"}, "unknown command \"seirals\"; run trakker help; did you mean serials?"},
      {{"Viv", "ls", "car.viv"}, "unknown command \"Viv\"; run trakker help; did you mean viv?"},
      {{"fce", "pakc", "car.fce.d"},
       "usage: trakker fce extract INPUT [-o DIR] | pack DIR [-o FILE]; did you mean pack?"},
      {{"fedata", "set", "car.viv", "colour_1", "red"},
       "unknown field \"colour_1\"; run trakker fedata fields; did you mean color_1?"},
      {{"fedata", "show", "car.fedata", "-lang", "all", "-entyr", "x"},
       "flag provided but not defined: -entyr; did you mean -entry?"},
      {{"fedata", "set", "car.fedata", "Serial", "3"},
       "unknown field \"Serial\"; run trakker fedata fields; did you mean serial?"},
      {{"carp", "set", "carp.txt", "gear_ratio", "1,2,3,4,5,6,7,8"},
       "unknown carp field \"gear_ratio\"; run trakker carp fields; did you mean gear_ratios?"},
      {{"carp", "set", "car.viv", "mas", "1500"},
       "unknown carp field \"mas\"; run trakker carp fields; did you mean mass?"},
      {{"viv", "ls", "--josn", "car.viv"},
       "flag provided but not defined: -josn; did you mean -json?"},
  });
}

// The counterpart of the test above: the same messages must end without "; did you mean", so a
// far-off word draws no misleading offer.
TEST(Suggestions, AreLeftOutWhenNoWordIsClose) {
  expectFailures({
      {{"zqxwvu"}, "unknown command \"zqxwvu\"; run trakker help"},
      {{"viv", "zqxwvu", "car.viv"}, "unknown viv command \"zqxwvu\"; run trakker help"},
      {{"fedata", "set", "car.viv", "zqxwvu", "1"},
       "unknown field \"zqxwvu\"; run trakker fedata fields"},
      {{"carp", "set", "carp.txt", "zqxwvu", "1"},
       "unknown carp field \"zqxwvu\"; run trakker carp fields"},
      {{"viv", "ls", "-zqxwvu", "car.viv"}, "flag provided but not defined: -zqxwvu"},
      // One letter is too short to guess from.
      {{"fedata", "set", "car.fedata", "-x", "1"}, "flag provided but not defined: -x"},
  });
}

TEST(Ranges, NameTheFieldsRangeForANumberOutsideIt) {
  // 0x10000 is 65536, one above the limit, and is quoted back without the blanks around it. The
  // twenty-digit number fits no 64-bit integer, yet it must get the range message and not the one
  // for text that is no integer. The price cases lie one step outside each end of a signed 32-bit
  // number.
  expectFailures({
      {{"fedata", "set", "car.viv", "serial", "70000"}, "field serial takes 0 to 65535, got 70000"},
      {{"fedata", "set", "car.viv", "serial", "-5"}, "field serial takes 0 to 65535, got -5"},
      {{"fedata", "set", "car.fedata", "serial_number", " 0x10000 "},
       "field serial_number takes 0 to 65535, got 0x10000"},
      {{"fedata", "set", "car.viv", "rating_handling", "300"},
       "field rating_handling takes 0 to 255, got 300"},
      {{"fedata", "set", "car.viv", "rating_overall_3", "99999999999999999999"},
       "field rating_overall_3 takes 0 to 255, got 99999999999999999999"},
      {{"fedata", "set", "car.viv", "price", "2147483648"},
       "field price takes -2147483648 to 2147483647, got 2147483648"},
      {{"fedata", "set", "car.viv", "upgrade_2_price", "--", "-2147483649"},
       "field upgrade_2_price takes -2147483648 to 2147483647, got -2147483649"},
      // What is no integer at all keeps its message.
      {{"fedata", "set", "car.viv", "serial", "12.5"},
       "field serial expects an integer, got \"12.5\""},
      {{"fedata", "set", "car.viv", "serial", "-0"}, "field serial expects an integer, got \"-0\""},
      {{"fedata", "set", "car.viv", "serial", "+1"}, "field serial expects an integer, got \"+1\""},
  });
}

TEST(Ranges, HoldForImportedValuesToo) {
  TempDir dir;
  writeCar(dir);
  const auto before = folderFiles(dir.path());
  // The "-" makes import read its JSON from standard input, which is the second argument here.
  const RunResult result =
      runTrakker({"fedata", "import", "car.viv", "-"}, R"({"serial": 70000})", dir.path());
  EXPECT_EQ(result.status, 1);
  // Only the end is compared, which leaves open what import puts before the field's message.
  EXPECT_THAT(result.err, testing::EndsWith("field serial takes 0 to 65535, got 70000\n"));
  EXPECT_EQ(folderFiles(dir.path()), before);
}

TEST(Ranges, TakeTheirEnds) {
  TempDir dir;
  writeCar(dir);
  // The counterpart of the refusals: the largest serial and rating and the smallest price must be
  // accepted, as three pairs in one command. The "--" before -2147483648 keeps the negative number
  // from being taken for a flag.
  const RunResult set = runTrakker({"fedata", "set", "car.fedata", "serial", "65535", "price", "--",
                                    "-2147483648", "rating_handling", "255"},
                                   {}, dir.path());
  EXPECT_EQ(set.status, 0) << set.err;
  // The values are read back from the file by a second run, so this shows that they were stored
  // and not merely accepted.
  const RunResult shown = runTrakker({"fedata", "show", "-json", "car.fedata"}, {}, dir.path());
  for (const std::string member :
       {"\"serial\": 65535", "\"price\": -2147483648", "\"rating_handling\": 255"}) {
    EXPECT_THAT(shown.out, testing::HasSubstr(member));
  }
}

}  // namespace
