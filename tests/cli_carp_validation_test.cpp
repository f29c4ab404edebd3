// The car profile on performance data, run as the real program: the checks of
// each field, the serial and class that carp.txt repeats from the fedata
// record, and hostile texts, in viv validate and --validate car.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::CarpLines;
using testing_support::carpText;
using testing_support::makeArchive;
using testing_support::readText;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::withCarpValue;
using testing_support::writeText;
using testing_support::zelkCarpLines;

// The length 18 has to be given: built from the bare literal, the string would end at its first
// zero byte and be empty. With the four bytes of "BGRA" the texture is 22 bytes.
const std::string kTexture = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\040\050", 18) + "BGRA";

// A sound car but for its performance data, with a fedata record of the
// serial and class given (class 3 is B).
std::string car(const std::string& carp, std::uint16_t serial = 6, std::uint8_t carClass = 2) {
  testing_support::FedataFields fields;
  // The defaults, serial 6 and class 2, are the values zelkCarp() itself states, so a car built
  // without them raises no warning about fedata.eng. The four entries below are what the expected
  // "4 resources checked" counts.
  fields.serial = serial;
  fields.carClass = carClass;
  return makeArchive({{"car.fce", testing_support::fceModel(testing_support::carModel())},
                      {"car00.tga", kTexture},
                      {"carp.txt", carp},
                      {"fedata.eng", testing_support::makeFedata(fields)}});
}

RunResult validate(const TempDir& dir, const std::string& archive) {
  // The archive is written anew on each call, so a test can check several cars in one directory.
  // The program runs inside that directory, which is why the bare name car.viv finds the file and
  // appears without a path.
  writeText(dir.path() / "car.viv", archive);
  return runTrakker({"viv", "validate", "car.viv"}, {}, dir.path());
}

TEST(CarpValidation, ASoundCarIsValid) {
  TempDir dir;
  const RunResult result = validate(dir, car(testing_support::zelkCarp()));
  EXPECT_EQ(result.status, 0) << result.out;
  // The whole output is compared, so a stray warning fails the test even though warnings leave the
  // status at 0.
  EXPECT_EQ(result.out, "car: 4 resources checked, valid=true\n");
}

// The real community car: carp serial 6 and class 2, fedata serial 47 and
// class B.
TEST(CarpValidation, WarnsWhereSerialOrClassDisagreeWithFedata) {
  TempDir dir;
  const RunResult result = validate(dir, car(testing_support::zelkCarp(), 47, 3));
  // A disagreement with fedata.eng is only a warning: the status stays 0 and the car stays valid.
  // The warnings go to standard output, ahead of the summary line.
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out,
            "warning: carp.txt: serial_number 6 differs from serial 47 of fedata.eng\n"
            "warning: carp.txt: car_classification 2 (A) differs from class B (3) of fedata.eng\n"
            "car: 4 resources checked, valid=true\n");
}

