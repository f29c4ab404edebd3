/*
 * Builds a ten-entry car archive in a temporary folder, runs viv convert on it through the binary,
 * and reads the result back with validate, fedata show, carp show and viv read, so the output is
 * judged by the other commands and not by its bytes. Further tests check that the input is never
 * overwritten and that a refused input yields one error line and no output file. The tests share
 * one entry list, built anew on each call, and rely on its order: the model comes first and the
 * skin last.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::runTrakker;
using testing_support::TempDir;

// Suffixes of the fedata entries. The tests loop over this list and use its size as the expected
// number of records, so it must match what the converted archive holds.
constexpr std::array<std::string_view, 7> kLanguages = {"eng", "bri", "fre", "ger",
                                                        "ita", "spa", "swe"};

// The real previous-game car: its model, seven records, carp.txt and skin.
std::vector<std::pair<std::string, std::string>> previousCarEntries() {
  // The model has to stay first, because the refusal test cuts front() short to break it.
  std::vector<std::pair<std::string, std::string>> entries = {
      {"car.fce", testing_support::fce3Model(testing_support::realFCE3Model())}};
  for (const std::string_view language : kLanguages) {
    entries.emplace_back("fedata." + std::string(language),
                         testing_support::previousFedataCar(std::string(language)));
  }
  entries.emplace_back("carp.txt", testing_support::previousCarp());
  // The skin has to stay last, because the conversion test compares back() with what it reads from
  // the result. Its pixel data is 8 * 8 * 4 = 256 bytes.
  entries.emplace_back("car00.tga", testing_support::tgaFile(8, 8, std::string(8 * 8 * 4, '\x7f')));
  return entries;
}

// Moves on by one character after each hit, so overlapping matches count as well: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, std::string_view part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(VivConvert, ThePreviousGamesCarBecomesACarThatPassesValidation) {
  TempDir dir;
  testing_support::writeCarArchive(dir.path() / "amd7", previousCarEntries());
  const std::string converted = dir / "zelk/car.viv";
  // The output folder is made here, before the run, so the test does not depend on convert
  // creating it.
  fs::create_directories(dir.path() / "zelk");
  const auto result = runTrakker({"viv", "convert", dir / "amd7/car.viv", "-o", converted});
  // Stops the test here on failure, since everything below reads the converted file.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The model, every record and the performance data each report what they
  // carried and what was chosen for them.
  EXPECT_GE(count(result.out, "converted: car.fce: "), 1u) << result.out;
  // At least one line of each kind per language; the exact number is left open, as one record may
  // report several.
  for (const std::string_view language : kLanguages) {
    EXPECT_GE(count(result.out, fmt::format("converted: fedata.{}: ", language)), 1u);
    EXPECT_GE(count(result.out, fmt::format("default: fedata.{}: ", language)), 1u);
  }
  EXPECT_GE(count(result.out, "converted: carp.txt: "), 1u);
  // The nine are the model, the seven fedata records and carp.txt; the tenth entry is the skin,
  // which is carried over as it is.
  EXPECT_NE(result.out.find("9 of 10 entries converted, car validation passed\n"),
            std::string::npos)
      << result.out;

  const auto valid = runTrakker({"viv", "validate", converted});
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  EXPECT_NE(valid.out.find("valid=true"), std::string::npos) << valid.out;

  // Every language reads as a ZELK record, texts carried over.
  const auto shown = runTrakker({"fedata", "show", "-lang", "all", converted});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // An exact count: each of the seven records must show the id once, so a language that was
  // skipped or printed twice fails.
  EXPECT_EQ(count(shown.out, "car_id:                AMD7\n"), kLanguages.size()) << shown.out;
  EXPECT_EQ(count(shown.out, "manufacturer:          Aston Martin\n"), kLanguages.size());
  EXPECT_EQ(shown.out.find("previous"), std::string::npos);

  const auto carp = runTrakker({"carp", "show", converted});
  ASSERT_EQ(carp.status, 0) << carp.err;
  EXPECT_NE(carp.out.find("understeer_gradient"), std::string::npos) << carp.out;

  // The skin is carried unchanged.
  const auto skin = runTrakker({"viv", "read", converted, "car00.tga"});
  // viv read puts the entry's bytes on stdout, so they can be compared directly with the source
  // entry.
  EXPECT_EQ(skin.out, previousCarEntries().back().second);
}

TEST(VivConvert, WritesBesideTheOriginalAndNeverOverIt) {
  TempDir dir;
  testing_support::writeCarArchive(dir.path() / "amd7", previousCarEntries());
  const std::string input = dir / "amd7/car.viv";
  const std::string original = testing_support::readText(input);

  // Naming the input as the output is refused with a single error, and the archive keeps its
  // bytes.
  const auto over = runTrakker({"viv", "convert", input, "-o", input});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(count(over.err, "error: "), 1u) << over.err;
  EXPECT_EQ(testing_support::readText(input), original);

  const auto beside = runTrakker({"viv", "convert", input});
  ASSERT_EQ(beside.status, 0) << beside.err;
  // Without -o the result lands in the input's folder, with .zelk put before the extension:
  // car.viv gives car.zelk.viv.
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "amd7/car.zelk.viv"));
  EXPECT_EQ(testing_support::readText(input), original);
}

TEST(VivConvert, RefusesWhatItCannotConvertWithOneLineAndWritesNothing) {
  TempDir dir;
  auto truncatedModel = previousCarEntries();
  // Leaves 0x2000 = 8192 bytes of the model and keeps the other entries intact, so the model is
  // the only difference from the archive that converts.
  truncatedModel.front().second.resize(0x2000);
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
      cases = {
          {"zelk", {{"fedata.eng", testing_support::makeFedata({.carId = "ZELK"})}}},
          {"truncated", truncatedModel},
      };
  // The case name serves as the input folder and as the output's base name: "zelk" reads
  // zelk/car.viv and would write zelk.viv.
  for (const auto& [name, entries] : cases) {
    SCOPED_TRACE(name);
    testing_support::writeCarArchive(dir.path() / name, entries);
    const auto result =
        runTrakker({"viv", "convert", dir / (name + "/car.viv"), "-o", dir / (name + ".viv")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(count(result.err, "error: "), 1u) << result.err;
    EXPECT_FALSE(fs::exists(dir.path() / (name + ".viv")));
  }
}

}  // namespace
