/*
 * Checks that performance text of the previous game is turned into ZELK's form, with a report of
 * what was converted, defaulted and dropped. The tests take fixture lines, change or remove some,
 * join them into text and pass it to the converter. A helper rewrites the same lines separately,
 * so that whole texts can be compared byte for byte. Two curves with known answers, one bent and
 * one straight, test the interpolation, and the last test covers text that must be refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/performance/carp.hpp"
#include "resources/performance/carp_convert.hpp"
#include "tests/support/carp_fixtures.hpp"

namespace {

namespace carp = resources::carp;
using testing::HasSubstr;
using testing_support::CarpLines;
using testing_support::carpText;
using testing_support::previousCarp;
using testing_support::previousCarpLines;
using testing_support::withCarpValue;

// An old curve of i * i at 256 * i rpm, i = 0 to 40, so that no two steps
// rise alike.
std::string squareCurve() {
  std::string curve;
  // to_string of an int gives no decimals, so six zeros are added to match the file's spelling: i
  // = 3 gives 9.000000.
  for (int i = 0; i <= 40; ++i) curve += (i ? "," : "") + std::to_string(i * i) + ".000000";
  return curve;
}

// That curve at 500 * j rpm, worked out by hand: with i = 500 j / 256 rounded
// down and r the rest, i * i + (2 i + 1) * r / 256.
const std::vector<std::string> kSquareAtZelkPoints = {
    "0.000000",    "3.859375",    "15.343750",  "34.453125",  "61.187500",  "95.546875",
    "137.531250",  "187.140625",  "244.375000", "309.234375", "381.718750", "461.828125",
    "549.562500",  "644.921875",  "747.906250", "858.515625", "976.750000", "1102.609375",
    "1236.093750", "1377.203125", "1525.937500"};

std::string joined(const std::vector<std::string>& items) {
  std::string line;
  for (const std::string& item : items) line += (line.empty() ? "" : ",") + item;
  return line;
}

// The ZELK text the old lines convert to: the new curve under ZELK's label,
// understeer gradient behind tire specs front, every other line as it was.
CarpLines zelkLinesOf(const CarpLines& old, const std::string& curve) {
  CarpLines lines;
  for (const auto& line : old) {
    if (line.first.ends_with("(10)")) {
      lines.emplace_back("torque curve (size 21) in 500 rpm increments(10)", curve);
      continue;
    }
    lines.push_back(line);
    // Without a field 30 nothing adds field 80 here, so the test that removes that field checks
    // the end of the text instead.
    if (line.first.ends_with("(30)")) lines.emplace_back("understeer gradient(80)", "1.000000");
  }
  return lines;
}

common::Result<common::ConvertedFile> convert(const std::string& text) {
  return carp::convertPrevious(common::asBytes(text));
}

std::string textOf(const common::ConvertedFile& converted) {
  return std::string(converted.bytes.begin(), converted.bytes.end());
}

TEST(CarpPreviousConvertTest, ThePreviousGamesFileHasTheKnownShape) {
  const CarpLines lines = previousCarpLines();
  EXPECT_EQ(lines.size(), 80u);
  const auto file = carp::Parse(common::asBytes(previousCarp()));
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->game, carp::Game::previous);
  EXPECT_EQ(file->at(80), nullptr);
  EXPECT_EQ(carp::splitValues(file->at(10)->Value).Items.size(), 41u);
  // Forty old steps end at 10240 rpm and twenty new ones at 10000, so each new point lies inside
  // the old curve and needs no value beyond its end.
  EXPECT_EQ(carp::fieldSet(carp::Game::previous).TorqueStep * 40, 10240);
  EXPECT_EQ(carp::fieldSet(carp::Game::zelk).TorqueStep * 20, 10000);
}

TEST(CarpPreviousConvertTest, TheCurveIsResampledAndEveryOtherLineKept) {
  const CarpLines old = withCarpValue(previousCarpLines(), 10, squareCurve());
  // The added space belongs to no field and must still end the converted text.
  const auto converted = convert(carpText(old) + " ");
  ASSERT_TRUE(converted) << converted.error().message;
  EXPECT_EQ(textOf(*converted), carpText(zelkLinesOf(old, joined(kSquareAtZelkPoints))) + " ");

  const auto file = carp::Parse(converted->bytes);
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->game, carp::Game::zelk);
  EXPECT_TRUE(carp::Check(*file).empty());
  EXPECT_EQ(file->Get("understeer_gradient").value_or("?"), "1.000000");

  const common::ConversionReport& report = converted->report;
  // The old file has 80 fields, which leaves 79 beside the curve.
  EXPECT_THAT(report.converted,
              testing::ElementsAre("torque_curve (10): 41 values in 256 rpm steps resampled by "
                                   "linear interpolation to 21 values at 0, 500, ..., 10000 rpm",
                                   "79 other fields kept as written"));
  EXPECT_THAT(report.defaults,
              testing::ElementsAre("understeer_gradient (80) 1.000000, as ZELK's own cars carry"));
  // The last old point is 40 * 40 = 1600 at 40 * 256 = 10240 rpm, past the new end of 10000.
  EXPECT_THAT(report.dropped, testing::ElementsAre(HasSubstr("1600 at 10240 rpm")));
}

TEST(CarpPreviousConvertTest, TheRealShapedCurveAndOtherLineEnds) {
  // The fixture's curve, 150 + 5 i, is a line: 150 + 5 * rpm / 256 at every point.
  std::vector<std::string> expected;
  for (int point = 0; point <= 20; ++point) {
    char number[32];
    // 5.0 keeps the sum in floating point; whole numbers would lose the fraction in the division
    // by 256. Each result is a multiple of 1/64, which six decimals hold exactly, so rounding
    // cannot make the texts differ.
    std::snprintf(number, sizeof number, "%.6f", 150 + 5.0 * 500 * point / 256);
    expected.emplace_back(number);
  }
  EXPECT_EQ(expected[1], "159.765625");
  const CarpLines old = previousCarpLines();
  for (const std::string end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end == "\n" ? "LF" : "CRLF");
    const auto converted = convert(carpText(old, end));
    ASSERT_TRUE(converted) << converted.error().message;
    EXPECT_EQ(textOf(*converted), carpText(zelkLinesOf(old, joined(expected)), end));
  }
}

TEST(CarpPreviousConvertTest, WithoutTireSpecsFrontUndersteerComesLast) {
  CarpLines old = previousCarpLines();
  std::erase_if(old, [](const auto& line) { return line.first.ends_with("(30)"); });
  std::string text = carpText(old, "\n");
  text.pop_back();  // no line end after the last value
  const auto converted = convert(text);
  ASSERT_TRUE(converted) << converted.error().message;
  // The old last value must first get a line end of the text's own kind, or the new label would
  // run on from it; none follows the new value.
  EXPECT_THAT(textOf(*converted), testing::EndsWith("\nundersteer gradient(80)\n1.000000"));
}

TEST(CarpPreviousConvertTest, HostileTextFailsWithAMessage) {
  std::string fortyValues;
  for (int i = 0; i < 40; ++i) fortyValues += (i ? "," : "") + std::to_string(i);
  std::string badNumber = squareCurve();
  // The first match is the third value, 2 * 2; 64.000000 also contains this text but comes later.
  // The message therefore names value 3, counted from one.
  badNumber.replace(badNumber.find("4.000000"), 8, "four");
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a curve of 40 values under the old label",
       carpText(withCarpValue(previousCarpLines(), 10, fortyValues)),
       "carp line 30: the previous game's torque curve holds 40 values, expected 41"},
      {"a word in the curve", carpText(withCarpValue(previousCarpLines(), 10, badNumber)),
       "carp line 30: torque curve value 3: expects a number, got \"four\""},
      {"ZELK's own text", carpText(testing_support::zelkCarpLines()),
       "carp text is not the previous game's"},
      {"old curve beside understeer gradient",
       carpText(previousCarpLines()) + "understeer gradient(80)\r\n1.0\r\n",
       "carp text is not the previous game's"},
      {"a label without an index", "Serial Number\r\n6\r\n", "has no index in parentheses"},
      {"nothing", "", "carp text is not the previous game's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto converted = convert(c.text);
    ASSERT_FALSE(converted);
    EXPECT_THAT(converted.error().message, HasSubstr(c.message));
  }
}

}  // namespace
