// A model as OBJ text: the exact text of both OBJ files and the material
// library, the number texts, and the model project, on models laid out by
// hand.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/project/project.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"

namespace {

using namespace testing_support;

// Lays the model out as FCE bytes with fceModel, exports it and returns the OBJ text. The flag
// selects which pair of vertex and normal tables the export reads; triangles, parts and origins
// are the same for both.
std::string exported(const Model& m, bool damaged) {
  return text(resources::exportFCEOBJ(bytesOf(fceModel(m)), damaged));
}

// Each OBJ text expected below begins with these two lines, and a model without parts exports as
// nothing more.
const std::string kHeader =
    "# ZELK FCE4: keep object and material names. Y up, -Z forward.\n"
    "mtllib model.mtl\n";

// carModel's body part, shared by both OBJ files.
const std::string kBodyTriangles =
    "vt 0 1\n"
    "vt 1 1\n"
    "vt 0.5 0\n"
    "vt 0.25 0.89999999850988388\n"
    "vt 0.1 0.25\n"
    "vt 0 0.5\n"
    "usemtl fce_t00000000_f00000001\n"
    "f 1/1/1 2/2/2 2/3/2\n"
    "f 2/4/2 3/5/3 4/6/4\n";

// OBJ indices count from 1 and run on through the whole file, while a triangle's corners count
// from 0 within their part. The body has 4 vertices and 6 texture corners, so the wheel's first
// corner is 5/7/5. The last line opens part 2, which has no vertices and no triangles, so nothing
// follows its name.
const std::string kWheelTriangles =
    "vt 1 1\n"
    "vt 0 0\n"
    "vt 0 1\n"
    "usemtl fce_t00000002_f00000105\n"
    "f 5/7/5 6/8/6 7/9/7\n"
    "\n"
    "o part_002__HLFW\n";

TEST(FceObjExport, WritesEveryPartOfTheUndamagedModel) {
  EXPECT_EQ(exported(carModel(), false), kHeader +
                                             "\n"
                                             "o part_000__HB\n"
                                             "v 1 0.5 0\n"
                                             "v 0 0.5 1\n"
                                             "v -1 0.5 0\n"
                                             "v 0 1.5 0\n"
                                             "vn 0 1 0\n"
                                             "vn 0 1 0\n"
                                             "vn 0 -1 0\n"
                                             "vn 1 0 0\n" +
                                             kBodyTriangles +
                                             "\n"
                                             "o part_001_Wheel_FL\n"
                                             "v -0.89999999850988388 0.25 1.5\n"
                                             "v -1 0.35000000149011612 1.5\n"
                                             "v -1 0.25 1.6000000014901161\n"
                                             "vn 0.5 0.5 0\n"
                                             "vn -0 1 0\n"
                                             "vn 1e-05 0 1\n" +
                                             kWheelTriangles);
}

// Only table values differ here: the body's second vertex and normal, and the wheel's second
// vertex, where 0.25 plus 0.05f gives 0.30000000074505806. The face lines must equal those of the
// undamaged text, because both exports read the same triangles.
TEST(FceObjExport, TheDamagedModelTakesTheDamagedTables) {
  EXPECT_EQ(exported(carModel(), true), kHeader +
                                            "\n"
                                            "o part_000__HB\n"
                                            "v 1 0.5 0\n"
                                            "v 0 0.25 0.75\n"
                                            "v -1 0.5 0\n"
                                            "v 0 1.5 0\n"
                                            "vn 0 1 0\n"
                                            "vn 0 0.5 0.5\n"
                                            "vn 0 -1 0\n"
                                            "vn 1 0 0\n" +
                                            kBodyTriangles +
                                            "\n"
                                            "o part_001_Wheel_FL\n"
                                            "v -0.89999999850988388 0.25 1.5\n"
                                            "v -1 0.30000000074505806 1.5\n"
                                            "v -1 0.25 1.6000000014901161\n"
                                            "vn 0.5 0.5 0\n"
                                            "vn -0 1 0\n"
                                            "vn 1e-05 0 1\n" +
                                            kWheelTriangles);
}

TEST(FceObjExport, MaterialsChangeWithinAPartAndStartAgainInTheNext) {
  Model m;
  m.vertices = std::vector<ModelVec>(6, ModelVec{0, 0, 0});
  // Each of the four tables needs one entry for each vertex, so all are copies of one.
  m.normals = m.damagedVertices = m.damagedNormals = m.vertices;
  // Texture 1 and flags 7 become the material name fce_t00000001_f00000007, each number as eight
  // hex digits.
  const ModelTriangle plain{1, {0, 1, 2}, {}, 7, {}, {}};
  ModelTriangle other = plain;
  other.flags = 8;
  // Flags 7, 7, 8, 7 in the first part need three usemtl lines, because the second triangle
  // repeats the material before it.
  m.triangles = {plain, plain, other, plain, plain};
  // After name and origin come first vertex, vertex count, first triangle and triangle count. Part
  // b owns vertices 3 to 5 and triangle 4 alone.
  m.parts = {{"a", {}, 0, 3, 0, 4}, {"b", {}, 3, 3, 4, 1}};
  const std::string obj = exported(m, false);
  const std::string faces =
      "usemtl fce_t00000001_f00000007\n"
      "f 1/1/1 2/2/2 3/3/3\n"
      "f 1/4/1 2/5/2 3/6/3\n"
      "usemtl fce_t00000001_f00000008\n"
      "f 1/7/1 2/8/2 3/9/3\n"
      "usemtl fce_t00000001_f00000007\n"
      "f 1/10/1 2/11/2 3/12/3\n"
      "\n"
      "o part_001_b\n";
  EXPECT_NE(obj.find(faces), std::string::npos) << obj;
  // Part a ended with this same material, yet part b names it again. Its four triangles used 12
  // texture corners, so the numbering goes on at 13, and local corners 0, 1, 2 become vertices 4,
  // 5, 6.
  EXPECT_TRUE(
      obj.ends_with("usemtl fce_t00000001_f00000007\n"
                    "f 4/13/4 5/14/5 6/15/6\n"))
      << obj;
}

TEST(FceObjExport, APartWithoutTrianglesHasOnlyItsVertices) {
  Model m;
  m.vertices = {{1, 2, 3}};
  m.normals = m.damagedVertices = m.damagedNormals = m.vertices;
  m.parts = {{"loose", {}, 0, 1, 0, 0}};
  // With a zero origin the vertex prints as stored, and without triangles there are no vt, usemtl
  // or f lines.
  EXPECT_EQ(exported(m, false), kHeader + "\no part_000_loose\nv 1 2 3\nvn 1 2 3\n");
  EXPECT_EQ(exported(Model{}, true), kHeader);
}

TEST(FceObjExport, PiecesOfALargeTextJoinToTheWholeTextAndStopAtAFailure) {
  // 100,000 vertices in one part: more text than one piece holds.
  Model m;
  m.parts = {{":HB", {0.5f, 0, -1}, 0, 100000, 0, 0}};
  for (std::uint32_t k = 0; k < 100000; ++k) {
    // Since x starts at 0 and grows, the division by x + 1 below cannot meet a zero.
    const float x = static_cast<float>(k) * 0.001f;
    m.vertices.push_back({x, -x, 1 / (x + 1)});
    m.normals.push_back({0, 1, x});
  }
  m.damagedVertices = m.vertices;
  m.damagedNormals = m.normals;
  const common::ByteVector model = bytesOf(fceModel(m));
  const common::ByteVector whole = resources::exportFCEOBJ(model, false);

  common::ByteVector joined;
  std::size_t pieces = 0;
  // The pieces must be joined in the order of the calls; an empty Status lets the export go on to
  // the next one.
  const auto joining = resources::exportFCEOBJ(model, false, [&](common::ByteSpan piece) {
    joined.insert(joined.end(), piece.begin(), piece.end());
    ++pieces;
    return common::Status{};
  });
  ASSERT_TRUE(joining) << joining.error().message;
  // Without this check the comparison below would also hold if the whole text came in a single
  // call, and joining would go untested.
  EXPECT_GT(pieces, 1u);
  EXPECT_TRUE(joined == whole);

  std::size_t calls = 0;
  // The callback's error must come back unchanged, and the export must stop at the piece that
  // failed, so there is exactly one call.
  const auto failing =
      resources::exportFCEOBJ(model, false, [&](common::ByteSpan) -> common::Status {
        ++calls;
        return common::fail("write failed");
      });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().message, "write failed");
  EXPECT_EQ(calls, 1u);
}

