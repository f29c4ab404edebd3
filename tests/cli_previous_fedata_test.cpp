/*
 * Runs the real program on car archives whose fedata records come from the previous game, and
 * checks that it can show, export and list them but refuses to change them. Each test builds its
 * folders in a fresh temporary directory, runs a command and compares its text output or parsed
 * JSON. The last two tests put such cars beside one with a ZELK record, to check the mark that
 * tells them apart and that a damaged record does not hide its neighbour.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::makeFedata;
using testing_support::previousFedataCar;
using testing_support::previousFedataTextNames;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::writeCarArchive;
using testing_support::writeText;

// The real car's archive: its seven records and a model entry.
void writePreviousCar(const fs::path& folder) {
  // The model is four letters of filler, since the commands run on this archive read the fedata
  // records.
  std::vector<std::pair<std::string, std::string>> entries = {{"car.fce", "model"}};
  // The order matters: show with -lang all is expected to list the records in this order, so index
  // 2 is fre and index 3 is ger.
  for (const std::string_view language : {"eng", "bri", "fre", "ger", "ita", "spa", "swe"}) {
    entries.emplace_back("fedata." + std::string(language),
                         previousFedataCar(std::string(language)));
  }
  writeCarArchive(folder, entries);
}

TEST(PreviousFedata, ShowListsTheFieldsItHasNamedAsZelks) {
  TempDir dir;
  writePreviousCar(dir.path() / "amd7");
  const auto result = runTrakker({"fedata", "show", dir / "amd7/car.viv"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string expectedStart =
      "entry: fedata.eng\n"
      "car_id:                AMD7\n"
      "serial:                71\n"
      "class:                 A\n"
      "police:                no\n"
      "rating_acceleration:   7\n"
      "rating_top_speed:      8\n"
      "rating_handling:       6\n"
      "rating_braking:        7\n"
      "manufacturer:          Aston Martin\n";
  // Compares the beginning alone, which fixes the order and alignment of the first fields without
  // listing the whole record.
  EXPECT_EQ(result.out.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(result.out.find("tires:                 Pirelli\ntop_speed:             165 mph\n"),
            std::string::npos);
  // These fields have no place in a record of the previous game. They must be left out, not shown
  // empty or as zero.
  EXPECT_EQ(result.out.find("dynamic_stability"), std::string::npos);
  EXPECT_EQ(result.out.find("bonus"), std::string::npos);
}

TEST(PreviousFedata, ShowJsonMarksTheRecordInEveryLanguage) {
  TempDir dir;
  writePreviousCar(dir.path() / "amd7");
  const auto one = runTrakker({"fedata", "show", "-json", dir / "amd7/car.viv"});
  ASSERT_EQ(one.status, 0) << one.err;
  // json::parse throws on text that is not JSON, so the status is asserted first to give a
  // readable failure.
  const json record = json::parse(one.out);
  EXPECT_EQ(record["previous_game"], true);
  EXPECT_EQ(record["car_id"], "AMD7");
  EXPECT_EQ(record["serial"], 71);
  EXPECT_EQ(record["class"], "A");
  EXPECT_FALSE(record.contains("bonus"));
  // Comparing the whole object also proves that no fifth rating is present. The overall rating,
  // for one, is absent.
  EXPECT_EQ(record["ratings"], json({{"rating_acceleration", 7},
                                     {"rating_braking", 7},
                                     {"rating_handling", 6},
                                     {"rating_top_speed", 8}}));
  EXPECT_EQ(record["text"].size(), 40u);
  EXPECT_FALSE(record["text"].contains("dynamic_stability"));

  const auto all = runTrakker({"fedata", "show", "-json", "-lang", "all", dir / "amd7/car.viv"});
  ASSERT_EQ(all.status, 0) << all.err;
  const json records = json::parse(all.out);
  // Must be an assertion: operator[] on a const json array does not check its bounds, and the
  // lines below index it.
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[2]["entry"], "fedata.fre");
  // The bytes C3 A9 and C3 BC are é and ü in UTF-8, so the names must arrive as UTF-8 in the JSON.
  EXPECT_EQ(records[2]["name"], "Aston Martin DB7 Coup\xC3\xA9");
  EXPECT_EQ(records[3]["name"], "Aston Martin DB7 Gr\xC3\xBCn");
  for (const json& each : records) EXPECT_EQ(each["previous_game"], true);

  const auto text = runTrakker({"fedata", "show", "-lang", "all", dir / "amd7/car.viv"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("entry: fedata.swe\n"), std::string::npos);
}

TEST(PreviousFedata, ExportWritesTheFieldsItHasAndSetIsRefused) {
  TempDir dir;
  writePreviousCar(dir.path() / "amd7");
  const auto exported = runTrakker({"fedata", "export", dir / "amd7/car.viv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const json record = json::parse(exported.out);
  EXPECT_EQ(record["previous_game"], true);
  EXPECT_EQ(record["entry"], "fedata.eng");
  // The names come from the fixture, so a text field added there is checked here without a change.
  for (const std::string& name : previousFedataTextNames())
    EXPECT_TRUE(record.contains(name)) << name;
  EXPECT_EQ(record["car_name"], "Aston Martin DB7");
  // Export writes the serial as a string, while show -json gives the number 71.
  EXPECT_EQ(record["serial"], "71");
  EXPECT_FALSE(record.contains("dynamic_stability"));
  EXPECT_FALSE(record.contains("price"));

  // The archive is read before and after the refused command and compared byte for byte, so a
  // rewrite with equal content would pass but any changed byte would not.
  const std::string before = testing_support::readText(dir.path() / "amd7/car.viv");
  const auto set = runTrakker({"fedata", "set", dir / "amd7/car.viv", "serial", "72"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err,
            "error: field serial: a record of the previous game is read-only; trakker shows and "
            "exports it but does not write it\n");
  EXPECT_EQ(testing_support::readText(dir.path() / "amd7/car.viv"), before);
}

TEST(PreviousFedata, SerialsListsZelkAndPreviousGameCarsWithTheMark) {
  TempDir dir;
  // A ZELK car for contrast. Class byte 3 appears as B in the table below.
  writeCarArchive(dir.path() / "car00", {{"car.fce", "model"},
                                         {"fedata.eng", makeFedata({.carId = "ZR1",
                                                                    .serial = 7,
                                                                    .carClass = 3,
                                                                    .price = 125000,
                                                                    .manufacturer = "Chevrolet",
                                                                    .carName = "Corvette"})}});
  writePreviousCar(dir.path() / "car01");

  const auto table = runTrakker({"serials", dir.path().string()});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  // The GAME column appears in this mixed list, while the tables of ZELK cars alone in the serials
  // tests have none. The previous game's record has no price, and its row shows 0. Its class A and
  // serial 71 come from the record.
  EXPECT_EQ(
      table.out,
      "FOLDER  CAR_ID  SERIAL  CLASS  POLICE  BONUS  UPGRADABLE   PRICE  MAKER         NAME  "
      "            GAME      DUPLICATES\n"
      "car00   ZR1          7  B      no      no     yes         125000  Chevrolet     Corvette  "
      "        ZELK\n"
      "car01   AMD7        71  A      no      no     no               0  Aston Martin  Aston "
      "Martin DB7  previous\n");

  const auto listed = runTrakker({"serials", "-json", dir.path().string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const json cars = json::parse(listed.out);
  ASSERT_EQ(cars.size(), 2u);
  // A ZELK car lacks the key altogether instead of carrying false, so a reader must test for its
  // presence.
  EXPECT_FALSE(cars[0].contains("previous_game"));
  EXPECT_EQ(cars[1]["car_id"], "AMD7");
  EXPECT_EQ(cars[1]["previous_game"], true);
}

TEST(PreviousFedata, ABrokenPreviousGameRecordHidesNoOtherCar) {
  TempDir dir;
  writeCarArchive(
      dir.path() / "car00",
      {{"fedata.eng", makeFedata({.carId = "ZR1", .serial = 7, .carName = "Corvette"})}});
  std::string broken = previousFedataCar("eng");
  // Overwrites the four bytes holding the offset of the manufacturer text. The new value 0x30 (48)
  // is below 0xCF (207), where the texts start, so the record is refused.
  broken.replace(0x2F, 4, testing_support::le32(0x30));
  writeCarArchive(dir.path() / "car01", {{"fedata.eng", broken}});

  const auto result = runTrakker({"serials", "-json", dir.path().string()});
  // The good car is still listed, but one unreadable car is enough for exit status 1.
  EXPECT_EQ(result.status, 1);
  const json cars = json::parse(result.out);
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0]["car_id"], "ZR1");
  // The warning names the folder, the faulty text and its offset, and a closing error line counts
  // the cars that failed.
  EXPECT_NE(result.err.find("car01: "), std::string::npos);
  EXPECT_NE(result.err.find("fedata: text manufacturer at offset 0x30 points inside the header "
                            "(texts start at 0xCF)"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("error: 1 car could not be read\n"), std::string::npos);
}

}  // namespace
