// carp show, set, export, import and fields, run as the real program on
// performance data of the real shapes, loose and inside car archives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::carpText;
using testing_support::makeArchive;
using testing_support::readText;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::withCarpValue;
using testing_support::writeText;
using testing_support::zelkCarp;
using testing_support::zelkCarpLines;

// Takes the words by value because it puts "carp" in front of them, which leaves the caller's list
// alone. The input text reaches the program as its standard input, which import reads when no JSON
// file is named.
RunResult carp(const TempDir& dir, std::vector<std::string> words, std::string_view input = {}) {
  words.insert(words.begin(), "carp");
  return runTrakker(words, input, dir.path());
}

// The entries before and after carp.txt let a comparison of whole archives show that a changed
// text, even one of another length, leaves its neighbours intact.
std::string carArchive(const std::string& carpText) {
  return makeArchive({{"car.fce", "model"}, {"carp.txt", carpText}, {"car00.tga", "image"}});
}

// The lines of b that differ from those of a at the same place.
std::vector<std::string> changedLines(const std::string& a, const std::string& b) {
  // Each piece keeps its line end, so a change from "\r\n" to "\n" counts as a changed line.
  const auto split = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      // Taking the minimum before adding 1 handles a last line without a newline, where find gives
      // npos and npos + 1 would wrap to 0. For "a\nbc" the ends are 2 and then min(npos, 3) + 1 =
      // 4, giving "a\n" and "bc". Empty text never enters the loop, so size() - 1 cannot wrap
      // here.
      const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
      lines.push_back(text.substr(at, end - at));
      at = end;
    }
    return lines;
  };
  const auto left = split(a), right = split(b);
  // This check does not stop the function, so the loop below is limited to the shorter list to
  // stay in range.
  EXPECT_EQ(left.size(), right.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
    if (left[i] != right[i]) changed.push_back(right[i]);
  }
  return changed;
}

// Sets the same field twice, by name in a loose file in place and by index in an archive with a
// separate output.
TEST(CarpCommands, SetOfAGearRatioChangesOneLineInAnArchiveAndALooseFile) {
  TempDir dir;
  writeText(dir.path() / "carp.txt", zelkCarp());
  writeText(dir.path() / "car.viv", carArchive(zelkCarp()));
  // The values are typed in short form; the line below is how they must be stored, with six
  // decimals each and the file's "\r\n".
  const std::string ratios = "-3.25,0,3.5,2.11,1.48,1.11,0.86,0";
  const std::string line =
      "-3.250000,0.000000,3.500000,2.110000,1.480000,1.110000,0.860000,0.000000\r\n";

  // The "--" ends the options. Without it the value, which starts with "-3.25", could be taken for
  // one.
  RunResult result = carp(dir, {"set", "carp.txt", "--", "gear_ratios", ratios});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "updated 1 field(s) in carp.txt\n");
  EXPECT_EQ(changedLines(zelkCarp(), readText(dir.path() / "carp.txt")),
            std::vector<std::string>{line});

  result = carp(dir, {"set", "car.viv", "-o", "out.viv", "--", "8", ratios});
  ASSERT_EQ(result.status, 0) << result.err;
  // With -o the input archive must stay as it was.
  EXPECT_EQ(readText(dir.path() / "car.viv"), carArchive(zelkCarp()));
  // The last two characters, "\r\n", are cut off because withCarpValue takes a bare value and
  // carpText adds the line ends.
  const std::string changed =
      carpText(withCarpValue(zelkCarpLines(), 8, line.substr(0, line.size() - 2)));
  EXPECT_EQ(readText(dir.path() / "out.viv"), carArchive(changed));
}

