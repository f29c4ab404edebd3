// fce extract and viv extract --sub on models through the real binary: the
// model project of a car body with several parts, dummies, colour sets, an
// empty part and damaged geometry that differs, and broken models refused
// before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The folder of the test is the working directory of the run, so relative names such as car.fce in
// the arguments, and default outputs such as car.fce.d, fall inside it and go away with it.
RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// Compared as a whole with what filesIn returns, so the order counts: the names stand in byte
// order, and an extra or missing file fails the test as well.
const std::vector<std::string> kProjectFiles = {".zelkresource.json", "damaged.obj", "model.mtl",
                                                "model.obj", "original.fce"};

TEST(ModelCommands, FceExtractWritesTheModelProject) {
  TempDir dir;
  const std::string model = fceModel(carModel());
  writeText(dir.path() / "car.fce", model);

  const RunResult result = trakker(dir, {"fce", "extract", "car.fce"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "extracted car.fce to car.fce.d\n");
  EXPECT_EQ(result.err, "");
  const fs::path project = dir.path() / "car.fce.d";
  EXPECT_EQ(filesIn(project), kProjectFiles);
  EXPECT_TRUE(readText(project / "original.fce") == model);

  // The texts are compared literally, so number formatting, blank lines and object order are part
  // of what is tested.
  const std::string obj = readText(project / "model.obj");
  EXPECT_TRUE(
      obj.starts_with("# ZELK FCE4: keep object and material names. Y up, -Z forward.\n"
                      "mtllib model.mtl\n\no part_000__HB\nv 1 0.5 0\nv 0 0.5 1\n"))
      << obj;
  // The x value is 1 minus the float nearest to 0.1 (0.10000000149011612), worked out and printed
  // in double precision. Rounded to float it would read 0.89999997615814209, so doing the sum in
  // float breaks this line.
  EXPECT_NE(obj.find("\no part_001_Wheel_FL\nv -0.89999999850988388 0.25 1.5\n"),
            std::string::npos);
  // OBJ numbers run on across objects: :HB takes vertices 1 to 4, so the wheel starts at 5.
  // Texture coordinates are written per corner, three for each triangle, so the third triangle has
  // 7 to 9. The empty part still gets its object line, with nothing below it.
  EXPECT_TRUE(obj.ends_with("f 5/7/5 6/8/6 7/9/7\n\no part_002__HLFW\n"));
  const std::string damaged = readText(project / "damaged.obj");
  EXPECT_NE(damaged.find("\nv 0 0.25 0.75\n"), std::string::npos);
  EXPECT_NE(damaged.find("\nv -1 0.30000000074505806 1.5\n"), std::string::npos);
  // The second normal has a length of about 0.71: normals are written as stored, not brought to
  // unit length.
  EXPECT_NE(damaged.find("\nvn 0 1 0\nvn 0 0.5 0.5\n"), std::string::npos);
  // This height occurs in damaged.obj above; finding it here would mean that damaged positions had
  // leaked into the undamaged model.
  EXPECT_EQ(obj.find("0.30000000074505806"), std::string::npos);
  // The name carries the texture page and the flags as eight hex digits each. Page 3 is used only
  // by a triangle outside the parts, and it still gets its material.
  EXPECT_NE(readText(project / "model.mtl").find("newmtl fce_t00000003_f00000000\n"),
            std::string::npos);

  const std::string manifest = readText(project / ".zelkresource.json");
  // Object names cannot give the part names back: the colon of :HLFW became an underscore and the
  // two trailing blanks of the wheel's name are gone. The manifest therefore has to keep the exact
  // name beside the object. The strings include line breaks and indentation, so the JSON layout is
  // fixed too.
  for (const std::string member :
       {"\"object\": \"part_001_Wheel_FL\",\n        \"name\": \"Wheel FL  \",",
        "\"object\": \"part_002__HLFW\",\n        \"name\": \":HLFW\",",
        "\"name\": \"R_TAIL\",\n        \"position\": [\n          -0.75,",
        "\"texture_pages\": 4,\n    \"colors\": [", "\"source_part\": 2\n"}) {
    EXPECT_NE(manifest.find(member), std::string::npos) << member << " in " << manifest;
  }
}

// The two runs write to folders of different names, so an output path that found its way into a
// project file would show up as a difference.
TEST(ModelCommands, ExtractingTwiceGivesTheSameFiles) {
  TempDir dir;
  Model m = carModel();
  m.sharedUndamaged = false;
  writeText(dir.path() / "car.fce", fceModel(m));
  ASSERT_EQ(trakker(dir, {"fce", "extract", "car.fce", "-o", "first"}).status, 0);
  ASSERT_EQ(trakker(dir, {"fce", "extract", "car.fce", "-o", "second"}).status, 0);
  for (const std::string& name : kProjectFiles) {
    EXPECT_TRUE(readText(dir.path() / "first" / name) == readText(dir.path() / "second" / name))
        << name;
  }
}

TEST(ModelCommands, BrokenModelsAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  Model corners = carModel();
  // Vertex indices count from the first vertex of their part. Index 3 is valid in part 0, which
  // has four vertices, but is one too many in part 1, which has three. The message gives the
  // triangle by its place in the whole table, hence triangle 2.
  corners.triangles[2].vertices[1] = 3;
  Model ranges = carModel();
  ranges.parts[1].vertexCount = 5;
  // The 100 zero bytes have a wrong version as well, so the expected message shows that the length
  // is checked first. In the version case three bytes are replaced and the fourth is kept; read as
  // a little-endian word they give 0x101015.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"short.fce", std::string(100, '\0')},
      {"corners.fce", fceModel(corners)},
      {"ranges.fce", fceModel(ranges)},
      {"version.fce", "\x15\x10\x10" + fceModel(carModel()).substr(3)},
  };
  // Paired with the cases by index: a new case needs its message at the same position.
  const std::vector<std::string> errors = {
      "short.fce: truncated FCE4 header (need 0x2038 bytes)",
      "corners.fce: part 1 triangle 2 has an invalid vertex index",
      "ranges.fce: part 1 outside geometry tables",
      "version.fce: unsupported FCE version 0x101015 (expected ZELK FCE4 0x101014)",
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [name, bytes] = cases[i];
    SCOPED_TRACE(name);
    writeText(dir.path() / name, bytes);
    const RunResult result = trakker(dir, {"fce", "extract", name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + errors[i] + "\n");
    // Without -o the project folder would be the file name with .d added.
    EXPECT_FALSE(fs::exists(dir.path() / (name + ".d")));
  }
}

TEST(ModelCommands, VivExtractSubTurnsModelsIntoProjects) {
  TempDir dir;
  const std::string model = fceModel(carModel());
  writeText(dir.path() / "car.viv",
            makeArchive({{"car.fce", model}, {"carp.txt", testing_support::zelkCarp()}}));
  RunResult result = trakker(dir, {"viv", "extract", "car.viv", "-o", "out", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(filesIn(dir.path() / "out/car.fce"), kProjectFiles);
  EXPECT_TRUE(readText(dir.path() / "out/car.fce/original.fce") == model);
  EXPECT_EQ(readText(dir.path() / "out/carp.txt/carp.txt"), testing_support::zelkCarp());

  // Without --sub the model stays one file.
  result = trakker(dir, {"viv", "extract", "car.viv", "-o", "plain"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "plain/car.fce") == model);

  // The cut leaves the header whole and 50 bytes after it. The seven vertices of the two filled
  // parts alone need 84 bytes at 12 each, so the failure comes from the vertex table and not from
  // the header length check.
  writeText(dir.path() / "bad.viv", makeArchive({{"dash.fce", model.substr(0, 0x2038 + 50)}}));
  result = trakker(dir, {"viv", "extract", "bad.viv", "-o", "bad", "--sub"});
  // A model that cannot be converted stays one file.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "warning: dash.fce: kept as a file: fce: vertices.json outside file\n");
  EXPECT_TRUE(readText(dir.path() / "bad/dash.fce") == model.substr(0, 0x2038 + 50));
}

TEST(ModelCommands, CarValidationChecksTheModels) {
  TempDir dir;
  // The explicit length of 18 is needed because the header contains zero bytes, at which a plain C
  // string would end. It describes an uncompressed image of one pixel with 32 bits (octal 040),
  // and BGRA supplies the four bytes of that pixel.
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\040\050", 18) + "BGRA";
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", fceModel(carModel())},
                                                 {"car00.tga", tga},
                                                 {"carp.txt", testing_support::zelkCarp()}}));
  RunResult result = trakker(dir, {"viv", "validate", "car.viv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "car: 3 resources checked, valid=true\n");

  Model broken = carModel();
  broken.normals[2].y = std::numeric_limits<float>::infinity();
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", fceModel(broken)},
                                                 {"car00.tga", tga},
                                                 {"carp.txt", testing_support::zelkCarp()}}));
  result = trakker(dir, {"viv", "validate", "car.viv"});
  EXPECT_EQ(result.status, 1);
  // Validation findings go to standard output together with the summary, unlike the errors of fce
  // extract, and the broken model still counts among the three resources.
  EXPECT_EQ(result.out,
            "error: car.fce: normals.json contains non-finite coordinates\n"
            "car: 3 resources checked, valid=false\n");
}

