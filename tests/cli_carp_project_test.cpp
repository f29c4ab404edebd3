// carp.txt as a project of viv extract --sub and carp extract: a folder
// holding the text, which packs back byte for byte and is checked on the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::carpText;
using testing_support::makeArchive;
using testing_support::readText;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::withCarpValue;
using testing_support::writeText;
using testing_support::zelkCarpLines;

// Runs the program with the temporary folder as its working directory and no input, so the tests
// can pass relative names.
RunResult run(const TempDir& dir, const std::vector<std::string>& words) {
  return runTrakker(words, {}, dir.path());
}

// Takes each form of the text through two routes: as an entry of an archive with viv and --sub,
// and as a loose file with carp extract and carp pack.
TEST(CarpProject, BothRealFormsPackBackByteForByte) {
  for (const std::string& carp : {testing_support::zelkCarp(), testing_support::previousCarp()}) {
    // A new folder for each form keeps the second pass from meeting the car folder and the
    // carp.txt.d project of the first.
    TempDir dir;
    const std::string archive = makeArchive({{"fedata.eng", "record"}, {"carp.txt", carp}});
    writeText(dir.path() / "car.viv", archive);
    RunResult result = run(dir, {"viv", "extract", "car.viv", "-o", "car", "--sub"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The entry's name becomes a folder that holds the manifest and the text under the same name,
    // hence the path car/carp.txt/carp.txt below.
    EXPECT_EQ(testing_support::filesIn(dir.path() / "car/carp.txt"),
              (std::vector<std::string>{".zelkresource.json", "carp.txt"}));
    EXPECT_EQ(readText(dir.path() / "car/carp.txt/carp.txt"), carp);
    result = run(dir, {"viv", "pack", "car", "-o", "again.viv", "--sub"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The whole archive is compared, so the neighbouring entry and the order of entries must
    // survive too. Comparing inside EXPECT_TRUE keeps a failure from printing both archives.
    EXPECT_TRUE(readText(dir.path() / "again.viv") == archive);

    writeText(dir.path() / "carp.txt", carp);
    // Without -o the project folder is named after the input with .d added, which is the name the
    // pack command uses next.
    result = run(dir, {"carp", "extract", "carp.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    result = run(dir, {"carp", "pack", "carp.txt.d", "-o", "packed.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readText(dir.path() / "packed.txt"), carp);
  }
}

// Uses two kinds of bad edit: a text that still reads but breaks a field's length, and a text that
// cannot be read. The first is a warning or an error depending on the command; the second stops
// carp pack before any field is checked.
TEST(CarpProject, AnEditedTextPacksAsEditedAndIsChecked) {
  TempDir dir;
  writeText(dir.path() / "carp.txt", testing_support::zelkCarp());
  ASSERT_EQ(run(dir, {"carp", "extract", "carp.txt", "-o", "p"}).status, 0);

  // Field 8 takes eight gear ratios and gets seven. The labels and layout stay valid, so only the
  // check of the field can object.
  const std::string edited = carpText(withCarpValue(zelkCarpLines(), 8, "1,2,3,4,5,6,7"));
  writeText(dir.path() / "p/carp.txt", edited);
  // viv pack --sub warns and packs, so that --validate car decides; carp pack
  // holds its result to the format's check, as every resource pack does.
  fs::create_directories(dir.path() / "car");
  // The car folder has to exist first, because copying a directory creates only the last level of
  // the target path. The default copy takes the files directly inside the folder, which is enough
  // for a project without subfolders.
  fs::copy(dir.path() / "p", dir.path() / "car/carp.txt");
  RunResult result = run(dir, {"viv", "pack", "car", "-o", "car.viv", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "warning: " + testing_support::nativePath(dir / "car/carp.txt") +
                            ": carp.txt: field gear_ratios (8) holds 7 values, expected 8\n");
  // The seven values are packed as edited: the warning neither drops the entry nor repairs it.
  EXPECT_TRUE(readText(dir.path() / "car.viv") == makeArchive({{"carp.txt", edited}}));
  // The same folder with --validate car turns the same finding into an error, and the output must
  // not appear.
  result = run(dir, {"viv", "pack", "car", "-o", "checked.viv", "--sub", "--validate", "car"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(
      result.err,
      testing::HasSubstr("error: carp.txt: field gear_ratios (8) holds 7 values, expected 8\n"));
  EXPECT_FALSE(fs::exists(dir.path() / "checked.viv"));

  // Here no option is needed for the refusal, unlike with viv pack.
  result = run(dir, {"carp", "pack", "p", "-o", "out.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err,
              testing::EndsWith("error: field gear_ratios (8) holds 7 values, expected 8\n"));
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));

  // This label has no index in parentheses, so the reader cannot tell which field it starts. The
  // message therefore names a line of the text and not a field.
  writeText(dir.path() / "p/carp.txt", carpText({{"Serial Number", "6"}}));
  result = run(dir, {"carp", "pack", "p", "-o", "broken.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err,
              testing::EndsWith("carp: carp.txt: carp line 1: label \"Serial Number\" has no index "
                                "in parentheses\n"));
  EXPECT_FALSE(fs::exists(dir.path() / "broken.txt"));
}

// Text that is no performance data stays a file, as any resource that
// cannot be converted does.
TEST(CarpProject, TextThatDoesNotReadStaysAFile) {
  // Extraction succeeds with a warning, so one unreadable entry does not stop the rest of the
  // archive from being extracted.
  TempDir dir;
  const std::string archive = makeArchive({{"carp.txt", "mass=1230\n"}});
  writeText(dir.path() / "car.viv", archive);
  const RunResult result = run(dir, {"viv", "extract", "car.viv", "-o", "car", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "warning: carp.txt: kept as a file: carp: carp line 1: label \"mass=1230\" has no "
            "index in parentheses\n");
  // Reading this path as text also shows that it is a plain file; a converted entry would be a
  // folder here.
  EXPECT_EQ(readText(dir.path() / "car/carp.txt"), "mass=1230\n");
}

}  // namespace
