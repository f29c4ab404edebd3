// The fields of the performance data by game: name, index, kind, list length,
// unit and the label the game's files spell. A name is the label's words
// before its first parenthesis or bracket in snake case; the automatic
// gearbox's fields, whose labels begin as the manual one's do, end in
// _automatic.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "common/quote.hpp"
#include "common/suggestion.hpp"
#include "resources/performance/carp.hpp"

namespace resources::carp {

namespace {

// Shorthand for the kind column of the table below.
constexpr Kind I = Kind::integer;
constexpr Kind N = Kind::number;

// In index order.
const std::vector<FieldInfo>& zelkFields() {
  // Each row gives name, index, kind, length, unit and label; a length of 0 means a single value,
  // so tire_specs_front with 3 is one line of three integers. A row's position must equal its
  // index, because FieldSet::at subscripts the vector with the index and never compares the Index
  // member. previousFields also relies on positions: it drops the last row and edits row 10. The
  // names and labels are views of string literals, which live as long as the program.
  static const std::vector<FieldInfo> fields = {
      {"serial_number", 0, I, 0, "", "Serial Number"},
      {"car_classification", 1, I, 0, "", "Car Classification"},
      {"mass", 2, N, 0, "kg", "mass [kg]"},
      {"number_of_gears", 3, I, 0, "", "number of gears (reverse + neutral + forward gears)"},
      {"gear_shift_delay", 4, I, 0, "", "gear shift delay"},
      {"shift_blip_in_rpm", 5, I, 8, "rpm", "shift blip in rpm (size 8)"},
      {"brake_blip_in_rpm", 6, I, 8, "rpm", "brake blip in rpm (size 8)"},
      {"velocity_to_rpm_ratio", 7, N, 8, "", "velocity to rpm ratio (size 8)"},
      {"gear_ratios", 8, N, 8, "", "gear ratios (size 8)"},
      {"gear_efficiency", 9, N, 8, "", "gear efficiency (size 8)"},
      {"torque_curve", 10, N, 21, "Nm", "torque curve (size 21) in 500 rpm increments"},
      {"final_gear", 11, N, 0, "", "final gear"},
      {"engine_minimum_rpm", 12, I, 0, "rpm", "engine minimum rpm"},
      {"engine_redline_in_rpm", 13, I, 0, "rpm", "engine redline in rpm"},
      {"maximum_velocity_of_car", 14, N, 0, "m/s", "maximum velocity of car [m/s]"},
      {"top_speed_cap", 15, N, 0, "m/s", "top speed cap [m/s]"},
      {"front_drive_ratio", 16, N, 0, "", "front drive ratio"},
      {"uses_anti_lock_brake_system", 17, I, 0, "", "uses anti-lock brake system"},
      {"maximum_brake_decelleration", 18, N, 0, "g", "maximum brake decelleration [g]"},
      {"front_bias_brake_ratio", 19, N, 0, "", "front bias brake ratio"},
      {"gas_increasing_curve", 20, I, 8, "", "gas increasing curve (size 8)"},
      {"gas_decreasing_curve", 21, I, 8, "", "gas decreasing curve (size 8)"},
      {"brake_increasing_curve", 22, I, 8, "", "brake increasing curve (size 8)"},
      {"brake_decreasing_curve", 23, I, 8, "", "brake decreasing curve (size 8)"},
      {"wheel_base", 24, N, 0, "m", "wheel base [m]"},
      {"front_grip_bias", 25, N, 0, "", "front grip bias"},
      {"power_steering", 26, I, 0, "", "power steering"},
      {"minimum_steering_acceleration", 27, N, 0, "", "minimum steering acceleration"},
      {"steering_acceleration", 28, N, 0, "", "steering acceleration"},
      {"maximum_steering_angle", 29, N, 0, "deg", "maximum steering angle"},
      {"tire_specs_front", 30, I, 3, "", "tire specs front (width, sidewall, rim size)"},
      {"tire_specs_rear", 31, I, 3, "", "tire specs rear (width, sidewall, rim size)"},
      {"maximum_tire_coefficient_of_friction", 32, N, 0, "",
       "maximum tire coefficient of friction"},
      {"minimum_tire_coefficient_of_friction", 33, N, 0, "",
       "minimum tire coefficient of friction"},
      {"aerodynamic_downforce_multiplier", 34, N, 0, "", "aerodynamic downforce multiplier"},
      {"gas_off_factor", 35, N, 0, "", "gas off factor"},
      {"g_transfer_factor", 36, N, 0, "", "g transfer factor"},
      {"turning_circle_radius", 37, N, 0, "m", "turning circle radius [m]"},
      {"tire_wear_factor", 38, N, 0, "", "tire wear factor"},
      {"slide_multiplier", 39, N, 0, "", "slide multiplier"},
      {"spin_velocity_cap", 40, N, 0, "", "spin velocity cap"},
      {"slide_velocity_cap", 41, N, 0, "", "slide velocity cap"},
      {"slide_assistance_factor", 42, N, 0, "", "slide assistance factor"},
      {"low_turn_factor", 43, N, 0, "",
       "Low Turn Factor (the lower the figure, the better the turn)"},
      {"high_turn_factor", 44, N, 0, "",
       "High Turn Factor (the lower the figure, the better the turn)"},
      {"pitch_roll_factor", 45, N, 0, "", "pitch roll factor"},
      {"road_bumpiness_factor", 46, N, 0, "", "road bumpiness factor"},
      {"spoiler_function_type", 47, I, 0, "", "spoiler function type"},
      {"spoiler_activation_speed", 48, N, 0, "m/s", "spoiler activation speed [m/s]"},
      {"gradual_turn_cutoff", 49, N, 0, "", "gradual turn cutoff"},
      {"medium_turn_cutoff", 50, N, 0, "", "medium turn cutoff"},
      {"sharp_turn_cutoff", 51, N, 0, "", "sharp turn cutoff"},
      {"medium_turn_speed_modifier", 52, N, 0, "", "medium turn speed modifier"},
      {"sharp_turn_speed_modifier", 53, N, 0, "", "sharp turn speed modifier"},
      {"extreme_turn_speed_modifier", 54, N, 0, "", "extreme turn speed modifier"},
      {"subdivide_path", 55, I, 0, "", "subdivide path"},
      {"camera_arm", 56, N, 0, "", "camera arm"},
      {"body_damage", 57, N, 0, "", "body damage"},
      {"engine_damage", 58, N, 0, "", "engine damage"},
      {"suspension_damage", 59, N, 0, "", "suspension damage"},
      {"engine_tuning", 60, N, 0, "", "engine tuning"},
      {"brake_balance", 61, N, 0, "", "brake balance"},
      {"steering_speed", 62, N, 0, "", "steering speed"},
      {"gear_rat_factor", 63, N, 0, "", "gear rat factor"},
      {"suspension_stiffness", 64, N, 0, "", "suspension stiffness"},
      {"aero_factor", 65, N, 0, "", "aero factor"},
      {"tire_factor", 66, N, 0, "", "tire factor"},
      {"ai_acc0_acceleration_table_section", 67, N, 15, "", "AI ACC0 acceleration table section"},
      {"ai_acc1_acceleration_table_section", 68, N, 15, "", "AI ACC1 acceleration table section"},
      {"ai_acc2_acceleration_table_section", 69, N, 15, "", "AI ACC2 acceleration table section"},
      {"ai_acc3_acceleration_table_section", 70, N, 15, "", "AI ACC3 acceleration table section"},
      {"ai_acc4_acceleration_table_section", 71, N, 15, "", "AI ACC4 acceleration table section"},
      {"ai_acc5_acceleration_table_section", 72, N, 15, "", "AI ACC5 acceleration table section"},
      {"ai_acc6_acceleration_table_section", 73, N, 15, "", "AI ACC6 acceleration table section"},
      {"ai_acc7_acceleration_table_section", 74, N, 15, "", "AI ACC7 acceleration table section"},
      {"number_of_gears_automatic", 75, I, 0, "",
       "number of gears (reverse + neutral + forward gears) automatic"},
      {"velocity_to_rpm_ratio_automatic", 76, N, 8, "", "velocity to rpm ratio (size 8) automatic"},
      {"gear_ratios_automatic", 77, N, 8, "", "gear ratios (size 8) automatic"},
      {"gear_efficiency_automatic", 78, N, 8, "", "gear efficiency (size 8) automatic"},
      {"final_gear_automatic", 79, N, 0, "", "final gear automatic"},
      {"understeer_gradient", 80, N, 0, "", "understeer gradient"},
  };
  return fields;
}

// The previous game's cars: the same fields but the last, and a torque curve
// of 41 values in steps of 256 rpm.
std::vector<FieldInfo> previousFields() {
  // A copy, so the edits below leave ZELK's table as it is.
  std::vector<FieldInfo> fields = zelkFields();
  // Drops understeer_gradient, which must therefore stay ZELK's last row. Indexes then run from 0
  // to 79, and at(80) finds nothing in this set.
  fields.pop_back();
  // Position 10 is the torque curve. Its 41 values in 256 rpm steps reach 40 * 256 = 10240 rpm,
  // past the 20 * 500 = 10000 rpm where ZELK's curve ends. The conversion in carp_convert.cpp
  // needs that margin and asserts it with literal numbers, so a changed length or step must be
  // carried over there by hand.
  fields[10].Length = 41;
  // Only the label differs in wording; the name stays torque_curve, so a lookup by name works for
  // both games.
  fields[10].Label = "torque curve (size 41) in 256rpm increments";
  return fields;
}

}  // namespace

// Both sets are built on the first call and last until the program ends, so the references
// returned here, and the FieldInfo pointers that at, named and find take from them, stay valid
// throughout.
const FieldSet& fieldSet(Game game) {
  static const FieldSet zelk{Game::zelk, "ZELK", zelkFields(), 500};
  static const FieldSet previous{Game::previous, "previous game", previousFields(), 256};
  // Whatever is not zelk gets the previous game's set, so a third Game value would need its own
  // branch here.
  return game == Game::zelk ? zelk : previous;
}

// writeFieldTable puts these words into its JSON, so changing them changes that output.
std::string_view kindName(Kind kind) {
  return kind == Kind::integer ? "integer" : "number";
}

// Takes the index as a position in Fields, which holds only while the rows stand in index order
// without gaps. With 81 rows for ZELK and 80 for the previous game, at(80) is understeer_gradient
// in the first and null in the second.
const FieldInfo* FieldSet::at(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= Fields.size()) return nullptr;
  return &Fields[static_cast<std::size_t>(index)];
}