TEST(FceObjNumbers, DoublesInSeventeenDigits) {
  // At most 17 significant digits. 1e16 has 17 and prints in full, 1e17 has 18 and takes an
  // exponent; at the small end 0.0001 stays plain and 1e-05 does not. A float widened to double
  // shows its exact excess, so 0.1f does not print as 0.1.
  const std::vector<std::pair<double, std::string>> cases = {
      {1, "1"},
      {-0.5, "-0.5"},
      {0.1f, "0.10000000149011612"},
      {1e20, "1e+20"},
      {1.0000000000000001e-05, "1.0000000000000001e-05"},
      {0.0001, "0.0001"},
      {1e16, "10000000000000000"},
      {1e17, "1e+17"},
      {-0.0, "-0"},
      {0, "0"},
      {1.0 - double{0.1f}, "0.89999999850988388"},
      {3.4028234663852886e38, "3.4028234663852886e+38"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(resources::objDouble(value), text);
}

TEST(FceObjNumbers, FloatsInTheirShortestForm) {
  // The fewest digits that read back as the same float, so 0.1f is 0.1 here. Plain notation ends
  // earlier than for doubles: 123456.7 is plain, 1000000 becomes 1e+06.
  const std::vector<std::pair<float, std::string>> cases = {
      {0.5f, "0.5"},
      {-1, "-1"},
      {123456, "123456"},
      {0.0001f, "0.0001"},
      {1e-05f, "1e-05"},
      {1234567, "1.234567e+06"},
      {-0.0f, "-0"},
      {0, "0"},
      {0.1f, "0.1"},
      {100000, "100000"},
      {1000000, "1e+06"},
      {123456.7f, "123456.7"},
      {-0.00012345f, "-0.00012345"},
      {3.4028235e38f, "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(resources::objFloat(value), text);
}

TEST(FceObjProject, HoldsTheManifestBothModelsTheMaterialsAndTheOriginal) {
  const std::string model = fceModel(carModel());
  const resources::files project = extractProject("fce", model);
  std::vector<std::string> names;
  for (const auto& [name, content] : project) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{".zelkresource.json", "damaged.obj", "model.mtl",
                                             "model.obj", "original.fce"}));
  EXPECT_TRUE(text(project.at("original.fce")) == model);
  EXPECT_EQ(text(project.at("model.obj")), exported(carModel(), false));
  EXPECT_EQ(text(project.at("damaged.obj")), exported(carModel(), true));
  // The library follows the triangle table, not the parts: the third material belongs to no face
  // in either OBJ file, yet it is listed.
  EXPECT_EQ(text(project.at("model.mtl")),
            "# Material names encode FCE texture page and flags; retain them on export.\n"
            "\n"
            "newmtl fce_t00000000_f00000001\n"
            "Kd 0.8 0.8 0.8\n"
            "\n"
            "newmtl fce_t00000002_f00000105\n"
            "Kd 0.8 0.8 0.8\n"
            "\n"
            "newmtl fce_t00000003_f00000000\n"
            "Kd 0.8 0.8 0.8\n");

  const std::string manifest = text(project.at(".zelkresource.json"));
  EXPECT_TRUE(manifest.starts_with("{\n  \"version\": 2,\n  \"format\": \"fce\",\n  \"fce\": {\n"))
      << manifest;
  const auto read = resources::readManifest(project.at(".zelkresource.json"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_TRUE(read->Sections.empty());
  // The metadata in the manifest must survive writing and reading without change.
  EXPECT_EQ(read->FCE, resources::metadataFromFCE(bytesOf(model)));

  // The format name is accepted in upper case too and gives the same files.
  EXPECT_EQ(extractProject("FCE", model), project);
}

TEST(FceObjProject, AModelThatFailsItsCheckGivesNoFiles) {
  // The first input is one byte short of a header, and its size is refused before its zero version
  // word. The second leaves 100 bytes of tables: the 96 bytes of vertices fit, the normals do not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(0x2037, '\0'), "fce: truncated FCE4 header (need 0x2038 bytes)"},
      {fceModel(carModel()).substr(0, 0x2038 + 100), "fce: normals.json outside file"},
  };
  for (const auto& [model, error] : cases) {
    const auto project = resources::Extract("fce", bytesOf(model));
    ASSERT_FALSE(project);
    EXPECT_EQ(project.error().message, error);
  }
  std::string overlapping = fceModel(carModel());
  // Copies the vertex table's offset over the normal table's, so both sections claim the same
  // bytes.
  overlapping.replace(0x18, 4, overlapping.substr(0x14, 4));
  const auto project = resources::Extract("fce", bytesOf(overlapping));
  ASSERT_FALSE(project);
  EXPECT_EQ(project.error().message, "fce: invalid or overlapping section normals.json");
}

}  // namespace
