// Performance data read, checked, changed and written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "resources/performance/carp.hpp"
#include "tests/support/carp_fixtures.hpp"

namespace {

namespace carp = resources::carp;
using testing_support::CarpLines;
using testing_support::carpText;
using testing_support::withCarpValue;
using testing_support::zelkCarpLines;

// Uses EXPECT because ASSERT returns without a value and so works only in void functions. A text
// that fails to parse is reported, and the test goes on with an empty file instead of reading a
// missing result.
carp::File parsed(const std::string& text) {
  auto file = carp::Parse(common::asBytes(text));
  EXPECT_TRUE(file) << file.error().message;
  return file ? *file : carp::File{};
}

// Keeps the line end with its line, so a changed line end shows up as a changed line: "a\r\nb"
// gives "a\r\n" and "b". A text that ends in a line feed adds no empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t stop = feed == std::string::npos ? text.size() : feed + 1;
    out.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return out;
}

TEST(CarpText, TheRealFormsComeBackByteForByte) {
  const std::string zelk = testing_support::zelkCarp();
  const carp::File car = parsed(zelk);
  EXPECT_EQ(car.game, carp::Game::zelk);
  EXPECT_EQ(car.Fields.size(), 81u);
  EXPECT_EQ(car.Bytes(), zelk);
  EXPECT_TRUE(carp::Check(car).empty());

  const std::string previous = testing_support::previousCarp();
  const carp::File old = parsed(previous);
  EXPECT_EQ(old.game, carp::Game::previous);
  EXPECT_EQ(old.Fields.size(), 80u);
  // The closing space belongs to no field, so it is kept in Tail; without it Bytes() would come
  // out one byte short.
  EXPECT_EQ(old.Tail, " ");
  EXPECT_EQ(old.Bytes(), previous);
  EXPECT_TRUE(carp::Check(old).empty());
  EXPECT_EQ(old.set().at(10)->Length, 41);
  EXPECT_EQ(old.set().TorqueStep, 256);
  EXPECT_EQ(old.set().at(80), nullptr);
}

// The order the game's files keep: 75 after 3, 76 to 79 after 7, 8, 9 and
// 11, 80 after 30; CRLF everywhere; the AI tables end in a comma.
TEST(CarpText, TheFixtureHasTheRealShape) {
  const std::string text = testing_support::zelkCarp();
  const carp::File car = parsed(text);
  std::vector<int> order;
  for (const carp::Field& field : car.Fields) order.push_back(field.Index);
  // Gives the index of the field just before the asked one, so after(75) is 3 when 75 follows 3.
  // The first field gives -1, which keeps found - 1 from stepping ahead of the list.
  const auto after = [&](int index) {
    const auto found = std::ranges::find(order, index);
    return found == order.begin() ? -1 : *(found - 1);
  };
  EXPECT_EQ(after(75), 3);
  EXPECT_EQ(after(76), 7);
  EXPECT_EQ(after(77), 8);
  EXPECT_EQ(after(78), 9);
  EXPECT_EQ(after(79), 11);
  EXPECT_EQ(after(80), 30);
  EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 81u);
  for (const std::string& line : lines(text)) EXPECT_TRUE(line.ends_with("\r\n")) << line;
  for (int index = 67; index <= 74; ++index) {
    // The comma at the end is kept as a flag and does not count as a sixteenth, empty value.
    const carp::Values values = carp::splitValues(car.at(index)->Value);
    EXPECT_TRUE(values.TrailingComma);
    EXPECT_EQ(values.Items.size(), 15u);
    EXPECT_TRUE(car.at(index)->Value.ends_with(",0.000000,"));
  }
  EXPECT_EQ(car.at(0)->Label, "Serial Number(0)");
  // This label has two pairs of parentheses; the index is in the last.
  EXPECT_EQ(car.at(43)->Label, "Low Turn Factor (the lower the figure, the better the turn)(43)");
}