// Two objects, one with normals of its own and two vertices met with two of
// them (so each becomes two model vertices), one with generated normals and a
// second material.
const std::string kCreatedOBJ =
    "o HB\nv 0 0 0\nv 2 0 0\nv 0 4 2\nv 2 4 2\nvt 0 0\nvt 1 0\nvt 0 1\n"
    "vn 0 1 0\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1\nf 2/2/2 4/3/2 3/1/2\n"
    "o Wheel\nusemtl fce_t00000002_f00000105\nv 5 5 5\nv 6 5 5\nv 5 6 5\n"
    "f 5/1 6/2 7/3\n";

TEST(ModelCreate, LaysItsTablesOutAsTheGamesModels) {
  // Offset word, bytes per element and whether per triangle, in file order.
  struct Table {
    // Position in the header of the word that holds the table's offset; the offset itself counts
    // from the end of the header, 0x2038.
    std::size_t field;
    std::size_t stride;
    bool triangles;
  };
  const std::vector<Table> order = {
      {0x14, 12, false}, {0x18, 12, false}, {0x1C, 56, true},  {0x20, 32, false}, {0x24, 12, false},
      {0x28, 12, false}, {0x2C, 12, false}, {0x30, 12, false}, {0x34, 12, false}, {0x38, 12, false},
      {0x3C, 4, false},  {0x40, 4, false},  {0x44, 4, false},  {0x48, 12, true},
  };
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "with a damaged state" : "undamaged only");
    TempDir dir;
    writeText(dir.path() / "model.obj", kCreatedOBJ);
    std::string dented = kCreatedOBJ;
    // Only the position of HB's fourth vertex changes. Faces and normals stay, so both runs expect
    // the same vertex and triangle counts.
    dented.replace(dented.find("v 2 4 2"), 7, "v 2 3 2");
    writeText(dir.path() / "dented.obj", dented);
    std::vector<std::string> create = {"fce", "create", "model.obj"};
    if (damaged) create.insert(create.end(), {"--damaged", "dented.obj"});
    const RunResult created = trakker(dir, create);
    ASSERT_EQ(created.status, 0) << created.err;
    const std::string model = readText(dir.path() / "model.fce");

    const std::uint32_t vertices = u32At(model, 0x0C);
    const std::uint32_t triangles = u32At(model, 0x08);
    ASSERT_EQ(vertices, 9u);  // HB's vertices 2 and 3 twice each, and 3 of the wheel
    ASSERT_EQ(triangles, 3u);
    std::size_t expected = 0;
    // Tables must follow each other without gaps. With 9 vertices and 3 triangles the first
    // offsets are 0, 108, 216, 384 (216 + 3 * 56) and 672 (384 + 9 * 32).
    for (const Table& table : order) {
      SCOPED_TRACE(table.field);
      EXPECT_EQ(u32At(model, table.field), expected);
      expected += table.stride * (table.triangles ? triangles : vertices);
    }
    EXPECT_EQ(model.size(), 0x2038 + expected);
    // The per-vertex strides above add up to 140 and the per-triangle ones to 68, so the file has
    // 8248 + 1260 + 204 = 9712 bytes. This checks the table list itself against a second figure.
    EXPECT_EQ(model.size(), 0x2038u + 140 * vertices + 68 * triangles);
    // Cuts out a table of 12-byte vertex entries; it does not fit the tables with another stride
    // or one entry per triangle.
    const auto table = [&](std::size_t field) {
      return model.substr(0x2038 + u32At(model, field), 12 * vertices);
    };
    EXPECT_TRUE(table(0x2C) == table(0x14));
    EXPECT_TRUE(table(0x30) == table(0x18));
    // The dent moves one vertex, so this table differs from the one at 0x14 in the damaged run and
    // repeats it in the other.
    EXPECT_EQ(table(0x34) == table(0x14), !damaged);

    // Taken apart and put together again, unchanged.
    ASSERT_EQ(trakker(dir, {"fce", "extract", "model.fce"}).status, 0);
    const RunResult packed = trakker(dir, {"fce", "pack", "model.fce.d", "-o", "again.fce"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_TRUE(readText(dir.path() / "again.fce") == model);
  }
}

