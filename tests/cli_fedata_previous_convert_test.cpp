// fedata convert through the binary: the real car's seven records become ZELK
// records that fedata show reads and the car profile accepts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using namespace testing_support;

// These are the extensions the seven records are stored under. The tests below loop over this
// list, so an extension added here is converted, shown and packed into the archive as well.
const std::vector<std::string> kLanguages = {"eng", "bri", "fre", "ger", "ita", "spa", "swe"};

// Each language's record as a loose file, dir/fedata.LANG.
void writeRecords(const TempDir& dir) {
  for (const std::string& language : kLanguages) {
    writeText(dir / ("fedata." + language), previousFedataCar(language));
  }
}

// Without -o the output name comes from the input name, with zelk set before the extension:
// fedata.eng gives fedata.zelk.eng in the same folder.
TEST(CliFedataPreviousConvert, EveryLanguageConvertsBesideItsInputAndShows) {
  TempDir dir;
  writeRecords(dir);
  for (const std::string& language : kLanguages) {
    SCOPED_TRACE(language);
    const std::string input = dir / ("fedata." + language);
    const std::string output = dir / ("fedata.zelk." + language);
    const auto result = runTrakker({"fedata", "convert", input});
    // ASSERT rather than EXPECT, since the steps below read the file this run should have written.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The four leading lines are pinned in full and in order. Further down, only sample lines are
    // searched for, each with a line feed in front so that the match has to begin a line.
    EXPECT_THAT(result.out, testing::StartsWith("converted: car_id \"AMD7\"\n"
                                                "converted: serial 71\n"
                                                "converted: class A as ZELK class AAA (code 0)\n"
                                                "converted: police no\n"));
    EXPECT_THAT(result.out, HasSubstr("\ndefault: dynamic_stability empty"));
    EXPECT_THAT(result.out, HasSubstr("\nnot carried: the byte at 0x2C (0x03)"));
    EXPECT_THAT(result.out,
                testing::EndsWith("\nwrote " + output + " (ZELK) from " + input + "\n"));
    // The conversion must leave its source byte for byte as the fixture made it.
    EXPECT_EQ(readText(input), previousFedataCar(language));

    // A second run of the program reads the output back, so the record is judged by what show
    // makes of the written file and not by what convert reported.
    const auto shown = runTrakker({"fedata", "show", "-json", output});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const json record = json::parse(shown.out);
    EXPECT_FALSE(record.contains("previous_game"));
    EXPECT_EQ(record["car_id"], "AMD7");
    EXPECT_EQ(record["serial"], 71);
    // Class A of the old record was reported as ZELK class AAA with code 0, and show must agree
    // with that.
    EXPECT_EQ(record["class"], "AAA");
    EXPECT_EQ(record["upgradable"], false);
    // All 41 texts are present, even the one the old record gave no value for: dynamic_stability
    // was reported as a default and reads back as an empty string.
    EXPECT_EQ(record["text"].size(), 41u);
    EXPECT_EQ(record["text"]["dynamic_stability"], "");
    EXPECT_EQ(record["text"]["tires"], "Pirelli");
    EXPECT_EQ(record["text"]["top_speed"], "165 mph");
    // The French and German records carry an accented letter, expected here as its two UTF-8 bytes
    // because JSON output is UTF-8. The other five share the plain name.
    const std::string name = language == "fre"   ? "Aston Martin DB7 Coup\xC3\xA9"
                             : language == "ger" ? "Aston Martin DB7 Gr\xC3\xBCn"
                                                 : "Aston Martin DB7";
    EXPECT_EQ(record["name"], name);
  }
}

