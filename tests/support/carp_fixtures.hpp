/*
 * Builds the text of carp.txt in two steps: first a list of label and value pairs, then the joined
 * text. The ZELK list is the base, with most fields written out and the eight AI tables generated.
 * The previous-game list is derived from it, so a change to a shared field shows in both forms. A
 * test can alter one field in a list before it is joined. Each function returns a new value and
 * keeps no state, so changes made by one test do not reach another.
 */
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Performance data of the shapes the game's files have, written without the
// code under test: pairs of a label ending in "(index)" and a value line,
// CRLF line ends, fields in the order the game's files keep them.
namespace testing_support {

// Label (with its index) and value line, in file order.
using CarpLines = std::vector<std::pair<std::string, std::string>>;

// Gives 15 values: fourteen rising in steps of scale from zero, then a closing zero. With scale
// 0.5 the line runs 0.000000, 0.500000 and so on up to 6.500000, then 0.000000, each followed by a
// comma.
inline std::string aiTable(double scale) {
  std::string line;
  for (int i = 0; i < 14; ++i) {
    // Room enough for the scales used here: the largest value is 7.5 * 13, written as 97.500000
    // and a comma, ten characters and the NUL.
    char number[32];
    std::snprintf(number, sizeof number, "%.6f,", scale * i);
    line += number;
  }
  return line + "0.000000,";
}

// The 81 fields of a ZELK car: 75 follows 3; 76 to 79 follow 7, 8, 9 and 11;
// 80 follows 30; the AI tables end in a comma.
inline CarpLines zelkCarpLines() {
  // The index at the end of a label identifies the field for the functions below, which compare
  // label endings; the position in the list decides only where the field stands in the text. Both
  // matter when a field is added or moved.
  CarpLines lines = {
      {"Serial Number(0)", "6"},
      {"Car Classification(1)", "2"},
      {"mass [kg](2)", "1398.000000"},
      {"number of gears (reverse + neutral + forward gears)(3)", "8"},
      {"number of gears (reverse + neutral + forward gears) automatic(75)", "6"},
      {"gear shift delay(4)", "3"},
      {"shift blip in rpm (size 8)(5)", "0,0,1500,1200,1000,900,800,0"},
      {"brake blip in rpm (size 8)(6)", "0,0,1000,900,800,700,600,0"},
      {"velocity to rpm ratio (size 8)(7)",
       "-347.240448,0.000000,347.240448,212.559235,149.336914,112.007767,86.938042,0.000000"},
      {"velocity to rpm ratio (size 8) automatic(76)",
       "-320.000000,0.000000,320.000000,190.000000,130.000000,100.000000,0.000000,0.000000"},
      {"gear ratios (size 8)(8)",
       "-3.250000,0.000000,3.230000,2.110000,1.480000,1.110000,0.860000,0.000000"},
      {"gear ratios (size 8) automatic(77)",
       "-3.000000,0.000000,3.000000,1.900000,1.300000,1.000000,0.000000,0.000000"},
      {"gear efficiency (size 8)(9)",
       "1.000000,1.000000,0.950000,0.950000,0.950000,0.950000,0.950000,1.000000"},
      {"gear efficiency (size 8) automatic(78)",
       "0.900000,0.900000,0.900000,0.900000,0.900000,0.900000,0.900000,0.900000"},
      {"torque curve (size 21) in 500 rpm increments(10)",
       "180.000000,200.000000,230.000000,260.000000,290.000000,320.000000,350.000000,"
       "380.000000,400.000000,420.000000,440.000000,460.000000,470.000000,475.000000,"
       "470.000000,460.000000,440.000000,410.000000,370.000000,320.000000,260.000000"},
      {"final gear(11)", "3.420000"},
      {"final gear automatic(79)", "3.150000"},
      {"engine minimum rpm(12)", "1050"},
      {"engine redline in rpm(13)", "7500"},
      {"maximum velocity of car [m/s](14)", "89.400002"},
      {"top speed cap [m/s](15)", "0.000000"},
      {"front drive ratio(16)", "0.000000"},
      {"uses anti-lock brake system(17)", "1"},
      {"maximum brake decelleration [g](18)", "1.300000"},
      {"front bias brake ratio(19)", "0.600000"},
      {"gas increasing curve (size 8)(20)", "60,60,60,60,60,60,60,60"},
      {"gas decreasing curve (size 8)(21)", "80,80,80,80,80,80,80,80"},
      {"brake increasing curve (size 8)(22)", "50,50,50,50,50,50,50,50"},
      {"brake decreasing curve (size 8)(23)", "90,90,90,90,90,90,90,90"},
      {"wheel base [m](24)", "2.580000"},
      {"front grip bias(25)", "0.480000"},
      {"power steering(26)", "1"},
      {"minimum steering acceleration(27)", "2.000000"},
      {"steering acceleration(28)", "4.000000"},
      {"maximum steering angle(29)", "35.000000"},
      {"tire specs front (width, sidewall, rim size)(30)", "245,40,18"},
      {"understeer gradient(80)", "-0.012000"},
      {"tire specs rear (width, sidewall, rim size)(31)", "285,35,18"},
      {"maximum tire coefficient of friction(32)", "1.250000"},
      {"minimum tire coefficient of friction(33)", "0.950000"},
      {"aerodynamic downforce multiplier(34)", "0.002000"},
      {"gas off factor(35)", "0.400000"},
      {"g transfer factor(36)", "0.550000"},
      {"turning circle radius [m](37)", "5.300000"},
      {"tire wear factor(38)", "0.000000"},
      {"slide multiplier(39)", "1.000000"},
      {"spin velocity cap(40)", "3.000000"},
      {"slide velocity cap(41)", "15.000000"},
      {"slide assistance factor(42)", "1.100000"},
      {"Low Turn Factor (the lower the figure, the better the turn)(43)", "0.700000"},
      {"High Turn Factor (the lower the figure, the better the turn)(44)", "0.900000"},
      {"pitch roll factor(45)", "1.000000"},
      {"road bumpiness factor(46)", "1.000000"},
      {"spoiler function type(47)", "0"},
      {"spoiler activation speed [m/s](48)", "0.000000"},
      {"gradual turn cutoff(49)", "0.150000"},
      {"medium turn cutoff(50)", "0.350000"},
      {"sharp turn cutoff(51)", "0.600000"},
      {"medium turn speed modifier(52)", "0.900000"},
      {"sharp turn speed modifier(53)", "0.750000"},
      {"extreme turn speed modifier(54)", "0.550000"},
      {"subdivide path(55)", "1"},
      {"camera arm(56)", "1.000000"},
      {"body damage(57)", "1.000000"},
      {"engine damage(58)", "1.000000"},
      {"suspension damage(59)", "1.000000"},
      {"engine tuning(60)", "0.000000"},
      {"brake balance(61)", "0.000000"},
      {"steering speed(62)", "0.000000"},
      {"gear rat factor(63)", "0.000000"},
      {"suspension stiffness(64)", "0.000000"},
      {"aero factor(65)", "0.000000"},
      {"tire factor(66)", "0.000000"},
  };
  // Adds fields 67 to 74, each with its own scale so that no two tables are alike: table 0 is
  // field 67 with scale 0.5, table 7 is field 74 with scale 7.5.
  for (int table = 0; table < 8; ++table) {
    lines.emplace_back("AI ACC" + std::to_string(table) + " acceleration table section(" +
                           std::to_string(67 + table) + ")",
                       aiTable(0.5 + table));
  }
  return lines;
}

// The previous game's form: no field 80, a torque curve of 41 values in steps
// of 256 rpm.
inline CarpLines previousCarpLines() {
  CarpLines lines;
  // The loop keeps the temporary list alive until it ends, so its elements can be changed in place
  // and moved out.
  for (auto& line : zelkCarpLines()) {
    // Leaves 80 fields; the automatic gearbox fields 75 to 79 stay.
    if (line.first.ends_with("(80)")) continue;
    if (line.first.ends_with("(10)")) {
      std::string curve;
      // Values rise by 5 from 150.000000 to 350.000000, with commas between them and none at the
      // end, unlike the AI tables.
      for (int i = 0; i < 41; ++i)
        curve += (i ? "," : "") + std::to_string(150 + 5 * i) + ".000000";
      // The new label still ends in (10), so withCarpValue finds the curve in this list too.
      line = {"torque curve (size 41) in 256rpm increments(10)", curve};
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Each field becomes two lines, and the last value is followed by a line end as well: 81 fields
// give 162 lines. Another end, such as a lone line feed, changes every line of the text.
inline std::string carpText(const CarpLines& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const auto& [label, value] : lines) text += label + end + value + end;
  return text;
}

// A ZELK car's carp.txt.
inline std::string zelkCarp() {
  return carpText(zelkCarpLines());
}
// A previous-game car's, which ends in CRLF and one space.
inline std::string previousCarp() {
  return carpText(previousCarpLines()) + " ";
}

// lines with the value of the field whose label ends in "(index)" replaced.
inline CarpLines withCarpValue(CarpLines lines, int index, const std::string& value) {
  // The opening parenthesis is part of the match, so index 1 finds (1) but not (11) or (21). Sizes
  // inside a label, as in "gear ratios (size 8) automatic(77)", do not match because only the
  // ending counts.
  const std::string suffix = "(" + std::to_string(index) + ")";
  for (auto& line : lines) {
    // An index that no label has leaves the list as it was, without an error. The value is taken
    // as given, so a test can also put in malformed text.
    if (line.first.ends_with(suffix)) line.second = value;
  }
  return lines;
}

}  // namespace testing_support