// Each label of the table is the label of its field in the game's files, and
// a name is the label's words before a parenthesis or bracket where unique.
TEST(CarpFields, NamesFollowTheLabels) {
  const carp::FieldSet& set = carp::fieldSet(carp::Game::zelk);
  ASSERT_EQ(set.Fields.size(), 81u);
  const carp::File car = parsed(testing_support::zelkCarp());
  // The table holds labels without their index, so it is added here: Serial Number and 0 give
  // Serial Number(0).
  for (const carp::FieldInfo& info : set.Fields) {
    EXPECT_EQ(car.at(info.Index)->Label,
              std::string(info.Label) + "(" + std::to_string(info.Index) + ")");
  }
  const std::vector<std::pair<std::string, int>> named = {
      {"serial_number", 0},
      {"mass", 2},
      {"gear_ratios", 8},
      {"number_of_gears", 3},
      {"number_of_gears_automatic", 75},
      {"torque_curve", 10},
      {"low_turn_factor", 43},
      {"ai_acc0_acceleration_table_section", 67},
      {"understeer_gradient", 80}};
  for (const auto& [name, index] : named) {
    const auto found = set.find(name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ((*found)->Index, index);
    // A field can also be asked for by its index written as text, and both ways must lead to the
    // same table entry.
    EXPECT_EQ(*set.find(std::to_string(index)), *found);
  }
  EXPECT_EQ(set.find("gears").error().message,
            "unknown carp field \"gears\"; run trakker carp fields");
  EXPECT_FALSE(set.find("81"));
}

TEST(CarpValues, SetChangesOneValueLineInTheOldSpelling) {
  const std::string text = testing_support::zelkCarp();
  carp::File car = parsed(text);
  // Values given in short form are written with six decimals, -3.1 as -3.100000, while the integer
  // field 0 stays 47. The AI table is given without a last comma, yet its written line still ends
  // in one, as the old value did.
  ASSERT_TRUE(car.Set("gear_ratios", "-3.1,0,3.3,2.2,1.5,1.12,0.87,0"));
  ASSERT_TRUE(car.Set("mass", "1400"));
  ASSERT_TRUE(car.Set("ai_acc1_acceleration_table_section", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"));
  ASSERT_TRUE(car.Set("0", "47"));
  const std::vector<std::string> before = lines(text);
  const std::vector<std::string> after = lines(car.Bytes());
  ASSERT_EQ(before.size(), after.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(after[i]);
  }
  // Changes are collected from the top of the file down, so the serial number comes first though
  // it was set last.
  EXPECT_EQ(changed, (std::vector<std::string>{
                         "47\r\n", "1400.000000\r\n",
                         "-3.100000,0.000000,3.300000,2.200000,1.500000,1.120000,0.870000,"
                         "0.000000\r\n",
                         "1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,"
                         "8.000000,9.000000,10.000000,11.000000,12.000000,13.000000,14.000000,"
                         "15.000000,\r\n"}));
  EXPECT_EQ(*car.Get("ai_acc1_acceleration_table_section"),
            "1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000,9.000000,"
            "10.000000,11.000000,12.000000,13.000000,14.000000,15.000000");
}

TEST(CarpValues, SetRefusesWhatTheFieldCannotHold) {
  carp::File car = parsed(testing_support::zelkCarp());
  const std::string unchanged = car.Bytes();
  // Each case pairs with the message at the same place in the list below. 1e999 is too large for a
  // double and is refused as not finite, like nan, while heavy is no number at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"gear_ratios", "1,2,3"}, {"mass", "nan"},          {"mass", "1e999"},
      {"mass", "heavy"},        {"serial_number", "6.5"}, {"tire_specs_front", "245,40"},
      {"colour", "red"},
  };
  const std::vector<std::string> messages = {
      "field gear_ratios (8) takes 8 value(s), got 3",
      "mass (2): expects a finite number, got \"nan\"",
      "mass (2): expects a finite number, got \"1e999\"",
      "mass (2): expects a number, got \"heavy\"",
      "serial_number (0): expects an integer, got \"6.5\"",
      "field tire_specs_front (30) takes 3 value(s), got 2",
      "unknown carp field \"colour\"; run trakker carp fields",
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto set = car.Set(cases[i].first, cases[i].second);
    ASSERT_FALSE(set) << cases[i].first;
    EXPECT_EQ(set.error().message, messages[i]);
  }
  // A refused call must leave nothing behind, not even the first values of a list that is too
  // short.
  EXPECT_EQ(car.Bytes(), unchanged);
}

TEST(CarpText, HostileTextsAreRefusedWithTheirMessage) {
  const CarpLines real = zelkCarpLines();
  CarpLines twice = real;
  twice.push_back({"mass [kg](2)", "1.000000"});
  CarpLines past = real;
  past.push_back({"extra(81)", "1"});
  // Index 81, just past the table, gets a message about the range, but 99999 is not read as an
  // index and gets the message of a label with none.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {carpText({{"Serial Number", "6"}}),
       "carp line 1: label \"Serial Number\" has no index in parentheses"},
      {carpText(twice), "carp line 163: index 2 appears twice (first on line 5)"},
      {carpText(past), "carp line 163: index 81 is past the 81 fields (0 to 80) of a ZELK car"},
      {carpText(real) + "understeer gradient(80)\r\n",
       "carp line 163: label \"understeer gradient(80)\" has no value line"},
      {std::string(carp::kMaxTextSize + 1, ' '),
       "carp text of 1048577 bytes is larger than the 1048576 bytes it can be"},
      {carpText({{"Serial Number(99999)", "6"}}),
       "carp line 1: label \"Serial Number(99999)\" has no index in parentheses"},
  };
  for (const auto& hostile : cases) {
    const auto file = carp::Parse(common::asBytes(hostile.text));
    ASSERT_FALSE(file) << hostile.message;
    EXPECT_EQ(file.error().message, hostile.message);
  }
}