TEST(ModelCreate, RefusesAModelAboveItsBoundBeforeReadingIt) {
  // One vertex line more than the bound, in the model and in the damaged state.
  std::string huge = "o HB\n";
  // Each line takes 8 bytes, so 9 per line is more than enough and the string does not grow again
  // in the loop.
  huge.reserve(9 * ((1u << 20) + 2));
  // The loop includes its upper end and so writes 1048577 lines, the smallest count above the
  // bound.
  for (std::size_t v = 0; v <= (1u << 20); ++v) huge += "v 0 0 0\n";
  for (const bool inDamaged : {false, true}) {
    SCOPED_TRACE(inDamaged ? "damaged" : "model");
    TempDir dir;
    // The other file is a small valid model in both runs, so the prefix of the message must name
    // the one that is too large.
    writeText(dir.path() / "model.obj", inDamaged ? kCreatedOBJ : huge);
    writeText(dir.path() / "dented.obj", inDamaged ? huge : kCreatedOBJ);
    const RunResult created =
        trakker(dir, {"fce", "create", "model.obj", "--damaged", "dented.obj"});
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.err, std::string("error: ") + (inDamaged ? "damaged" : "model") +
                               " OBJ: 1048577 vertices; fce create makes models of at most "
                               "1048576 vertices\n");
    // An oversized damaged state also prevents the output, although the undamaged model could be
    // built.
    EXPECT_FALSE(fs::exists(dir.path() / "model.fce"));
  }
}

}  // namespace
