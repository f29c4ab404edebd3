/*
 * Builds the help and version texts and writes them to a stream the caller chooses. usageText
 * joins the notice, the command list from helpCommands and the fixed notes on fields. usage and
 * PrintVersion hand back the status of common::writeAll, so a failed write reaches their caller.
 */
#include "cmd/trakker/frame.hpp"

#include <fmt/format.h>

#include "appinfo/appinfo.hpp"
#include "cmd/trakker/command_table.hpp"
#include "common/file_io.hpp"

namespace trakker {

namespace {

// Shown by both the help text and the version output, so an edit here changes both.
constexpr std::string_view kNotice =
    "Made by the trakker developers for ZELK modders; not affiliated with the game's makers.";

// What the help text says after the commands.
constexpr std::string_view kUsageNotes =
    R"HELP(Fields use snake_case names: car_id, serial, car_name, class, police, bonus,
upgradable, dlc, roof, engine_location, price, upgrade_1_price,
upgrade_2_price, upgrade_3_price, rating_acceleration, rating_top_speed,
rating_handling, rating_braking, rating_overall (each rating also accepts a
_1, _2 or _3 upgrade suffix), plus the localized strings: manufacturer,
model, price_text, status, weight, weight_distribution, length, width,
height, engine, displacement, hp, torque, max_engine_speed, brakes, tires,
dynamic_stability, top_speed, accel_0_to_60, accel_0_to_100, transmission,
gearbox, history_1..history_8 and color_1..color_10.

Boolean fields accept yes/no; class accepts AAA, AA, A, B or 0..3; roof
accepts solid, convertible, no_roof or 0..2; engine_location accepts front,
mid, rear or 0..2; police accepts yes, no, no_mercedes, no_ferrari or a raw
0x-prefixed flag; numbers accept decimal or 0x-prefixed values.

The police field is the high nibble of the fedata flag byte. Only 0x10 marks
a police car; no_mercedes (0x20) and no_ferrari (0xA0) are non-police cars
whose flag carries a manufacturer specific value used by the game.

Examples:
  trakker serials "C:\Games\ZELK\DATA\CARS"
  trakker serials -sort class -check
  trakker serials -json -lang ger "C:\Games\ZELK\DATA\CARS" > carviv.json
  trakker fedata set "C:\Games\ZELK\DATA\CARS\car07\car.viv" serial 12
  trakker fedata set "C:\Games\ZELK\DATA\CARS\car07\car.viv" -o patched.viv car_name "Ferrari F50 GT" price 500000
)HELP";

}  // namespace

// Nothing stands between the command list and the notes, so a line break there has to come from
// the end of helpCommands. The notes close on a line of their own and so bring the final line
// feed.
std::string usageText() {
  return fmt::format("trakker reads and edits ZELK car.viv archives.\n\n{}\n\nUsage:\n{}{}",
                     kNotice, helpCommands(), kUsageNotes);
}

// The temporary string lives until the full return expression is done, so the bytes stay valid
// throughout the write.
common::Status usage(std::FILE* output) {
  return common::writeAll(output, common::asBytes(usageText()));
}

// Two lines: the program name and the version text separated by a space, then the notice.
common::Status PrintVersion(std::FILE* output, std::string_view program) {
  return common::writeAll(output, common::asBytes(fmt::format("{} {}\n{}\n", program,
                                                              appinfo::VersionText(), kNotice)));
}

}  // namespace trakker
