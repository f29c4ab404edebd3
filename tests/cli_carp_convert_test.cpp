// carp convert through the binary: the previous game's carp.txt becomes ZELK's,
// which carp show reads as such.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing::HasSubstr;
using namespace testing_support;

// An old curve that falls by 1, 2, 3, ... Nm per step from 1000 Nm: the value
// at 256 i rpm is 1000 - i (i + 1) / 2.
std::string fallingCurve() {
  // The label-free text this gives is one value line: 41 numbers with commas between them and none
  // at either end.
  std::string curve;
  // The loop runs to 40 inclusive because the old curve needs 41 points. The last one is 1000 - 40
  // * 41 / 2 = 180 at 40 * 256 = 10240 rpm, the figure the conversion message quotes. The division
  // by 2 is exact, since one of i and i + 1 is even.
  for (int i = 0; i <= 40; ++i) {
    curve += (i ? "," : "") + std::to_string(1000 - i * (i + 1) / 2) + ".000000";
  }
  return curve;
}

// Converts one file without -o and checks the result three ways: the full report on standard
// output, then carp show and carp export reading the new file. A fixed curve replaces field 10 so
// that the resampled values can be worked out by hand.
TEST(CliCarpConvert, TheCurveComesAtZelksPointsAndTheFileReadsAsZelks) {
  TempDir dir;
  writeText(dir / "carp.txt", carpText(withCarpValue(previousCarpLines(), 10, fallingCurve())));
  const auto result = runTrakker({"carp", "convert", dir / "carp.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The counts must add up: one converted curve and 79 kept fields make the 80 of the old file,
  // and the added field 80 makes the 81 that carp show reports below.
  EXPECT_EQ(result.out,
            "converted: torque_curve (10): 41 values in 256 rpm steps resampled by linear "
            "interpolation to 21 values at 0, 500, ..., 10000 rpm\n"
            "converted: 79 other fields kept as written\n"
            "default: understeer_gradient (80) 1.000000, as ZELK's own cars carry\n"
            "not carried: torque past 10000 rpm: the old curve's last point, 180 at 10240 rpm, "
            "counts only in the interpolation at 10000 rpm\n"
            "wrote " +
                (dir / "carp.zelk.txt") + " (ZELK) from " + (dir / "carp.txt") + "\n");

  const auto shown = runTrakker({"carp", "show", dir / "carp.zelk.txt"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, testing::StartsWith("game: ZELK (81 fields)\n"));
  EXPECT_THAT(shown.out, HasSubstr("understeer_gradient (80):"));
  // By hand, with i = 500 j / 256 rounded down and r the rest of the rpm:
  // f(i) + (f(i + 1) - f(i)) * r / 256, where f(i + 1) - f(i) = -(i + 1).
  // 0: 1000; 500: 999 - 2 * 244 / 256; 1000: 994 - 4 * 232 / 256; ...;
  // 10000: 220 - 40 * 16 / 256.
  const std::string expected =
      "1000.000000,997.093750,990.375000,979.843750,965.500000,947.343750,925.375000,"
      "899.593750,870.000000,836.593750,799.375000,758.343750,713.500000,664.843750,"
      "612.375000,556.093750,496.000000,432.093750,364.375000,292.843750,217.500000";
  // The export reads the curve back from the written file, so this checks the stored numbers and
  // not only the report.
  const auto curve = runTrakker({"carp", "export", dir / "carp.zelk.txt"});
  ASSERT_EQ(curve.status, 0) << curve.err;
  EXPECT_THAT(curve.out, HasSubstr(expected));
  // The output goes to carp.zelk.txt beside the input, and the input must keep its bytes.
  EXPECT_EQ(readText(dir / "carp.txt"),
            carpText(withCarpValue(previousCarpLines(), 10, fallingCurve())));
}

// Each input is refused for a different reason: a text already in ZELK's form, an old text whose
// curve has the wrong length, and an archive in place of a loose file.
TEST(CliCarpConvert, RefusedInputsWriteNothing) {
  TempDir dir;
  writeText(dir / "zelk.txt", zelkCarp());
  writeText(dir / "short.txt", carpText(withCarpValue(previousCarpLines(), 10, "1,2,3")));
  // The archive holds a text of the previous game, so this refusal is about the container and not
  // about the text inside it.
  writeCarArchive(dir.path() / "car", {{"carp.txt", previousCarp()}});
  // The error is kept without its "error: " prefix and final newline, which the comparison in the
  // loop adds.
  struct Case {
    std::string input;
    std::string error;
  };
  const std::vector<Case> cases = {
      {dir / "zelk.txt",
       dir / "zelk.txt" +
           ": carp text is not the previous game's: its torque curve is not of 41 values or it "
           "holds understeer gradient (80)"},
      {dir / "short.txt",
       dir / "short.txt" +
           ": carp line 30: the previous game's torque curve holds 3 values, expected 41"},
      {dir / "car/car.viv",
       dir / "car/car.viv" +
           " is a VIV archive; carp convert takes one loose file (trakker viv convert converts "
           "a whole car)"},
  };
  // The listing is taken after all inputs exist and compared once after the loop, so an output
  // left by any of the cases shows up as an extra name.
  const std::vector<std::string> before = filesIn(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto result = runTrakker({"carp", "convert", c.input});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
  }
  EXPECT_EQ(filesIn(dir.path()), before);
}

}  // namespace
