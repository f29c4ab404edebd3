// Models of the previous game (FCE3) through the real binary: fce extract
// makes the model project with parts named by role and the modder's names in
// the manifest, fce pack refuses the project, and viv validate checks the
// model in a car archive as carefully as a ZELK model; fce convert writes it
// as a ZELK model that the car profile takes, with its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

TEST(FCE3Commands, FceExtractNamesPartsByRoleAndKeepsTheModdersNames) {
  TempDir dir;
  const std::string model = fce3Model(realFCE3Model());
  writeText(dir.path() / "car.fce", model);

  const RunResult result = trakker(dir, {"fce", "extract", "car.fce"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Without -o the project directory is the input's name with ".d" added.
  EXPECT_EQ(result.out, "extracted car.fce to car.fce.d\n");
  EXPECT_EQ(result.err, "");
  const fs::path project = dir.path() / "car.fce.d";
  // The project keeps the model as read, byte for byte.
  EXPECT_TRUE(readText(project / "original.fce") == model);

  const std::string obj = readText(project / "model.obj");
  const std::vector<std::string> objects = {"part_000__HB",   "part_001__HLFW", "part_002__HRFW",
                                            "part_003__HLRW", "part_004__HRRW", "part_005__MB",
                                            "part_006__MLFW", "part_007__MLRW", "part_008__MRFW",
                                            "part_009__MRRW", "part_010__LB",   "part_011__TB"};
  // Each search starts just past the previous hit, so the objects must appear in this order, not
  // merely be present. Moving on by one character is enough, and it leaves the newline that ends
  // one object line free to begin a later match.
  std::size_t at = 0;
  for (const std::string& object : objects) {
    const std::size_t found = obj.find("\no " + object + "\n", at);
    ASSERT_NE(found, std::string::npos) << object;
    at = found + 1;
  }
  // The parts are numbered from 0, so the twelve expected names end at part_011 and a part_012
  // would be one too many.
  EXPECT_EQ(obj.find("\no part_012"), std::string::npos);
  // Part 6 lies at the front left, whatever its name says.
  EXPECT_NE(obj.find("\no part_006__MLFW\nv -0.75999999046325684 0.33000001311302185 "
                     "1.515000008046627\n"),
            std::string::npos);

  const std::string manifest = readText(project / ".zelkresource.json");
  // The first text spans two lines and so also fixes the order and indentation of the manifest. It
  // gives part 6 the name :MLFW, although the modder called that part "high  l rear wheel", a name
  // kept with its double space as original_name.
  for (const std::string member :
       {"\"object\": \"part_006__MLFW\",\n        \"name\": \":MLFW\",",
        "\"original_name\": \"high  l rear wheel\"",
        "\"original_name\": \"S high aston martin body\"",
        "\"original_name\": \"s high left front wheel\"", "\"name\": \"TRRN\""}) {
    EXPECT_NE(manifest.find(member), std::string::npos) << member << "\n" << manifest;
  }

  const RunResult packed = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "again.fce"});
  EXPECT_EQ(packed.status, 1);
  EXPECT_EQ(packed.out, "");
  // Only part of the message is searched for, so whatever precedes it on standard error is left
  // open.
  EXPECT_NE(packed.err.find("original.fce is an FCE3 model of the previous game; packing it is "
                            "not supported\n"),
            std::string::npos)
      << packed.err;
  EXPECT_FALSE(fs::exists(dir.path() / "again.fce"));
}

TEST(FCE3Commands, CarValidationChecksTheModelAsAZelkModel) {
  TempDir dir;
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\040\050", 18) + "BGRA";
  const std::string model = fce3Model(realFCE3Model());
  // Builds a fresh three-entry archive around the given model and validates it. There is no fedata
  // record here for the carp data to be compared with, so the sound model is expected to pass
  // without warnings.
  const auto validate = [&](const std::string& car) {
    writeText(dir.path() / "car.viv", makeArchive({{"car.fce", car},
                                                   {"car00.tga", tga},
                                                   {"carp.txt", testing_support::zelkCarp()}}));
    return trakker(dir, {"viv", "validate", "car.viv"});
  };
  RunResult result = validate(model);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "car: 3 resources checked, valid=true\n");

  std::string broken = model;
  // The offset skips 0x1F04 (7,940) bytes, then 890 vertices of 24 bytes and five triangles of 56,
  // and ends 8 bytes into triangle 5, at 29,588. Index 300 would fit among the model's 890
  // vertices but is refused for part 0, so the limit is the part's own vertex count.
  put(broken, 0x1F04 + 24 * 890 + 56 * 5 + 8, le32(300));  // a corner of triangle 5
  result = validate(broken);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "error: car.fce: FCE3 model: part 0 triangle 5 has an invalid vertex index\n"
            "car: 3 resources checked, valid=false\n");
  EXPECT_EQ(result.err, "error: car validation failed\n");

  // The cut falls 100 bytes into the vertex data, which begins at 0x1F04 and needs far more. The
  // error names the table by its project file, vertices.json, though the model holds no such file.
  result = validate(model.substr(0, 0x1F04 + 100));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "error: car.fce: FCE3 model: vertices.json outside file\n"
            "car: 3 resources checked, valid=false\n");
}

