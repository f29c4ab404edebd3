#include "cmd/trakker/frame.hpp"

#include <fmt/format.h>

#include "appinfo/appinfo.hpp"
#include "common/file_io.hpp"

namespace trakker {

namespace {

constexpr std::string_view kNotice =
    "Made by the trakker developers for ZELK modders; not affiliated with the game's makers.";

constexpr std::string_view kUsageBody = R"HELP(
Usage:
  trakker serials [-json] [-lang EXT] [-sort COLUMN] [-check] [-check-off] [-color MODE] [DIR]
      List every car found in DIR. Each immediate subfolder (car00, car01,
      ...) is expected to contain a car.viv archive. The list shows the
      folder, four character car ID, serial number, maker, car name, class,
      police and bonus flags, upgradability and the base price.
      Without DIR the cars are collected from ./DATA/CARS and
      ./SAVEDATA/CARS relative to the working directory.
      -sort selects the first sort column (default serial); class is always
      used as the second key and name as the third unless selected.
      Duplicate checking is enabled by default: a DUPLICATES column reports
      cars sharing a serial number, a car ID or a name plus class pair; the
      conflicting CAR_ID, SERIAL and NAME cells are highlighted with a red
      background and the conflicts are also reported on stderr. -check-off
      (or -check=false) disables it.
      -color accepts auto (default: only on a terminal), always or never. On
      Windows the console is switched into virtual terminal mode, so the
      colors also work in PowerShell and cmd.exe.

  trakker fedata create OUTPUT [FIELD VALUE ...]
      Create an ZELK fedata file without a donor; unspecified fields start empty/zero.

  trakker fedata show [-json] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA
      Print every editable text and numeric field of a fedata file, either
      read directly or from inside a VIV archive. -lang all reads every known
      localization (eng, bri, fre, ger, ita, spa, swe) present in the
      archive; without it the first available localization is used.

  trakker fedata set [-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA FIELD VALUE [FIELD VALUE ...]
      Change one or more fedata fields. The input may be a car.viv archive
      (the fedata entry is updated and the archive repacked) or a standalone
      fedata file. -lang all applies the same changes to every known
      localization present in the archive. Without -o the input file is
      overwritten.

  trakker fedata export [-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA
      Write the editable fields as flat JSON, to OUTPUT or stdout. One object
      is written for a single fedata entry; -lang all writes an array of
      objects, each carrying its "entry" name.

  trakker fedata import [-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA [JSON]
      Apply fields from JSON produced by fedata export. The JSON is read from
      the given file, or from stdin when omitted or "-". Values may be
      strings, numbers or booleans; unknown fields are rejected. With
      -lang all a single object updates every localization, while an array
      updates only the entries named in it (no -lang needed for an array).
      Without -o the input is overwritten.

  trakker fedata fields
      List every field accepted by show and set.

  trakker viv ls [-json] INPUT.VIV
  trakker viv read INPUT.VIV ENTRY [-o FILE]
  trakker viv extract INPUT.VIV [ENTRY ...] [-o DIR] [--sub] [--validate car]
  trakker viv pack DIR [-o OUTPUT.VIV] [--sub] [--validate car]
  trakker viv validate INPUT.VIV [--validate car] [--max-texture-size N] [-json]
  trakker viv replace INPUT.VIV ENTRY FILE [-o OUTPUT.VIV]
  trakker viv add INPUT.VIV ENTRY FILE [-o OUTPUT.VIV]
  trakker viv rm INPUT.VIV ENTRY [-o OUTPUT.VIV]
      Generic VIV archive utilities. replace, add and rm overwrite the input
      unless -o is given.
      pack recursively collects files from DIR (default output: DIR.viv).
      Full extract saves .trakker.json with names, order and archive layout;
      pack uses it to reproduce an unchanged archive byte for byte.
      --sub extracts FCE, FSH, ART, BNK, CTB and LTB into resource directories
      (e.g. CAR/car.fce/model.obj), and rebuilds them during pack.
      --validate car is available on all VIV utilities; it checks the game
      resource formats and required model/texture names before writing.
      CAR TGA textures must be uncompressed 32-bit true-color images.
      Texture dimensions are unrestricted by default. Add
      --max-texture-size 256 with --validate car to check stock limits.
      viv validate defaults to the car profile and writes a detailed report.

  trakker fce|fsh|art|bnk|ctb|ltb extract INPUT [-o DIR] [--max-texture-size N]
  trakker fce|fsh|art|bnk|ctb|ltb pack DIR [-o FILE] [--max-texture-size N]
  trakker fce create INPUT.OBJ [-o OUTPUT.FCE] [--damaged DAMAGED.OBJ]
      Standalone resource projects; default extract output is INPUT.d.
      FCE4 geometry is multipart OBJ (model.obj and damaged.obj). Retain
      object/material names and original.fce; triangulate on Blender export.
      The manifest's fce section edits part membership, names, pivots, dummies
      colors and half_size (null recalculates it). New parts use source_part: null.
      fce create needs no donor: OBJ objects HB/HLFW/etc. become :HB/:HLFW/etc.
      Part pivots start at bounding-box centers; ordinary materials use page
      0 / flags 1. Without --damaged, both geometry states are identical.
      FSH textures are TGA, ART textures are PNG, PCM BNK audio is WAV,
      CTB/LTB curves are JSON.
      Keep .zelkresource.json and template/opaque files for lossless rebuilding.
      BNK PCM format and engine curve counts/lengths stay fixed; FSH and ART
      images plus PCM payloads may resize. EA ADPCM remains encoded binary.

  trakker version
  trakker help

Fields use snake_case names: car_id, serial, car_name, class, police, bonus,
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

common::Status usage(std::FILE* output) {
  return common::writeAll(output, common::asBytes(fmt::format(
                                      "trakker reads and edits ZELK car.viv archives.\n\n{}\n{}",
                                      kNotice, kUsageBody)));
}

common::Status PrintVersion(std::FILE* output, std::string_view program) {
  return common::writeAll(
      output, common::asBytes(fmt::format("{} {}\n{}\n", program, appinfo::Version, kNotice)));
}

}  // namespace trakker
