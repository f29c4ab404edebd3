// Reading OBJ text into objects and part meshes: every statement, every index
// form, every message with its line, generated and given normals, shared and
// loose vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/fce_obj_import.hpp"

namespace {

using resources::fceMesh;
using resources::fcePart;
using resources::fceVec;

// Callers such as the normal tests pass a temporary string that is gone once the declaration ends.
// What they read from the document later, object names included, must therefore be held by the
// document and not point back into the text.
common::Result<resources::objDocument> parsed(std::string_view text, bool generic = false) {
  return resources::parseOBJMaterials(common::asBytes(text), generic);
}

// Turns success into the text "no error", so input that is accepted by mistake fails as a plain
// string mismatch and error() is not read from a result that holds a document.
std::string parseError(std::string_view text, bool generic = false) {
  const auto document = parsed(text, generic);
  return document ? "no error" : document.error().message;
}

const std::string kTriangle =
    "o HB\n"
    "v 0 0 0\n"
    "v 2 0 0\n"
    "v 0 4 2\n"
    "v 9 9 9\n"
    "vt 0 0\n"
    "vt 1 0\n"
    "vt 0.25 0.75\n"
    "vt 0 1\n"
    "vn 0 1 0\n"
    "usemtl fce_t00000002_f00000105\n";

// The message is compared whole, line prefix included. The flag goes to the parser unchanged and
// decides whether foreign material names are allowed.
struct ErrorCase {
  std::string text;
  bool generic;
  std::string message;
};

TEST(ObjImport, RefusesEveryFaultWithItsLine) {
  // Index cases sit just past the edges: with four entries, 5 and -5 are outside, while 0 is
  // invalid in itself because counting starts at 1 or -1. 1e39 is refused although a double could
  // hold it, as it exceeds the float range. Blank lines, comments and CRLF endings all count
  // towards the line number. The generic flag does not excuse a malformed name that starts with
  // fce_, so fce_custom fails either way.
  const std::vector<ErrorCase> cases = {
      {kTriangle + "f 1/1/1 2/2/1 3/3/1 4/4/1\n", false,
       "line 12: FCE requires triangles; triangulate faces before exporting"},
      {kTriangle + "f 1 2 3\n", false, "line 12: missing UV coordinates; export UVs from Blender"},
      {kTriangle + "f 1/ 2/2 3/3\n", false,
       "line 12: missing UV coordinates; export UVs from Blender"},
      {kTriangle + "f 0/1/1 2/2 3/3\n", false, "line 12: invalid OBJ index \"0\""},
      {kTriangle + "f 5/1 2/2 3/3\n", false, "line 12: OBJ index \"5\" outside table of 4 entries"},
      {kTriangle + "f -5/1 2/2 3/3\n", false,
       "line 12: OBJ index \"-5\" outside table of 4 entries"},
      {kTriangle + "f 99999999999999999999/1 2/2 3/3\n", false,
       "line 12: invalid OBJ index \"99999999999999999999\""},
      {kTriangle + "f 1/1/2 2/2 3/3\n", false,
       "line 12: OBJ index \"2\" outside table of 1 entries"},
      {kTriangle + "f 1/1/1/1 2/2 3/3\n", false, "line 12: invalid face corner \"1/1/1/1\""},
      {kTriangle + "f x/1 2/2 3/3\n", false, "line 12: invalid OBJ index \"x\""},
      {"vt 0.5 0.5 0\n", false, "line 1: vt needs 2 coordinates"},
      {"\n# only a comment\nv 1 2 3 1\n", false, "line 3: v needs 3 coordinates"},
      {"vn 1 2\n", false, "line 1: vn needs 3 coordinates"},
      {"v 1e39 0 0\n", false, "line 1: invalid coordinate \"1e39\""},
      {"v nan 0 0\n", false, "line 1: invalid coordinate \"nan\""},
      {"v 0 -Infinity 0\n", false, "line 1: invalid coordinate \"-Infinity\""},
      {"v 0 0 1,5\n", false, "line 1: invalid coordinate \"1,5\""},
      {"o\n", false, "line 1: expected a single FCE object name"},
      {"o my part\n", false, "line 1: expected a single FCE object name"},
      {"usemtl\n", false, "line 1: missing FCE material name"},
      {"usemtl fce_t0000000A_f00000001\n", false,
       "line 1: unknown material \"fce_t0000000A_f00000001\"; retain fce_tXXXXXXXX_fXXXXXXXX "
       "names"},
      {"usemtl Material.001\n", false,
       "line 1: unknown material \"Material.001\"; retain fce_tXXXXXXXX_fXXXXXXXX names"},
      {"usemtl fce_custom\n", true,
       "line 1: unknown material \"fce_custom\"; retain fce_tXXXXXXXX_fXXXXXXXX names"},
      {"v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n", false, "line 3: face outside a named FCE object"},
      {"o HB\nv 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n", false,
       "line 4: face has no FCE material; export materials from Blender"},
      {"l 1 2\n", false, "line 1: unsupported OBJ statement \"l\""},
      {"\r\n\r\nvp 1\r\n", false, "line 3: unsupported OBJ statement \"vp\""},
  };
  // EXPECT lets the loop run on after a mismatch, and the streamed text shows which input failed.
  for (const ErrorCase& c : cases) EXPECT_EQ(parseError(c.text, c.generic), c.message) << c.text;
}

TEST(ObjImport, RefusesALineLongerThanTheLimit) {
  // Two characters of comment prefix plus the full limit exceed it. The limit holds for comment
  // lines as well, and this message carries no line number although the line is the second one.
  const std::string longLine = "# " + std::string(resources::kOBJMaxLine, 'x') + "\n";
  EXPECT_EQ(parseError("v 0 0 0\n" + longLine), "OBJ line longer than 4194304 bytes");
  // 2 + (limit - 3) characters plus the newline make exactly the limit, so this passes even if the
  // line end is counted.
  const std::string fits = "# " + std::string(resources::kOBJMaxLine - 3, 'x') + "\n";
  EXPECT_EQ(parseError(fits), "no error");
}

TEST(ObjImport, ReadsEveryNumberNotation) {
  // The hexadecimal 0x1.8p1 is 1.5 * 2 = 3. 3.4028234663852886e38 is the largest float and still
  // passes, and 1e-400, too small for a double, is no error either. The trailing comment must not
  // be taken for a fourth coordinate.
  const auto document = parsed(
      "v 1 2 3 # comment\nv -0.5 +1e-3 0x1.8p1\nv 3.4028234663852886e38 1e-400 -0\n"
      "mtllib model.mtl\ng group\ns off\nvt 0.25 0.75\nvn 0.1 0 1\n");
  ASSERT_TRUE(document) << document.error().message;
  ASSERT_EQ(document->vertices.size(), 3u);
  EXPECT_EQ(document->vertices[0], (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(document->vertices[1], (std::array<double, 3>{-0.5, 1e-3, 3}));
  EXPECT_EQ(document->vertices[2][0], 3.4028234663852886e38);
  // Normals are stored as floats, hence 0.1f, while vertex positions keep double precision.
  EXPECT_EQ(document->normals.at(0), (fceVec{0.1f, 0, 1}));
}

TEST(ObjImport, NegativeIndicesCountFromTheEnd) {
  const auto document = parsed(kTriangle + "f -4/-4 -3/-3 -2/-2\n");
  ASSERT_TRUE(document) << document.error().message;
  ASSERT_EQ(document->objects.size(), 1u);
  ASSERT_EQ(document->objects[0].faces.size(), 1u);
  const auto& corners = document->objects[0].faces[0].corners;
  // Stored indices count from zero: -4 in a table of four gives 4 - 4 = 0, and -2 gives 2.
  EXPECT_EQ(corners[0].v, 0u);
  EXPECT_EQ(corners[2].v, 2u);
  EXPECT_EQ(corners[2].vt, 2u);
  // A corner written without a normal is marked by -1, which no resolved index can equal.
  EXPECT_EQ(corners[2].vn, -1);
}

TEST(ObjImport, ObjectsKeepTheirNamesVerticesAndFacesInFileOrder) {
  const std::string longName(100, 'L');
  // The first vertex precedes every object, so no object declares it, yet faces can still use it.
  // The material set under A also stays in force for C, which has no usemtl of its own; without
  // that carry-over its faces would be refused.
  const auto document = parsed(
      "v 0 0 0\no A\nv 1 1 1\nvt 0 0\nusemtl fce_t00000000_f00000001\n"
      "f 1/1 2/1 2/1\no " +
      longName + "\no C\nv 2 2 2\nv 3 3 3\nf 3/1 4/1 1/1\nf 4/1 4/1 4/1\n");
  ASSERT_TRUE(document) << document.error().message;
  struct Expected {
    std::string name;
    std::vector<std::size_t> declared;
    std::size_t faces;
  };
  const std::vector<Expected> expected = {{"A", {1}, 1}, {longName, {}, 0}, {"C", {2, 3}, 2}};
  ASSERT_EQ(document->objects.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const resources::objObject object = document->objects[i];
    EXPECT_EQ(object.name, expected[i].name);
    std::vector<std::size_t> declared;
    // Copied into a plain vector so that it can be compared with the expected list; the indices
    // count through the whole file, not per object.
    for (const std::size_t v : object.declared) declared.push_back(v);
    EXPECT_EQ(declared, expected[i].declared);
    EXPECT_EQ(object.faces.size(), expected[i].faces);
  }
  // The corner 1/1 inside C still means the first vertex of the file, because indices do not
  // restart with an object.
  EXPECT_EQ(document->objects[2].faces[0].corners[2].v, 0u);
}

TEST(ObjImport, GenericMaterialsMeanPageZeroFlagsOne) {
  const auto document = parsed(
      "o HB\nv 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\nusemtl fce_t00000003_f00000105\nf 1/1 1/1 1/1\n"
      "usemtl Material.001\nf 1/1 1/1 1/1\n",
      true);
  ASSERT_TRUE(document) << document.error().message;
  ASSERT_EQ(document->objects.size(), 1u);
  const auto faces = document->objects[0].faces;
  ASSERT_EQ(faces.size(), 3u);
  // This face comes before any usemtl, which is an error without the generic flag.
  EXPECT_EQ(std::pair(faces[0].texture, faces[0].flags), std::pair(0u, 1u));
  // A well-formed fce name keeps its own numbers even in generic mode; its digits are read as
  // hexadecimal, so f00000105 is 0x105.
  EXPECT_EQ(std::pair(faces[1].texture, faces[1].flags), std::pair(3u, 0x105u));
  EXPECT_EQ(std::pair(faces[2].texture, faces[2].flags), std::pair(0u, 1u));
}

TEST(ObjImport, MeshIsRelativeToTheOriginWithGeneratedNormalsAndFlippedV) {
  const auto document = parsed(kTriangle + "f 1/1 2/2 3/3\n");
  ASSERT_TRUE(document) << document.error().message;
  ASSERT_FALSE(document->objects.empty());
  const fceMesh mesh = document->mesh(document->objects[0], {1, 2, 1});
  // The fourth vertex is used by no face, so it stays with its object.
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // The origin is subtracted from each position: (0,0,0) - (1,2,1) = (-1,-2,-1).
  EXPECT_EQ(mesh.vertices[0], (fceVec{-1, -2, -1}));
  EXPECT_EQ(mesh.vertices[2], (fceVec{-1, 2, 1}));
  EXPECT_EQ(mesh.vertices[3], (fceVec{8, 7, 8}));
  // The loose vertex touches no face, so there is nothing to generate a normal from and it is
  // marked unknown.
  EXPECT_EQ(mesh.normalKnown, (std::vector<bool>{true, true, true, false}));
  // (2,0,0) x (0,4,2) = (0,-4,8), normalised.
  const fceVec expected = resources::normalized({0, -4, 8});
  EXPECT_EQ(mesh.normals[1], expected);
  EXPECT_FLOAT_EQ(expected.z, static_cast<float>(8 / std::sqrt(80.0)));
  ASSERT_EQ(mesh.triangles.size(), 1u);
  const resources::triangle& t = mesh.triangles[0];
  EXPECT_EQ(t.Texture, 2u);
  EXPECT_EQ(t.Flags, 0x105u);
  EXPECT_EQ(t.Vertices, (std::array<std::uint32_t, 3>{0, 1, 2}));
  EXPECT_EQ(t.U[2], 0.25f);
  // V is turned over as 1 - 0.75 = 0.25, while U keeps its 0.25 from the file.
  EXPECT_EQ(t.V[2], 0.25f);
  EXPECT_EQ(t.Reserved, (std::array<std::uint32_t, 3>{}));
}

TEST(ObjImport, AVertexWithTwoNormalsBecomesTwoMeshVertices) {
  const auto document = parsed(kTriangle +
                               "vn 1 0 0\n"
                               "f 1/1/1 2/2/1 3/3/1\n"
                               "f 1/1/2 3/3/1 2/2/1\n");
  ASSERT_TRUE(document) << document.error().message;
  ASSERT_FALSE(document->objects.empty());
  const fceMesh mesh = document->mesh(document->objects[0], {});
  // Four vertices of the object plus one copy of vertex 1. The copy goes after the loose vertex,
  // at index 4, so earlier indices stay valid.
  ASSERT_EQ(mesh.vertices.size(), 5u);
  EXPECT_EQ(mesh.vertices[4], mesh.vertices[0]);
  EXPECT_EQ(mesh.normals[4], (fceVec{1, 0, 0}));
  EXPECT_EQ(mesh.triangles[1].Vertices, (std::array<std::uint32_t, 3>{4, 2, 1}));
}

TEST(ObjImport, AVertexKeepsOneCopyPerNormal) {
  // Vertex 1 comes with (0, 1, 0), then (1, 0, 0), then both again and with
  // (-0, 1, 0), which is the first normal: one copy, made once.
  const auto document = parsed(kTriangle +
                               "vn 1 0 0\n"
                               "vn -0 1 0\n"
                               "f 1/1/1 2/2/1 3/3/1\n"
                               "f 1/1/2 2/2/3 3/3/2\n"
                               "f 1/1/2 1/1/1 1/1/3\n");
  ASSERT_TRUE(document) << document.error().message;
  const fceMesh mesh = document->mesh(document->objects[0], {});
  // Three used vertices, the loose fourth one, then the copies of 1 and 3.
  ASSERT_EQ(mesh.vertices.size(), 6u);
  EXPECT_EQ(mesh.vertices[5], mesh.vertices[2]);
  EXPECT_EQ(mesh.normals[4], (fceVec{1, 0, 0}));
  EXPECT_EQ(mesh.normals[5], (fceVec{1, 0, 0}));
  // Vertex 1 with (1,0,0) is new and becomes 4, vertex 2 with (-0,1,0) matches its existing normal
  // and stays 1, and vertex 3 with (1,0,0) becomes 5.
  EXPECT_EQ(mesh.triangles[1].Vertices, (std::array<std::uint32_t, 3>{4, 1, 5}));
  // Nothing is added here: the first corner finds copy 4 again, and the other two both match the
  // original vertex 0, as -0 equals 0.
  EXPECT_EQ(mesh.triangles[2].Vertices, (std::array<std::uint32_t, 3>{4, 0, 0}));
}

TEST(ObjImport, BoxCentreCoversTheVerticesAMeshHolds) {
  // WHL uses two vertices of HB and one of its own, and keeps its loose one;
  // HB's loose vertex (9, 9, 9) is not WHL's.
  const auto document =
      parsed(kTriangle + "f 1/1 2/2 3/3\no WHL\nv -0 -0 5\nv 1 1 1\nf 6/1 3/2 2/3\n");
  ASSERT_TRUE(document) << document.error().message;
  EXPECT_EQ(document->boxCentre(document->objects[0]), (fceVec{4.5f, 4.5f, 4.5f}));
  // WHL holds (2,0,0), (0,4,2), (-0,-0,5) and (1,1,1). The box runs from 0 to 2, 0 to 4 and 0 to
  // 5, so its middle is (1, 2, 2.5).
  EXPECT_EQ(document->boxCentre(document->objects[1]), (fceVec{1, 2, 2.5f}));
  const fceMesh mesh = document->mesh(document->objects[1], {});
  EXPECT_EQ(mesh.vertices.size(), 4u);
}

TEST(ObjImport, ObjectsSharingAVertexEachGetTheirOwnCopy) {
  const auto document = parsed(kTriangle + "f 1/1 2/2 3/3\no WHL\nf 3/3 2/2 1/1\n");
  ASSERT_TRUE(document) << document.error().message;
  const std::vector<fcePart> parts = {{.name = "HB"}, {.name = "WHL", .origin = {0, 1, 0}}};
  const auto meshes = document->meshes(parts);
  ASSERT_TRUE(meshes) << meshes.error().message;
  EXPECT_EQ(meshes->at(0).vertices.size(), 4u);
  ASSERT_EQ(meshes->at(1).vertices.size(), 3u);
  // The face starts with corner 3, yet entry 0 is the file's first vertex, so mesh vertices follow
  // file order. The value is (0,0,0) less WHL's own origin (0,1,0); HB's copy is placed by HB's
  // origin.
  EXPECT_EQ(meshes->at(1).vertices[0], (fceVec{0, -1, 0}));
}

TEST(ObjImport, MeshesFollowThePartList) {
  const std::string two = kTriangle + "f 1/1 2/2 3/3\no WHL\nf 3/3 2/2 1/1\n";
  const auto document = parsed(two);
  ASSERT_TRUE(document);
  const fcePart hb{.name = "HB"};
  const fcePart whl{.name = "WHL"};
  const fcePart empty{.name = "EMPTY", .allowMissing = true};
  const fcePart needed{.name = "NEEDED"};
  // The match is checked both ways: an object in the file without a part is refused, and so is a
  // part without an object unless it allows that.
  EXPECT_EQ(document->meshes({hb}).error().message,
            "unknown object \"WHL\"; retain the original part names");
  EXPECT_EQ(document->meshes({hb, whl, needed}).error().message, "missing object \"NEEDED\"");
  // Results follow the part list, not the file: the absent part yields an empty mesh in its slot,
  // and HB, first in the file, comes out last with its four vertices.
  const auto withEmpty = document->meshes({empty, whl, hb});
  ASSERT_TRUE(withEmpty);
  EXPECT_TRUE(withEmpty->at(0).vertices.empty());
  EXPECT_EQ(withEmpty->at(2).vertices.size(), 4u);
  // Parsing accepts a repeated name; the duplicate is refused only when meshes are matched to
  // parts, even though the second HB is empty.
  const auto twice = parsed(two + "o HB\n");
  EXPECT_EQ(twice->meshes({hb, whl}).error().message, "duplicate object \"HB\"");
}

}  // namespace