// All cases run in one folder, and its contents are checked after the last of them, so a single
// write by any command fails the test.
TEST(CarpCommands, FailuresWriteNothing) {
  TempDir dir;
  writeText(dir.path() / "car.viv", carArchive(zelkCarp()));
  writeText(dir.path() / "plain.viv", makeArchive({{"car.fce", "model"}}));
  writeText(dir.path() / "bad.txt", carpText({{"Serial Number", "6"}}));
  // The label line is 16 characters and "\r\n", and 64 << 20 is 67108864, which makes the 67108882
  // bytes that the messages name. The limit there, 1048576, is 1 << 20.
  writeText(dir.path() / "huge.txt", "Serial Number(0)\r\n" + std::string(64 << 20, '6'));
  // The words leave out "carp", which the helper adds. The error is only the start of the expected
  // message, because what follows "invalid JSON: " is the parser's own wording.
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"set", "car.viv", "gear_ratios", "1,2,3,4,5,6,7"},
       "error: field gear_ratios (8) takes 8 value(s), got 7\n"},
      {{"set", "car.viv", "mass", "1e999"},
       "error: mass (2): expects a finite number, got \"1e999\"\n"},
      {{"set", "car.viv", "wings", "2"},
       "error: unknown carp field \"wings\"; run trakker carp fields\n"},
      {{"set", "car.viv", "mass"},
       "error: usage: trakker carp set [-o OUTPUT] INPUT.VIV|CARP.TXT FIELD VALUE [FIELD VALUE "
       "...]\n"},
      {{"show", "plain.viv"}, "error: plain.viv: no carp.txt entry in the archive\n"},
      {{"show", "bad.txt"},
       "error: bad.txt: carp line 1: label \"Serial Number\" has no index in parentheses\n"},
      {{"show", "huge.txt"},
       "error: huge.txt: carp text of 67108882 bytes is larger than the 1048576 bytes it can be\n"},
      {{"set", "huge.txt", "0", "7"},
       "error: huge.txt: carp text of 67108882 bytes is larger than the 1048576 bytes it can be\n"},
      {{"import", "car.viv"}, "error: invalid JSON: "},
      {{"fields", "x"}, "error: usage: trakker carp fields\n"},
      {{"frob"}, "error: unknown carp command \"frob\"; run trakker help\n"},
  };
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.error);
    // No input is passed, so the import case without a JSON file reads empty standard input, which
    // is not valid JSON.
    const RunResult result = carp(dir, failing.words);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with(failing.error)) << result.err;
    // The first newline must also be the last character, so the error is exactly one line. An
    // empty message would pass here, with npos on both sides, but it fails the check above.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
  // The set cases name no output and would have changed this archive in place, so its bytes are
  // checked as well as the file names.
  EXPECT_EQ(readText(dir.path() / "car.viv"), carArchive(zelkCarp()));
  EXPECT_EQ(testing_support::filesIn(dir.path()),
            (std::vector<std::string>{"bad.txt", "car.viv", "huge.txt", "plain.viv"}));
}