TEST(CarpValidation, ReportsEachFieldTheGameCannotUse) {
  std::string thousands;
  // Each round adds nine characters, 90,000 in all, far below the 1,048,576-byte limit, so the
  // count of values is what fails. The text ends in a comma, yet 10000 values are expected rather
  // than 10001: a trailing comma adds no empty value. The case "1,2,3,", counted as 3, shows the
  // same.
  for (int i = 0; i < 10000; ++i) thousands += "1.000000,";
  CarpLines twice = zelkCarpLines();
  twice.push_back({"mass [kg](2)", "1.000000"});
  CarpLines past = zelkCarpLines();
  // The highest valid index is 80, so 81 is the first one past the end.
  past.push_back({"extra(81)", "1"});
  CarpLines shortened = zelkCarpLines();
  // This drops the last two of the 81 entries. The error names indices 73 and 74, not 79 and 80,
  // because the entries do not end in index order.
  shortened.resize(79);
  const struct {
    std::string carp;
    // The text after "error: carp.txt: ", which must be the only finding for its carp. In the last
    // case the size is 67,108,864 digits (64 << 20) plus the 18 bytes of the label line with its
    // line end, 67,108,882 in all.
    std::string issue;
  } cases[] = {
      {carpText(withCarpValue(zelkCarpLines(), 8, "1,2,3,4,5,6,7")),
       "field gear_ratios (8) holds 7 values, expected 8"},
      {carpText(withCarpValue(zelkCarpLines(), 2, "nan")),
       "field mass (2) expects a finite number, got \"nan\""},
      {carpText(withCarpValue(zelkCarpLines(), 14, "1e999")),
       "field maximum_velocity_of_car (14) expects a finite number, got \"1e999\""},
      {carpText(withCarpValue(zelkCarpLines(), 10, thousands)),
       "field torque_curve (10) holds 10000 values, expected 21"},
      {carpText(withCarpValue(zelkCarpLines(), 67, "1,2,3,")),
       "field ai_acc0_acceleration_table_section (67) holds 3 values, expected 15"},
      {carpText(shortened),
       "2 fields are missing: ai_acc6_acceleration_table_section (73), "
       "ai_acc7_acceleration_table_section (74)"},
      {carpText(twice), "carp line 163: index 2 appears twice (first on line 5)"},
      {carpText(past), "carp line 163: index 81 is past the 81 fields (0 to 80) of a ZELK car"},
      {carpText({{"Serial Number(0)", "6"}, {"mass [kg]", "1"}}),
       "carp line 3: label \"mass [kg]\" has no index in parentheses"},
      {testing_support::zelkCarp() + "understeer gradient(80)\r\n",
       "carp line 163: label \"understeer gradient(80)\" has no value line"},
      {"Serial Number(0)\r\n" + std::string(64 << 20, '1'),
       "carp text of 67108882 bytes is larger than the 1048576 bytes it can be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.issue);
    TempDir dir;
    const RunResult result = validate(dir, car(c.carp));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "error: carp.txt: " + c.issue + "\ncar: 4 resources checked, valid=false\n");
    // The finding itself goes to standard output; standard error carries just this closing line.
    EXPECT_EQ(result.err, "error: car validation failed\n");
  }
}

TEST(CarpValidation, ValidateCarRefusesToWriteACarWithBadPerformanceData) {
  TempDir dir;
  const std::string before = car(testing_support::zelkCarp());
  writeText(dir.path() / "car.viv", before);
  writeText(dir.path() / "carp.txt",
            carpText(withCarpValue(zelkCarpLines(), 8, "1.0,2.0,3.0,4.0,5.0,6.0,7.0")));
  const RunResult result = runTrakker(
      {"viv", "replace", "car.viv", "carp.txt", "carp.txt", "--validate", "car"}, {}, dir.path());
  EXPECT_EQ(result.status, 1);
  // Unlike viv validate, replace reports the finding on standard error, ahead of the closing line.
  EXPECT_EQ(result.err,
            "error: carp.txt: field gear_ratios (8) holds 7 values, expected 8\n"
            "error: car validation failed\n");
  // The archive must keep its earlier bytes, since the check fails before anything may replace it.
  EXPECT_EQ(readText(dir.path() / "car.viv"), before);
}

// The previous game's form is checked against its own 80 fields.
TEST(CarpValidation, APreviousGameCarIsCheckedAsSuch) {
  TempDir dir;
  RunResult result = validate(dir, car(testing_support::previousCarp()));
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "car: 4 resources checked, valid=true\n");
  // 21 values are just what a ZELK car needs in field 10, while this form needs 41. The error
  // therefore shows that the form was recognised and its own counts applied.
  const std::string shortCurve = carpText(withCarpValue(testing_support::previousCarpLines(), 10,
                                                        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,"
                                                        "17,18,19,20,21"));
  result = validate(dir, car(shortCurve));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "error: carp.txt: field torque_curve (10) holds 21 values, expected 41\n"
            "car: 4 resources checked, valid=false\n");
}

}  // namespace
