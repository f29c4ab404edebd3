// The program's frame as users meet it: help and version, the dispatch of the
// first word, the "error: " line and exit status, and how every output file is
// written (atomically, with sensible permission bits, leaving no temporary file).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "appinfo/appinfo.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::makeArchive;
using testing_support::nativePath;
using testing_support::readText;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::writeText;
using Words = std::vector<std::string>;

// The help text after its four introductory lines.
constexpr std::string_view kHelpBody = R"HELP(Usage:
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

// The maker's notice: the second line of the version output.
std::string notice() {
  const RunResult result = runTrakker({"version"});
  const auto first = result.out.find('\n');
  return result.out.substr(first + 1, result.out.size() - first - 2);
}

std::string helpText() {
  return "trakker reads and edits ZELK car.viv archives.\n\n" + notice() + "\n\n" +
         std::string(kHelpBody);
}

// The names in a folder, sorted; folders end with "/".
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Windows keeps no permission bits, only a read-only attribute; the Windows
// tests check that one.
#ifndef _WIN32
unsigned permissionBits(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}
#endif

TEST(Help, PrintsTheHelpTextHoweverItIsAsked) {
  const std::string help = helpText();
  const std::vector<Words> cases = {
      {},
      {"help"},
      {"help", "viv", "ls"},
      {"-h"},
      {"--help"},
      {"--help", "version"},
      // A later -h or --help wins over any command, known or not, and also
      // when it was meant as a value.
      {"viv", "ls", "car.viv", "-h"},
      {"fedata", "set", "car.viv", "car_name", "--help"},
      {"Viv", "-h"},
      {"viv", "read", "missing.viv", "x", "-o", "-h"},
      {"viv", "read", "missing.viv", "--", "-h"},
  };
  for (const Words& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = runTrakker(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, help);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Help, OtherWordsThatLookLikeHelpAreNotHelp) {
  for (const Words& args : std::vector<Words>{{"viv", "ls", "-help"}, {"viv", "ls", "---h"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = runTrakker(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, testing::EndsWith("\n"));
    EXPECT_THAT(result.err, testing::HasSubstr("error: "));
  }
}

TEST(Version, PrintsProgramVersionAndNotice) {
  const std::string expected = "trakker " + std::string(appinfo::Version) + "\n" + notice() + "\n";
  EXPECT_FALSE(notice().empty());
  const std::vector<Words> cases = {
      {"version"}, {"--version"}, {"-v"}, {"version", "--help"}, {"-v", "extra", "-h"},
  };
  for (const Words& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = runTrakker(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Dispatch, UnknownCommandWordsFailWithOneErrorLine) {
  struct Case {
    Words args;
    std::string quoted;
  };
  std::vector<Case> cases = {
      {{"Viv"}, R"("Viv")"},
      {{"VIV", "ls", "car.viv"}, R"("VIV")"},
      {{"Help"}, R"("Help")"},
      {{"versions"}, R"("versions")"},
      {{"--json"}, R"("--json")"},
      {{""}, R"("")"},
      {{"x\x1b[31m"}, R"("x\x1b[31m")"},
  };
#ifndef _WIN32  // the Windows command line is UTF-16 text and cannot carry Latin-1 bytes
  cases.push_back({{"\xe9"}, R"("\xe9")"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult result = runTrakker(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: unknown command " + c.quoted + "; run trakker help\n");
  }
}

TEST(Dispatch, ResourceWordsReachTheirCommands) {
  for (const std::string word : {"fce", "fsh", "art", "bnk", "ctb", "ltb"}) {
    SCOPED_TRACE(word);
    const RunResult result = runTrakker({word});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, testing::StartsWith("error: "));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_THAT(result.err, testing::Not(testing::HasSubstr("unknown command")));
  }
}

class AtomicWrite : public testing::Test {
 protected:
  void SetUp() override {
    writeText(dir / "a.viv", archive);
    writeText(dir / "new.fce", "fresh");
  }
  RunResult run(const Words& args) { return runTrakker(args, {}, dir.path()); }

  TempDir dir;
  const std::string archive = makeArchive({{"car.fce", "model data"}, {"carp.txt", "params"}});
};

#ifndef _WIN32  // permission bits, the umask and symbolic links
TEST_F(AtomicWrite, NewFilesGet0644WhateverTheUmask) {
  const mode_t saved = ::umask(077);
  const RunResult read = run({"viv", "read", "a.viv", "car.fce", "-o", "out.fce"});
  const RunResult removed = run({"viv", "rm", "a.viv", "carp.txt", "-o", dir / "out.viv"});
  ::umask(saved);

  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(readText(dir / "out.fce"), "model data");
  EXPECT_EQ(permissionBits(dir / "out.fce"), 0644u);
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(readText(dir / "out.viv"), makeArchive({{"car.fce", "model data"}}));
  EXPECT_EQ(permissionBits(dir / "out.viv"), 0644u);
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"a.viv", "new.fce", "out.fce", "out.viv"}));
}

TEST_F(AtomicWrite, ReplacedFilesKeepTheirPermissionBits) {
  for (const unsigned mode : {0444u, 0400u, 0600u, 0640u, 0755u}) {
    SCOPED_TRACE(mode);
    writeText(dir / "a.viv", archive);
    writeText(dir / "out.fce", "old content");
    fs::permissions(dir / "out.fce", static_cast<fs::perms>(mode));
    fs::permissions(dir / "a.viv", static_cast<fs::perms>(mode));

    // An -o target and an input overwritten in place.
    const RunResult read = run({"viv", "read", "a.viv", "car.fce", "-o", "out.fce"});
    EXPECT_EQ(read.status, 0) << read.err;
    const RunResult replaced = run({"viv", "replace", "a.viv", "carp.txt", "new.fce"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;

    EXPECT_EQ(readText(dir / "out.fce"), "model data");
    EXPECT_EQ(permissionBits(dir / "out.fce"), mode);
    EXPECT_EQ(readText(dir / "a.viv"),
              makeArchive({{"car.fce", "model data"}, {"carp.txt", "fresh"}}));
    EXPECT_EQ(permissionBits(dir / "a.viv"), mode);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.viv", "new.fce", "out.fce"}));
    fs::remove(dir / "out.fce");
    fs::permissions(dir / "a.viv", fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(AtomicWrite, ALinkedTargetLendsThePermissionBitsOfTheFileItNames) {
  writeText(dir / "real.fce", "old");
  fs::permissions(dir / "real.fce", static_cast<fs::perms>(0600));
  fs::create_symlink("real.fce", dir / "link.fce");
  const RunResult result = run({"viv", "read", "a.viv", "car.fce", "-o", "link.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "link.fce"), "model data");
  EXPECT_EQ(permissionBits(dir / "link.fce"), 0600u);
}
#endif

TEST_F(AtomicWrite, AMissingFolderFailsAndCreatesNothing) {
  const std::vector<Words> cases = {
      {"viv", "read", "a.viv", "car.fce", "-o", "missing/out.fce"},
      {"viv", "rm", "a.viv", "car.fce", "-o", dir / "missing/deeper/out.viv"},
      {"viv", "add", "a.viv", "x.fce", "new.fce", "-o", "missing/"},
  };
  for (const Words& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, testing::StartsWith("error: "));
    EXPECT_THAT(result.err, testing::AnyOf(testing::HasSubstr("missing/"),
                                           testing::HasSubstr(nativePath("missing/"))));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(readText(dir / "a.viv"), archive);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.viv", "new.fce"}));
  }
}

TEST_F(AtomicWrite, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
  // The target is a folder: the temporary file is written, the rename fails.
  fs::create_directory(dir / "out.fce");
  writeText(dir / "out.fce/keep", "kept");
  for (const Words& args : std::vector<Words>{{"viv", "read", "a.viv", "car.fce", "-o", "out.fce"},
                                              {"viv", "rm", "a.viv", "car.fce", "-o", "out.fce"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, testing::StartsWith("error: "));
    EXPECT_THAT(result.err, testing::HasSubstr("out.fce"));
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.viv", "new.fce", "out.fce/"}));
    EXPECT_EQ(listing(dir / "out.fce"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(readText(dir / "a.viv"), archive);
  }
}

}  // namespace