// Compares the whole name byte for byte, so "Mass" does not find mass. Scans the rows in order.
const FieldInfo* FieldSet::named(std::string_view name) const {
  const auto found =
      std::ranges::find_if(Fields, [name](const FieldInfo& field) { return field.Name == name; });
  // Points into Fields, so the pointer is good only as long as this set lives and its vector is
  // not altered.
  return found == Fields.end() ? nullptr : &*found;
}

// Tries the text as an index first and as a name only when it is not wholly a decimal int. "8"
// gives gear_ratios, while "8x" stops after the 8, is looked up as a name and fails.
common::Result<const FieldInfo*> FieldSet::find(std::string_view nameOrIndex) const {
  int index = 0;
  const char* end = nameOrIndex.data() + nameOrIndex.size();
  const auto [stop, error] = std::from_chars(nameOrIndex.data(), end, index);
  // The stop == end test is what refuses digits followed by other text. A number that reads but
  // lies outside the set, such as "99" or "-1", ends as null from at and is not tried as a name.
  // One too large for an int sets error and goes to named, which has no such name either.
  const FieldInfo* field =
      !nameOrIndex.empty() && error == std::errc() && stop == end ? at(index) : named(nameOrIndex);
  if (field == nullptr) {
    std::vector<std::string_view> names;
    // The names are gathered only once the lookup has failed, as candidates for the suggestion in
    // the message.
    for (const FieldInfo& known : Fields) names.push_back(known.Name);
    return common::failf("unknown carp field {}; run trakker carp fields{}",
                         common::quote(nameOrIndex), common::didYouMean(nameOrIndex, names));
  }
  // Never null on success, so callers need to test the Result alone.
  return field;
}

}  // namespace resources::carp