// Checks the plain listing on a loose file of the previous game and the JSON listing on an
// archive, so both output forms and both games are covered.
TEST(CarpCommands, ShowNamesTheGameAndEveryField) {
  TempDir dir;
  writeText(dir.path() / "old.txt", testing_support::previousCarp());
  writeText(dir.path() / "car.viv", carArchive(zelkCarp()));
  RunResult result = carp(dir, {"show", "old.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, testing::StartsWith("game: previous game (80 fields)\n"
                                              "serial_number (0):                         6\n"));
  EXPECT_THAT(result.out, testing::HasSubstr("\nmass (2):                                  "
                                             "1398.000000 [kg]\n"));
  // A field that the old form lacks is left out altogether, not shown with a default.
  EXPECT_THAT(result.out, testing::Not(testing::HasSubstr("understeer")));

  result = carp(dir, {"show", "-json", "car.viv"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The entry name comes first because the text was found inside an archive. The step of 500 rpm
  // belongs to ZELK's torque curve.
  EXPECT_THAT(result.out,
              testing::StartsWith("{\n  \"entry\": \"carp.txt\",\n  \"game\": \"ZELK\",\n"
                                  "  \"torque_step_rpm\": 500,\n  \"fields\": [\n"));
  EXPECT_THAT(result.out,
              testing::HasSubstr("      \"name\": \"ai_acc7_acceleration_table_section\",\n"
                                 "      \"index\": 74,\n"
                                 "      \"label\": \"AI ACC7 acceleration table section(74)\",\n"
                                 "      \"kind\": \"number\",\n      \"length\": 15,\n"));
}

// Pins the header with the first row, one row from the middle and the last row, so changed column
// widths or a field added after index 80 show up. LENGTH is 0 for fields of a single value and the
// number of values for arrays such as gear_ratios.
TEST(CarpCommands, FieldsListsTheTable) {
  TempDir dir;
  const RunResult result = carp(dir, {"fields"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, testing::StartsWith("NAME                                     INDEX KIND "
                                              "    LENGTH UNIT\nserial_number                "
                                              "                0 integer       0 \n"));
  EXPECT_THAT(result.out, testing::HasSubstr("\ngear_ratios                                  8 "
                                             "number        8 \n"));
  EXPECT_THAT(result.out, testing::EndsWith("\nundersteer_gradient                         80 "
                                            "number        0 \n"));
}

// First an export is imported unedited and must give back the same bytes, for an archive and for a
// loose file; then a small hand-written JSON changes just the fields it names.
TEST(CarpCommands, AnUnchangedExportImportsBackWithoutChange) {
  TempDir dir;
  const std::string previous = testing_support::previousCarp();
  writeText(dir.path() / "car.viv", carArchive(zelkCarp()));
  writeText(dir.path() / "old.txt", previous);
  for (const std::string input : {"car.viv", "old.txt"}) {
    SCOPED_TRACE(input);
    const std::string before = readText(dir.path() / input);
    // Both passes write fields.json, so the second export has to replace the first. Stale ZELK
    // fields would make the import into old.txt fail on the understeer gradient.
    RunResult result = carp(dir, {"export", input, "-o", "fields.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    result = carp(dir, {"import", input, "fields.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Importing without -o writes to the input itself, so this compares the rewritten file with
    // what it held before.
    EXPECT_EQ(readText(dir.path() / input), before);
  }
  // Without -o the JSON goes to standard output. It opens with the entry key, which is no carp
  // field, and the import above has to accept it.
  const RunResult exported = carp(dir, {"export", "car.viv"});
  EXPECT_THAT(exported.out, testing::StartsWith("{\n  \"entry\": \"carp.txt\",\n"
                                                "  \"serial_number\": \"6\",\n"));

  // Numbers, texts and arrays; the AI table keeps its trailing comma.
  const RunResult result =
      carp(dir, {"import", "old.txt", "-o", "new.txt"},
           R"({"mass": 1500, "final_gear": "3.5", "ai_acc0_acceleration_table_section": )"
           R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})");
  ASSERT_EQ(result.status, 0) << result.err;
  // The count is of fields, not values: the array of 15 numbers counts once, beside mass and
  // final_gear.
  EXPECT_EQ(result.out, "imported 3 carp field(s) into new.txt\n");
  // The changed lines come in the order of the file. A JSON number and a quoted number are stored
  // alike, with six decimals: 1500 becomes 1500.000000 and "3.5" becomes 3.500000.
  EXPECT_EQ(changedLines(previous, readText(dir.path() / "new.txt")),
            (std::vector<std::string>{
                "1500.000000\r\n", "3.500000\r\n",
                "1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000,"
                "9.000000,10.000000,11.000000,12.000000,13.000000,14.000000,15.000000,\r\n"}));
  // The field exists in ZELK's form, as the fields command lists it, but which names are known
  // depends on the file being changed.
  const RunResult refused = carp(dir, {"import", "old.txt"}, R"({"understeer_gradient": "1"})");
  EXPECT_EQ(refused.status, 1);
  // The previous game's cars have no understeer gradient.
  EXPECT_EQ(refused.err,
            "error: unknown carp field \"understeer_gradient\"; run trakker carp fields\n");
}

}  // namespace