TEST(FCE3Commands, FceConvertWritesAZelkModelBesideTheInputAndPrintsItsReport) {
  TempDir dir;
  const std::string model = fce3Model(realFCE3Model());
  writeText(dir.path() / "car.fce", model);

  const RunResult result = trakker(dir, {"fce", "convert", "car.fce"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(readText(dir.path() / "car.fce") == model);
  // Without -o the output takes the input's name with ".zelk" put before the extension, so the
  // input is not overwritten.
  const std::string converted = readText(dir.path() / "car.zelk.fce");
  // The size is a fixed 0x2038 (8,248) bytes, 140 for each of 890 vertices and 68 for each of
  // 1,228 triangles: 8,248 + 124,600 + 83,504 = 216,352.
  EXPECT_EQ(converted.size(), 0x2038u + 140 * 890 + 68 * 1228);
  EXPECT_EQ(u32At(converted, 0), 0x00101014u);
  // These lines are looked for one by one, so their order and any further report lines are left
  // open. Parts 6 and 1 share one position, and both become left front wheels, although the name
  // of part 6 says rear: the role follows the position.
  for (const std::string line : {
           "converted: part 6 \"high  l rear wheel\" at (-0.76, 0.33, 1.615) as :MLFW\n",
           "converted: part 1 \"s high left front wheel\" at (-0.76, 0.33, 1.615) as :HLFW\n",
           "converted: dummy \"HFRE\" at (0.6, 0.6, 2.2)\n",
           "converted: colour set 0: primary 0, 0, 240, 0, secondary 0, 0, 240, 0\n",
           "default: interior and driver colour 0, 0, 255, 255 in every colour set\n",
           "not carried: the first word 0x026c0020 (its meaning is not known)\n",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
  }
  // The closing line, in contrast, must come last.
  EXPECT_TRUE(result.out.ends_with("wrote car.zelk.fce (ZELK) from car.fce\n")) << result.out;

  // In a car archive it passes the car profile; extracted, its parts carry their roles.
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\040\050", 18) + "BGRA";
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", converted},
                                                 {"car00.tga", tga},
                                                 {"carp.txt", testing_support::zelkCarp()}}));
  const RunResult valid = trakker(dir, {"viv", "validate", "car.viv"});
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out, "car: 3 resources checked, valid=true\n");
  const RunResult extracted = trakker(dir, {"fce", "extract", "car.zelk.fce", "-o", "zelk.d"});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_NE(readText(dir.path() / "zelk.d" / "model.obj").find("\no part_006__MLFW\n"),
            std::string::npos);
}

TEST(FCE3Commands, FceConvertRefusesWithOneErrorLineAndWritesNothing) {
  TempDir dir;
  const std::string model = fce3Model(realFCE3Model());
  writeText(dir.path() / "car.fce", model);
  std::string broken = model;
  // A count of 65 at this offset is more than the header has room for, so the model is refused
  // before its tables matter.
  put(broken, 0xF8, le32(65));
  writeText(dir.path() / "broken.fce", broken);
  writeText(dir.path() / "zelk.fce", fceModel(carModel()));
  const struct {
    std::vector<std::string> args;
    // An empty text means that the exact message is not compared, as for the missing input; that
    // case must still meet the one-line check below.
    std::string err;
  } cases[] = {
      {{"fce", "convert", "car.fce", "-o", "car.fce"},
       "error: output car.fce would overwrite the input car.fce\n"},
      {{"fce", "convert", "broken.fce", "-o", "out.fce"},
       "error: broken.fce: FCE3 model: dummy, part or color count exceeds header capacity\n"},
      {{"fce", "convert", "zelk.fce", "-o", "out.fce"},
       "error: zelk.fce: already a ZELK FCE4 model\n"},
      {{"fce", "convert", "missing.fce", "-o", "out.fce"}, ""},
      {{"fce", "convert"}, "error: usage: trakker fce convert INPUT.FCE [-o OUTPUT.FCE]\n"},
      {{"fce", "convert", "car.fce", "zelk.fce"},
       "error: usage: trakker fce convert INPUT.FCE [-o OUTPUT.FCE]\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = trakker(dir, c.args);
    EXPECT_EQ(result.status, 1) << c.args.back();
    EXPECT_EQ(result.out, "") << c.args.back();
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err) << c.args.back();
    }
    // Exactly one newline and the "error: " prefix are required of each case, including the usage
    // errors.
    EXPECT_TRUE(result.err.starts_with("error: ") && std::ranges::count(result.err, '\n') == 1)
        << result.err;
  }
  // All cases share one directory, so these checks after the loop cover every run. The first case
  // names the input as its own output, and the input must survive it.
  EXPECT_TRUE(readText(dir.path() / "car.fce") == model);
  EXPECT_FALSE(fs::exists(dir.path() / "out.fce"));
  // The default output name must not appear either, although the broken model was converted with
  // an explicit -o.
  EXPECT_FALSE(fs::exists(dir.path() / "broken.zelk.fce"));
}

}  // namespace