TEST(CarpCheck, NamesEachFieldTheGameCannotUse) {
  std::string thousands;
  // The last comma adds no value, so 10000 are counted. At nine characters each they take 90000
  // bytes, under the size limit, so the text still parses.
  for (int i = 0; i < 10000; ++i) thousands += "1.000000,";
  CarpLines lines = withCarpValue(zelkCarpLines(), 8, "1,2,3,4,5,6,7");
  lines = withCarpValue(lines, 2, "nan");
  lines = withCarpValue(lines, 14, "1e999");
  lines = withCarpValue(lines, 10, thousands);
  lines = withCarpValue(lines, 0, "6.0");
  lines = withCarpValue(lines, 30, "245,x,18");
  // Without field 80 the text still counts as a ZELK car, or Check would not expect 21 curve
  // values below.
  std::erase_if(lines, [](const auto& line) { return line.first.ends_with("(80)"); });
  const auto problems = carp::Check(parsed(carpText(lines)));
  std::vector<std::string> shown;
  for (const carp::Problem& problem : problems)
    shown.push_back(problem.Field + " " + problem.Message);
  // Problems come in index order, not in the order of the edits above. In a list field the bad
  // value is counted from one, so x is value 2.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "serial_number (0) expects an integer, got \"6.0\"",
                       "mass (2) expects a finite number, got \"nan\"",
                       "gear_ratios (8) holds 7 values, expected 8",
                       "torque_curve (10) holds 10000 values, expected 21",
                       "maximum_velocity_of_car (14) expects a finite number, got \"1e999\"",
                       "tire_specs_front (30) value 2: expects an integer, got \"x\"",
                       "understeer_gradient (80) is missing",
                   }));
}

TEST(CarpText, LineEndsAndTrailingBytesAreKept) {
  // The length 3 is needed because a string made from the literal alone would stop at the first
  // zero byte and be empty. The third text loses the two bytes of its last CRLF, so its last value
  // has no line end.
  const std::vector<std::string> texts = {
      carpText(zelkCarpLines(), "\n"),
      carpText(zelkCarpLines()) + std::string("\0\0\0", 3),
      carpText(zelkCarpLines()).substr(0, carpText(zelkCarpLines()).size() - 2),
      "",
  };
  for (const std::string& text : texts) {
    const carp::File file = parsed(text);
    EXPECT_EQ(file.Bytes(), text);
  }
}

}  // namespace
