// fce pack, fce create and viv pack --sub on model projects through the real
// binary: unchanged projects give back the model byte for byte, edits in the
// OBJ files and the manifest reach the model, broken projects are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// carModel without the vertex and the triangle that no part claims, so that
// every table is covered by the parts in order.
Model tidyModel() {
  // A vertex has an entry in four parallel lists, so the last one is removed from all four;
  // otherwise their lengths would no longer agree. Tests that edit a project start from this
  // model, because packing an edited project drops unclaimed data and the expected bytes would
  // differ by more than the edit.
  Model m = carModel();
  m.vertices.pop_back();
  m.normals.pop_back();
  m.damagedVertices.pop_back();
  m.damagedNormals.pop_back();
  m.triangles.pop_back();
  return m;
}

// The position of the first byte where the two differ, for failure messages.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  // For "abc" and "abd" this gives sizes 3 and 3 and position 2. If one string is the start of the
  // other, the position is the length of the shorter one.
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at " + std::to_string(at);
}

// Only the first match is replaced. ASSERT_NE needs a function returning void and leaves just this
// function, so after a missing match the caller goes on with the text unchanged and the test is
// marked as failed.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Extracts the model into car.fce.d and returns the project folder.
fs::path extracted(const TempDir& dir, const std::string& model) {
  // Without -o the project folder is named after the input with ".d" added, which the pack
  // commands below rely on.
  writeText(dir.path() / "car.fce", model);
  const RunResult result = trakker(dir, {"fce", "extract", "car.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  return dir.path() / "car.fce.d";
}

// Extracts the model, replaces from with to in its manifest and packs the
// project into out.fce.
RunResult packedWithManifestEdit(const TempDir& dir, const std::string& model,
                                 const std::string& from, const std::string& to) {
  const fs::path project = extracted(dir, model);
  std::string manifest = readText(project / ".zelkresource.json");
  replaceOnce(manifest, from, to);
  writeText(project / ".zelkresource.json", manifest);
  // The result is returned unchecked, so that the caller decides which status it expects.
  return trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
}

TEST(ModelPack, UnchangedProjectsPackToTheSameBytes) {
  // Both layouts are packed: the undamaged tables shared with others, and stored separately.
  for (const bool shared : {true, false}) {
    TempDir dir;
    Model m = carModel();
    m.sharedUndamaged = shared;
    // carModel still holds the vertex and the triangle that no part claims. An unedited project
    // has to give back those as well, although an edited one loses them.
    const std::string model = fceModel(m);
    extracted(dir, model);
    const RunResult result = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary models in full.
    EXPECT_TRUE(readText(dir.path() / "out.fce") == model);
  }
}

TEST(ModelPack, VivPackSubRebuildsTheArchiveWithItsModel) {
  TempDir dir;
  const std::string model = fceModel(carModel());
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", model}, {"carp.txt", "mass=1\n"}}));
  ASSERT_EQ(trakker(dir, {"viv", "extract", "car.viv", "-o", "car", "--sub"}).status, 0);
  std::string obj = readText(dir.path() / "car" / "car.fce" / "model.obj");
  // The newlines on both sides tie the match to a whole line, so a longer number or another kind
  // of line cannot match.
  replaceOnce(obj, "\nv 1 0.5 0\n", "\nv 1.5 0.5 0\n");
  writeText(dir.path() / "car" / "car.fce" / "model.obj", obj);
  const RunResult result = trakker(dir, {"viv", "pack", "car", "-o", "new.viv", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  // This extraction goes without --sub, so car.fce comes out as a plain model file and not as a
  // project folder.
  ASSERT_EQ(trakker(dir, {"viv", "extract", "new.viv", "-o", "again"}).status, 0);
  const std::string packed = readText(dir.path() / "again" / "car.fce");
  EXPECT_NE(packed, model);
  // One vertex takes 116 bytes over all its tables here. A triangle takes 68: a record of 56 bytes
  // and 12 bytes in the table at 0x48.
  EXPECT_EQ(packed.size(), model.size() - 116 - 68) << "the unclaimed vertex and triangle go";
}

TEST(ModelPack, AMovedVertexChangesOnlyItsOwnEntries) {
  for (const bool shared : {true, false}) {
    TempDir dir;
    Model m = tidyModel();
    m.sharedUndamaged = shared;
    const fs::path project = extracted(dir, fceModel(m));
    std::string obj = readText(project / "model.obj");
    replaceOnce(obj, "\nv 1 0.5 0\n", "\nv 1.5 0.5 0\n");
    writeText(project / "model.obj", obj);
    const RunResult result = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
    ASSERT_EQ(result.status, 0) << result.err;

    // The damage offset of the vertex moves with it.
    Model moved = m;
    // OBJ files hold model coordinates and the model holds part-local ones. The body's origin is
    // (0, 0.5, 0), so the edited line "1.5 0.5 0" is the local vertex (1.5, 0, 0) and only x
    // changes. damaged.obj stays as extracted, yet the damaged position is expected to follow.
    moved.vertices[0].x = 1.5f;
    moved.damagedVertices[0].x = 1.5f;
    const std::string packed = readText(dir.path() / "out.fce");
    EXPECT_TRUE(packed == fceModel(moved))
        << "shared " << shared << ": " << firstDifference(packed, fceModel(moved));
  }
}

TEST(ModelPack, ARenamedPartChangesOnlyItsNameField) {
  TempDir dir;
  Model m = tidyModel();
  // Only the stored name is edited. The "object" key that ties the manifest to the OBJ files keeps
  // its value, so the part is still found.
  const RunResult result =
      packedWithManifestEdit(dir, fceModel(m), "\"name\": \":HB\"", "\"name\": \":HX\"");
  ASSERT_EQ(result.status, 0) << result.err;
  m.parts[0].name = ":HX";
  const std::string packed = readText(dir.path() / "out.fce");
  EXPECT_TRUE(packed == fceModel(m)) << firstDifference(packed, fceModel(m));
}

// Reading the tables of a model: the u32 at offset, and element index of the
// table whose offset word is field.
std::uint32_t wordAt(const std::string& model, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // The lowest byte comes first: bytes 01 02 00 00 give 1 + 2 * 256 = 513. The cast to unsigned
    // char keeps a byte such as 0xff from being sign-extended over the higher bits, and at()
    // throws if the model is too short.
    value |= std::uint32_t{static_cast<unsigned char>(model.at(offset + i))} << (8 * i);
  }
  return value;
}

std::string element(const std::string& model, std::size_t field, std::size_t stride,
                    std::size_t index) {
  // Offsets in the header count from the end of the 0x2038-byte header, not from the start of the
  // file. Element 5 of a table with stride 4 thus starts at 0x2038 plus the offset word plus 20.
  return model.substr(0x2038 + wordAt(model, field) + stride * index, stride);
}

std::string fceVecBytes(float x, float y, float z) {
  return vec({x, y, z});
}

TEST(ModelPack, AGrownPartTakesTheDataOfTheNearestDonorVertex) {
  // The body alone: ":HB" with origin (0, 0.5, 0) and the part-local vertices
  // (1, 0, 0), (0, 0, 1), (-1, 0, 0), (0, 1, 0); vertex 1 has a damage offset.
  Model m = tidyModel();
  // Everything but the first part is cut away, and the vertex lists are cut to the same length.
  // With a single object in the OBJ, lines appended at its end belong to the body.
  m.parts.resize(1);
  m.vertices.resize(4);
  m.normals.resize(4);
  m.damagedVertices.resize(4);
  m.damagedNormals.resize(4);
  m.triangles.resize(2);
  const std::string donor = fceModel(m);
  struct Case {
    ModelVec local;  // part-local; model coordinates are 0.5 higher in y
    std::size_t donorVertex;
  };
  // Distances are compared in part-local space. The last point has squared distances 2.5, 0.5, 0.5
  // and 1.5 to the four vertices, so 1 and 2 tie and the lower index wins.
  const std::vector<Case> cases = {
      {{0.125f, 0, 0.875f}, 1},
      {{-0.875f, 0.125f, 0}, 2},
      {{0, 0, 0}, 0},         // as far from all four: the earliest
      {{-0.5f, 0, 0.5f}, 1},  // as far from 1 and 2, farther from 0 and 3
  };
  TempDir dir;
  const fs::path project = extracted(dir, donor);
  std::string obj = readText(project / "model.obj");
  for (const Case& c : cases) {
    // The origin's 0.5 is added to reach model coordinates. to_string prints six decimals, which
    // is enough to write these eighths exactly, so no rounding enters the expected bytes.
    obj += "v " + std::to_string(c.local.x) + " " + std::to_string(c.local.y + 0.5f) + " " +
           std::to_string(c.local.z) + "\n";
  }
  writeText(project / "model.obj", obj);
  const RunResult result = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
  ASSERT_EQ(result.status, 0) << result.err;

  const std::string packed = readText(dir.path() / "out.fce");
  // Both counts have to grow from 4 to 8: the one for the whole model at 0x0C and the one of the
  // first part at 0x520.
  ASSERT_EQ(wordAt(packed, 0x0C), 8u);
  ASSERT_EQ(wordAt(packed, 0x520), 8u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(element(packed, 0x40, 4, k), element(donor, 0x40, 4, k)) << "vertex " << k;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::size_t source = cases[i].donorVertex;
    const std::size_t added = 4 + i;
    // Header offset and stride of the tables whose entries are copied unchanged from the donor
    // vertex. The damaged positions at 0x34 are left out because they are computed and checked
    // below.
    for (const auto& [field, stride] : {std::pair<std::size_t, std::size_t>{0x20, 32},
                                        {0x24, 12},
                                        {0x28, 12},
                                        {0x3C, 4},
                                        {0x40, 4},
                                        {0x44, 4},
                                        {0x18, 12},
                                        {0x38, 12}}) {
      EXPECT_EQ(element(packed, field, stride, added), element(donor, field, stride, source))
          << "case " << i << " table 0x" << std::hex << field;
    }
    // The donor vertex's damage offset, carried over in 32-bit arithmetic.
    const ModelVec v = cases[i].local;
    // Case 0 lies at (0.125, 0, 0.875) and takes vertex 1 at (0, 0, 1), so its damaged position is
    // that vertex's damaged one shifted by (0.125, 0, -0.125). The order of the operations matters
    // for the last bit: first the difference, then the sum.
    const ModelVec old = m.vertices[source];
    const ModelVec damaged = m.damagedVertices[source];
    EXPECT_EQ(element(packed, 0x34, 12, added),
              fceVecBytes((v.x - old.x) + damaged.x, (v.y - old.y) + damaged.y,
                          (v.z - old.z) + damaged.z))
        << "case " << i;
  }
}

TEST(ModelPack, ANullHalfSizeIsComputedFromAllPositions) {
  TempDir dir;
  Model m = tidyModel();
  const fs::path project = extracted(dir, fceModel(m));
  std::string manifest = readText(project / ".zelkresource.json");
  const std::size_t from = manifest.find("\"half_size\": [");
  ASSERT_NE(from, std::string::npos);
  // The array is replaced from its key up to and including the closing bracket, whatever numbers
  // it holds.
  manifest.replace(from, manifest.find(']', from) + 1 - from, "\"half_size\": null");
  writeText(project / ".zelkresource.json", manifest);
  const RunResult result = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
  ASSERT_EQ(result.status, 0) << result.err;
  // x from the vertex (-1, 0.5, 0) of the body, y from (0, 1.5, 0), z from the
  // wheel's (-1, 0.25, 1.6); the donor's own half size is larger on every axis.
  m.halfSize = {1, 1.5f, static_cast<float>(1.5 + double{0.1f})};
  // The half size is the largest absolute model coordinate on each axis, so -1 counts as 1. Since
  // the donor's values are larger, a half size merely carried over would show up here.
  const std::string packed = readText(dir.path() / "out.fce");
  EXPECT_TRUE(packed == fceModel(m)) << firstDifference(packed, fceModel(m));
}

TEST(ModelPack, TablesEmptyInTheDonorGoBehindItsTrailingBytes) {
  // A body of three vertices and no triangles: the triangle table and the
  // per-triangle table 0x48 are empty.
  Model m = tidyModel();
  // The part starts at vertex 0 with three vertices and at triangle 0 with none.
  m.parts = {{":HB", {0, 0.5f, 0}, 0, 3, 0, 0}};
  m.vertices.resize(3);
  m.normals.resize(3);
  m.damagedVertices.resize(3);
  m.damagedNormals.resize(3);
  m.triangles.clear();
  const std::string donor = fceModel(m);
  TempDir dir;
  const fs::path project = extracted(dir, donor);
  std::string obj = readText(project / "model.obj");
  // The material name carries the texture page 2 and the flags 1 into the triangle record. OBJ
  // indices start at 1 and become 0, 1, 2, and the v coordinate is flipped, so "vt 0.25 0" is
  // stored as u 0.25 and v 1 at all three corners.
  obj += "vt 0.25 0\nusemtl fce_t00000002_f00000001\nf 1/1/1 2/1/2 3/1/3\n";
  writeText(project / "model.obj", obj);
  const RunResult result = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
  ASSERT_EQ(result.status, 0) << result.err;

  std::string expected = donor;
  const auto end = static_cast<std::uint32_t>(donor.size() - 0x2038);
  // The triangle is counted twice, for the whole model at 0x08 and for the first part at 0x720.
  put(expected, 0x08, le32(1));
  put(expected, 0x720, le32(1));
  // The new triangle table begins where the donor's data ends, and the table at 0x48 follows its
  // single record of 56 bytes. The bytes have to be appended in the same order.
  put(expected, 0x1C, le32(end));
  put(expected, 0x48, le32(end + 56));
  expected += triangleRecord({2, {0, 1, 2}, {0, 0, 0}, 1, {0.25f, 0.25f, 0.25f}, {1, 1, 1}});
  // There is no donor triangle to copy from, so the new triangle's 12 bytes are zero.
  expected += std::string(12, '\0');
  const std::string packed = readText(dir.path() / "out.fce");
  EXPECT_TRUE(packed == expected) << firstDifference(packed, expected);
}

TEST(ModelPack, UndamagedTablesOverlappingOthersMoveToTheEnd) {
  // The undamaged vertex and normal tables lie on the damaged ones.
  Model m = tidyModel();
  std::string donor = fceModel(m);
  // The offset words of the damaged tables are copied over those of the undamaged ones, so both
  // names lead to the same bytes. The model data itself is not touched.
  put(donor, 0x2C, donor.substr(0x34, 4));
  put(donor, 0x30, donor.substr(0x38, 4));
  TempDir dir;
  const RunResult result =
      packedWithManifestEdit(dir, donor, "\"name\": \":HB\"", "\"name\": \":HX\"");
  ASSERT_EQ(result.status, 0) << result.err;

  // Nothing moved, so every entry keeps the bytes of the damaged entry it lay on.
  const auto table = [](const std::vector<ModelVec>& list) {
    std::string bytes;
    for (const ModelVec& v : list) bytes += vec(v);
    return bytes;
  };
  std::string expected = donor;
  // Three bytes suffice because the new name is as long as the old one, and the rest of the name
  // field stays as it was.
  put(expected, 0xE28, std::string(":HX", 3));
  const auto end = static_cast<std::uint32_t>(donor.size() - 0x2038);
  put(expected, 0x2C, le32(end));
  // The normals start after 12 bytes for each vertex, which is why the positions are appended
  // before them.
  put(expected, 0x30, le32(end + 12 * static_cast<std::uint32_t>(m.vertices.size())));
  expected += table(m.damagedVertices);
  expected += table(m.damagedNormals);
  const std::string packed = readText(dir.path() / "out.fce");
  EXPECT_TRUE(packed == expected) << firstDifference(packed, expected);
}

TEST(ModelPack, AManifestKeyMatchesItsMemberUnderUnicodeCaseFolding) {
  // The long s folds to "s": the key names the texture page count.
  TempDir dir;
  Model m = tidyModel();
  // The replacement ends the key with U+017F instead of "s" and is accepted, whereas the plain
  // "texture_page" in BrokenProjectsAreRefused is an unknown field.
  const RunResult result =
      packedWithManifestEdit(dir, fceModel(m), "\"texture_pages\": 4", "\"texture_page\u017f\": 9");
  ASSERT_EQ(result.status, 0) << result.err;
  m.texturePages = 9;
  const std::string packed = readText(dir.path() / "out.fce");
  EXPECT_TRUE(packed == fceModel(m)) << firstDifference(packed, fceModel(m));
}

TEST(ModelPack, AnAddedPartIsWrittenAndExtractsAgain) {
  TempDir dir;
  const fs::path project = extracted(dir, fceModel(tidyModel()));
  std::string obj = readText(project / "model.obj");
  // Negative OBJ indices count back from the latest line: -3 is the first of the three new
  // vertices and -1 the new texture point. The face therefore fits whatever number of vertices
  // comes before it.
  obj +=
      "o SPOILER\nv 0 2 2\nv 1 2 2\nv 0 3 2\nvt 0 0\nusemtl fce_t00000001_f00000001\n"
      "f -3/-1 -2/-1 -1/-1\n";
  writeText(project / "model.obj", obj);
  std::string manifest = readText(project / ".zelkresource.json");
  // The anchor is the end of the parts list, so the new entry is inserted after the last part and
  // brings its own leading comma. A null source_part marks a part without a donor.
  replaceOnce(manifest, "\n    ],\n    \"dummies\"",
              ",\n      {\"object\": \"SPOILER\", \"name\": \":SPOILER\", \"origin\": [0, 2, 2], "
              "\"source_part\": null}\n    ],\n    \"dummies\"");
  writeText(project / ".zelkresource.json", manifest);
  const RunResult packed = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
  ASSERT_EQ(packed.status, 0) << packed.err;

  const RunResult again = trakker(dir, {"fce", "extract", "out.fce"});
  ASSERT_EQ(again.status, 0) << again.err;
  // The new part is the fourth, hence index 003, and the colon of its stored name appears as an
  // underscore in the object name. Its vertices come back in model coordinates although its origin
  // is (0, 2, 2).
  EXPECT_NE(readText(dir.path() / "out.fce.d" / ".zelkresource.json")
                .find("\"object\": \"part_003__SPOILER\""),
            std::string::npos);
  EXPECT_NE(readText(dir.path() / "out.fce.d" / "model.obj")
                .find("o part_003__SPOILER\nv 0 2 2\nv 1 2 2\nv 0 3 2\n"),
            std::string::npos);
}

TEST(ModelPack, BrokenProjectsAreRefused) {
  struct Case {
    std::string file;
    std::string from;
    std::string to;
    std::string message;
  };
  // An empty "from" means that the file is written whole. The other cases change one spot of an
  // extracted project: corner order, a missing face, a face of four corners, a renamed object and
  // a misspelt manifest key.
  const std::vector<Case> cases = {
      {"notes.txt", "", "notes", "error: unreferenced project file notes.txt\n"},
      {"damaged.obj", "f 1/1/1 2/2/2 2/3/2\n", "f 2/1/2 1/2/1 2/3/2\n",
       "error: damaged.obj: part_000__HB vertex order/topology must match model.obj\n"},
      {"damaged.obj", "f 1/1/1 2/2/2 2/3/2\n", "",
       "error: damaged.obj: part_000__HB topology must match model.obj\n"},
      {"model.obj", "f 1/1/1 2/2/2 2/3/2\n", "f 1/1/1 2/2/2 2/3/2 1/1/1\n",
       "error: model.obj: line 20: FCE requires triangles; triangulate faces before exporting\n"},
      {"model.obj", "o part_001_Wheel_FL\n", "o wheel\n",
       "error: model.obj: unknown object \"wheel\"; retain the original part names\n"},
      {".zelkresource.json", "\"texture_pages\"", "\"texture_page\": 1, \"texture_pages\"",
       "error: .zelkresource.json: unknown field \"texture_page\"\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path project = extracted(dir, fceModel(carModel()));
    // notes.txt does not exist in an extracted project, so a missing file starts out as empty
    // text.
    std::string content = fs::exists(project / c.file) ? readText(project / c.file) : "";
    if (c.from.empty()) {
      content = c.to;
    } else {
      replaceOnce(content, c.from, c.to);
    }
    writeText(project / c.file, content);
    const RunResult result = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_EQ(result.err, c.message);
    // A refused project must not leave a partial or empty model behind.
    EXPECT_FALSE(fs::exists(dir.path() / "out.fce"));
  }
}

TEST(ModelCreate, BuildsAModelThatExtracts) {
  TempDir dir;
  // The vertices span a box from (0, 0, 0) to (2, 4, 2), from which the numbers below follow.
  writeText(dir.path() / "model.obj",
            "o HB\nv 0 0 0\nv 2 0 0\nv 0 4 2\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
  const RunResult created = trakker(dir, {"fce", "create", "model.obj"});
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out, "created model.fce from model.obj (8736 bytes)\n");
  const std::string model = readText(dir.path() / "model.fce");
  // The header takes 0x2038 = 8248 bytes, the three vertices 140 each and the triangle 68, which
  // adds up to the 8736 bytes reported above.
  ASSERT_EQ(model.size(), 0x2038u + 420 + 68);
  // The stored name gets a leading colon. The explicit length 4 makes the comparison include the
  // terminating zero byte, which a plain literal would lose.
  EXPECT_EQ(model.substr(0xE28, 4), std::string(":HB\0", 4));
  // The origin is the middle of the box, not the mean of the vertices, which would be (2/3, 4/3,
  // 2/3).
  EXPECT_EQ(model.substr(0x120, 12), vec({1, 2, 1}));
  EXPECT_EQ(model.substr(0x4C, 12), vec({2, 4, 2}));
  // Vertices are stored relative to the origin: (0, 0, 0) minus (1, 2, 1). Extraction adds the
  // origin again, so the OBJ below shows the input coordinates.
  EXPECT_EQ(model.substr(0x2038, 12), vec({-1, -2, -1}));

  const RunResult again = trakker(dir, {"fce", "extract", "model.fce"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(readText(dir.path() / "model.fce.d" / "model.obj")
                .find("o part_000__HB\nv 0 0 0\nv 2 0 0\nv 0 4 2\n"),
            std::string::npos);
}

TEST(ModelCreate, ADamagedFileGivesTheDamagedState) {
  TempDir dir;
  const std::string head = "o HB\nv 0 0 0\nv 2 0 0\nv 0 4 2\nvt 0 0\nvt 1 0\nvt 0 1\n";
  writeText(dir.path() / "model.obj", head + "f 1/1 2/2 3/3\n");
  // This file moves a vertex, which is allowed, and also swaps two corners of the face, which is
  // what gets it refused.
  writeText(dir.path() / "broken.obj",
            "o HB\nv 0 0 0\nv 2 0 0\nv 0 4 3\nvt 0 0\nvt 1 0\n"
            "vt 0 1\nf 1/1 3/3 2/2\n");
  // The additional object XX has no counterpart in model.obj. Its face reuses the vertices above,
  // since OBJ numbering runs across objects.
  writeText(dir.path() / "other.obj", head + "f 1/1 2/2 3/3\no XX\nf 1/1 2/2 3/3\n");
  const RunResult broken =
      trakker(dir, {"fce", "create", "model.obj", "--damaged", "broken.obj", "-o", "a.fce"});
  EXPECT_EQ(broken.err, "error: damaged.obj: HB vertex order/topology must match model.obj\n");
  const RunResult other =
      trakker(dir, {"fce", "create", "model.obj", "--damaged", "other.obj", "-o", "a.fce"});
  EXPECT_EQ(other.err,
            "error: damaged OBJ: unknown object \"XX\"; retain the original part names\n");

  writeText(dir.path() / "dented.obj", head + "f 1/1 2/2 3/3\n");
  std::string dented = readText(dir.path() / "dented.obj");
  // Only a position changes here, from y 4 to y 3. The faces still match model.obj, so the file is
  // taken as the damaged state.
  replaceOnce(dented, "v 0 4 2\n", "v 0 3 2\n");
  writeText(dir.path() / "dented.obj", dented);
  ASSERT_EQ(
      trakker(dir, {"fce", "create", "model.obj", "--damaged", "dented.obj", "-o", "a.fce"}).status,
      0);
  ASSERT_EQ(trakker(dir, {"fce", "extract", "a.fce"}).status, 0);
  EXPECT_NE(readText(dir.path() / "a.fce.d" / "damaged.obj").find("\nv 0 3 2\n"),
            std::string::npos);
}

TEST(ModelCreate, RefusesFilesThatMakeNoModel) {
  // Names are compared and measured after the colon is added: "HB" and ":HB" collide, and 63
  // letters become 64 bytes, one over the limit. The first case has no "o" line and therefore no
  // named object at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"v 0 0 0\n", "error: model needs 1..64 named objects\n"},
      {"o HB\nv 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\no :HB\nf 1/1 1/1 1/1\n",
       "error: duplicate FCE part name \":HB\"\n"},
      {"o HB\nv 0 0 0\n", "error: object \"HB\" has no triangles\n"},
      {"o HB\nusemtl fce_t0003\n",
       "error: model OBJ: line 2: unknown material \"fce_t0003\"; retain "
       "fce_tXXXXXXXX_fXXXXXXXX names\n"},
      {"o HB\nv 0 0 0\nvt 0 0\nusemtl fce_tffffffff_f00000001\nf 1/1 1/1 1/1\n",
       "error: texture page cannot be represented\n"},
      {"o " + std::string(63, 'A') + "\nv 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n",
       "error: part 0 name must be at most 63 printable ASCII bytes\n"},
  };
  for (const auto& [obj, message] : cases) {
    TempDir dir;
    writeText(dir.path() / "model.obj", obj);
    const RunResult result = trakker(dir, {"fce", "create", "model.obj"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, message);
    EXPECT_FALSE(fs::exists(dir.path() / "model.fce"));
  }
}

}  // namespace
