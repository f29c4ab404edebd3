// The car validation options on the archive commands and viv validate, run
// through the binary: what is printed where, and that a failed check writes
// nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using testing::HasSubstr;
using Words = std::vector<std::string>;

// Four entries give the reports their mix of results: car.fce and car00.tga hold text too broken
// to parse and yield errors, readme.txt yields only a warning, and carp.txt adds no line to the
// text report. Changing the entries changes the exact text and the count of 3 expected below.
const std::string kCar = makeArchive({{"car.fce", "not a model"},
                                      {"car00.tga", "bad"},
                                      {"readme.txt", "hi"},
                                      {"carp.txt", zelkCarp() + std::string(2, '\0')}});

// Each test gets its own object and so its own folder, with a fresh car.viv that the commands may
// try to change.
class Validation : public testing::Test {
 protected:
  void SetUp() override {
    writeText(dir / "car.viv", kCar);
    // Source file for the add case; it stays outside the archive.
    writeText(dir / "new.txt", "n");
  }
  // Runs in the temporary folder, so the relative names in the argument lists and in the error
  // texts refer to files there.
  RunResult run(const Words& args) { return runTrakker(args, {}, dir.path()); }

  // Compares the whole of both streams, so a second error line, a stray warning or partial output
  // fails the check too.
  void expectRefused(const Words& args, const std::string& error) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + error + "\n");
    // Compared with == inside EXPECT_TRUE so that a mismatch does not dump the archive's raw bytes
    // into the log.
    EXPECT_TRUE(readText(dir / "car.viv") == kCar);
  }

  TempDir dir;
};

TEST_F(Validation, ValidateReportsAsTextAndJSON) {
  RunResult result = run({"viv", "validate", "car.viv"});
  EXPECT_EQ(result.status, 1);
  // One unbroken substring also fixes the order: the texture error, the readme warning, then the
  // summary, with nothing in between.
  EXPECT_THAT(result.out, HasSubstr("error: car00.tga: truncated TGA header\n"
                                    "warning: readme.txt: format is preserved but has no CAR "
                                    "structural validator\n"
                                    "car: 3 resources checked, valid=false\n"));
  // The car.fce error has to come first; only its prefix is fixed, the wording after it is left
  // open.
  EXPECT_THAT(result.out, testing::StartsWith("error: car.fce: "));
  EXPECT_EQ(result.err, "error: car validation failed\n");

  result = run({"viv", "validate", "car.viv", "-json"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, testing::StartsWith("{\n  \"profile\": \"car\",\n  \"valid\": false,\n"
                                              "  \"checked\": 3,\n  \"issues\": [\n"));
  EXPECT_EQ(result.err, "error: car validation failed\n");
}

TEST_F(Validation, OptionErrorsComeWhereEachCommandChecks) {
  // The file does not exist either, so the message shows which check ran first: here the profile
  // name is judged before the archive is opened.
  expectRefused({"viv", "validate", "missing.viv", "--validate=truck"},
                R"(unknown validation profile "truck" (available: car))");
  expectRefused({"viv", "validate", "missing.viv", "--validate="},
                "open missing.viv: no such file or directory");
  // ls opens its archive before it checks this option. With a readable car.viv the option error
  // appears; with a missing one, in the next case, the open error wins.
  expectRefused({"viv", "ls", "car.viv", "--max-texture-size", "256"},
                "--max-texture-size requires --validate car");
  expectRefused({"viv", "ls", "missing.viv", "--max-texture-size", "256"},
                "open missing.viv: no such file or directory");
  // pack is the other way round from ls: the option is refused although the folder is missing too.
  expectRefused({"viv", "pack", "missing", "--max-texture-size", "256"},
                "--max-texture-size requires --validate car");
  expectRefused(
      {"viv", "read", "car.viv", "readme.txt", "--validate", "car", "--max-texture-size", "-5"},
      "max-texture-size cannot be negative");
  expectRefused({"viv", "validate"},
                "usage: trakker viv validate INPUT.VIV [--validate car] [--max-texture-size N] "
                "[-json]");
}

// These commands send the issues to stderr and leave stdout empty, while viv validate prints its
// report on stdout.
TEST_F(Validation, AFailedCheckPrintsItsIssuesAndWritesNothing) {
  for (const Words& args : std::vector<Words>{
           {"viv", "rm", "car.viv", "car00.tga", "--validate", "car"},
           {"viv", "add", "car.viv", "more.txt", "new.txt", "--validate", "car", "-o", "o.viv"},
           {"viv", "ls", "car.viv", "--validate", "car"},
           {"viv", "extract", "car.viv", "-o", "x", "--validate", "car"},
       }) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("warning: readme.txt: format is preserved"));
    // The leading newline proves that the issue lines come before the closing error.
    EXPECT_THAT(result.err, testing::EndsWith("\nerror: car validation failed\n"));
    EXPECT_TRUE(readText(dir / "car.viv") == kCar);
    EXPECT_FALSE(fs::exists(dir.path() / "o.viv"));
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
  }
  // The check sees the archive as it would be after the removal: the complaint is no longer the
  // broken texture but that car.fce needs one.
  const RunResult removed = run({"viv", "rm", "car.viv", "car00.tga", "--validate", "car"});
  EXPECT_THAT(removed.err, HasSubstr("error: car00.tga: required by car.fce\n"));

  // pack checks the collected entries before writing the archive.
  fs::create_directories(dir.path() / "d");
  // The folder holds nothing but a readme, so the missing model is what fails.
  writeText(dir / "d/readme.txt", "hi");
  const RunResult packed = run({"viv", "pack", "d", "--validate", "car"});
  EXPECT_EQ(packed.status, 1);
  EXPECT_THAT(packed.err, HasSubstr("error: car.fce: missing primary car.fce (or hel.fce for a "
                                    "helicopter)\n"));
  // d.viv is the name pack picks when no -o is given.
  EXPECT_FALSE(fs::exists(dir.path() / "d.viv"));
}

}  // namespace