// Packs the converted records under their usual names into one car archive, together with a
// converted carp.txt, then lets viv validate look for issues in those entries.
TEST(CliFedataPreviousConvert, TheConvertedCarPassesTheChecksOfItsRecords) {
  TempDir dir;
  writeRecords(dir);
  std::vector<std::pair<std::string, std::string>> entries = {{"car.fce", "model"}};
  for (const std::string& language : kLanguages) {
    const std::string output = dir / ("zelk." + language);
    const auto result =
        runTrakker({"fedata", "convert", dir / ("fedata." + language), "-o", output});
    ASSERT_EQ(result.status, 0) << result.err;
    entries.emplace_back("fedata." + language, readText(output));
  }
  // The car's carp.txt, converted too, repeats its serial and class.
  writeText(dir / "carp.txt",
            carpText(withCarpValue(withCarpValue(previousCarpLines(), 0, "71"), 1, "0")));
  // The carp lines got 71 as value 0 and 0 as value 1, the same serial and class code that the
  // converted records hold, so a comparison between the two files finds them equal.
  const auto carp = runTrakker({"carp", "convert", dir / "carp.txt", "-o", dir / "zelk.txt"});
  ASSERT_EQ(carp.status, 0) << carp.err;
  entries.emplace_back("carp.txt", readText(dir / "zelk.txt"));
  writeCarArchive(dir.path() / "car", entries);

  // The exit status is left unchecked because issues are expected here. The JSON report is what
  // counts, and json::parse throws if the output is not JSON.
  const auto validated = runTrakker({"viv", "validate", dir / "car/car.viv", "-json"});
  const json report = json::parse(validated.out);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(report["issues"].empty());
  // The stand-in model and the textures it lacks are all it finds.
  for (const json& issue : report["issues"]) {
    const std::string entry = issue["entry"];
    EXPECT_FALSE(entry.starts_with("fedata.") || entry == "carp.txt") << issue.dump();
  }
  const auto shown = runTrakker({"fedata", "show", "-lang", "all", dir / "car/car.viv"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("entry: fedata.swe\n"));
  // The accented name belongs to the French record, so finding it shows that -lang all printed
  // more than the English one. The label is padded to 22 columns and followed by one blank.
  EXPECT_THAT(shown.out, HasSubstr("car_name:              Aston Martin DB7 Coup\xC3\xA9\n"));
}

// Naming the input as the output must be refused before anything is written.
TEST(CliFedataPreviousConvert, NeverWritesOverItsInput) {
  TempDir dir;
  writeRecords(dir);
  const std::string input = dir / "fedata.eng";
  const std::string original = testing_support::readText(input);
  const auto result = runTrakker({"fedata", "convert", input, "-o", input});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: output " + input + " would overwrite the input " + input + "\n");
  EXPECT_EQ(testing_support::readText(input), original);
  // The refusal must not fall back to the default output name either.
  EXPECT_THAT(filesIn(dir.path()), testing::Not(testing::Contains("fedata.zelk.eng")));
}

TEST(CliFedataPreviousConvert, ANameWithoutExtensionGainsOne) {
  TempDir dir;
  // The folder name contains a dot on purpose. Looking for the extension in the whole path would
  // split at cars.v2, while the file name AMD7 has none and must simply gain .zelk.
  fs::create_directories(dir.path() / "cars.v2");
  writeText(dir / "cars.v2/AMD7", previousFedataCar("swe"));
  const auto result = runTrakker({"fedata", "convert", dir / "cars.v2/AMD7"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(filesIn(dir.path() / "cars.v2"), (std::vector<std::string>{"AMD7", "AMD7.zelk"}));
}

TEST(CliFedataPreviousConvert, RefusedInputsWriteNothing) {
  TempDir dir;
  writeRecords(dir);
  writeCarArchive(dir.path() / "car", {{"fedata.eng", previousFedataCar("eng")}});
  std::string noNul = previousFedataCar("eng");
  // Turning each NUL into a blank also spoils the word 9 at offset 4, whose high byte is zero. It
  // is put back on the next line, or the file would be refused as not being a previous-game record
  // before the texts are looked at.
  std::ranges::replace(noNul, '\0', ' ');
  noNul.replace(4, 2, le16(9));
  writeText(dir / "nonul.eng", noNul);
  std::string inHeader = previousFedataCar("eng");
  // The four bytes at 0x2F hold the offset of the manufacturer text. 0x10 lies below 0xCF, where
  // the texts start.
  inHeader.replace(0x2F, 4, le32(0x10));
  writeText(dir / "header.eng", inHeader);
  writeText(dir / "zelk.eng", makeFedata({.carId = "F50G"}));
  struct Case {
    std::string input;
    std::string error;
  };
  const std::vector<Case> cases = {
      {dir / "car/car.viv",
       dir / "car/car.viv" +
           " is a VIV archive; fedata convert takes one loose file (trakker viv convert converts "
           "a whole car)"},
      {dir / "nonul.eng", dir / "nonul.eng" +
                              ": fedata: previous-game record holds no NUL, so none of its "
                              "texts ends"},
      {dir / "header.eng",
       dir / "header.eng" +
           ": fedata: text manufacturer at offset 0x10 points inside the header (texts start at "
           "0xCF)"},
      {dir / "zelk.eng",
       dir / "zelk.eng" +
           ": fedata: not a record of the previous game (it starts with a car ID and the word 9 "
           "at offset 4)"},
  };
  // Taken after all fixtures are written, so that a name added by one of the runs below shows as a
  // difference.
  const std::vector<std::string> before = filesIn(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // No -o is given, so a conversion that went ahead would leave its output beside the input.
    const auto result = runTrakker({"fedata", "convert", c.input});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
  }
  EXPECT_EQ(filesIn(dir.path()), before);
  const auto usage = runTrakker({"fedata", "convert"});
  EXPECT_EQ(usage.err, "error: usage: trakker fedata convert INPUT [-o OUTPUT]\n");
}

}  // namespace
