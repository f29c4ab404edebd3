// Model projects through the real Blender: fce extract, Blender's own OBJ
// importer and exporter with the settings the README gives modders, fce pack.
// What the OBJ files cannot carry must stay on its vertices and triangles;
// positions and texture coordinates come back as precise as Blender writes
// them (six decimals). Each test starts Blender once, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Header positions of the part range words and of the table offset words.
constexpr std::size_t kHeaderSize = 0x2038;
constexpr std::size_t kPartCount = 0x11C;
constexpr std::size_t kPartOrigins = 0x120;
constexpr std::size_t kPartFirstVertex = 0x420;
constexpr std::size_t kPartVertexCount = 0x520;
constexpr std::size_t kPartFirstTriangle = 0x620;
constexpr std::size_t kPartTriangleCount = 0x720;
constexpr std::size_t kVertexTable = 0x14;
constexpr std::size_t kNormalTable = 0x18;
constexpr std::size_t kTriangleTable = 0x1C;
constexpr std::size_t kUndamagedVertexTable = 0x2C;
constexpr std::size_t kUndamagedNormalTable = 0x30;
constexpr std::size_t kDamagedVertexTable = 0x34;
constexpr std::size_t kDamagedNormalTable = 0x38;

struct Table {
  std::size_t field;
  std::size_t stride;
  bool perTriangle;
  const char* name;
};

// The tables that the OBJ files cannot carry: their bytes belong to the
// vertices (or triangles) and must stay with them.
constexpr std::array<Table, 7> kUninterpretedTables = {{
    {0x20, 32, false, "reserved1"},
    {0x24, 12, false, "reserved2"},
    {0x28, 12, false, "reserved3"},
    {0x3C, 4, false, "reserved4"},
    {0x40, 4, false, "animation"},
    {0x44, 4, false, "reserved5"},
    {0x48, 12, true, "reserved6"},
}};

constexpr std::array<std::size_t, 3> kPositionTables = {kVertexTable, kDamagedVertexTable,
                                                        kUndamagedVertexTable};

#ifndef _WIN32
bool blenderOnPath() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::error_code error;
    if (!folder.empty() && fs::is_regular_file(fs::path(folder) / "blender", error)) return true;
  }
  return false;
}
#endif

// Skips the test where Blender cannot run: on the Windows build and without a
// blender program on PATH.
#ifdef _WIN32
#define SKIP_WITHOUT_BLENDER() GTEST_SKIP() << "Blender runs only in the native build"
#else
#define SKIP_WITHOUT_BLENDER() \
  if (!blenderOnPath()) GTEST_SKIP() << "blender is not on PATH"
#endif

#ifndef _WIN32
// Opens the project's model.obj in Blender and exports it over itself; extra
// words go to the script (--normals, --move OBJECT DX DY DZ).
void editInBlender(const fs::path& project, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {
      "-b", "--factory-startup", "--python-exit-code",
      "1",  "--python",          std::string(BLENDER_SCRIPTS) + "/round_trip.py",
      "--", project.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult result = runProgram("blender", args);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}
#else
void editInBlender(const fs::path&, const std::vector<std::string>& = {}) {}
#endif

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

ModelVec unit(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  return {x / length, y / length, z / length};
}

// A model shaped like the game's cars: a body ":HB" (a closed pyramid of five
// vertices and six triangles in three materials), a wheel (a quad of two
// triangles), an empty part ":HLFW", and a light ":LTS" far from the centre;
// two dummies, two colour sets, damaged geometry that differs, undamaged
// tables apart from the vertex and normal tables, and texture coordinates
// that six decimals cannot hold exactly.
Model blenderModel() {
  Model m;
  m.parts = {
      {":HB", {0, 0.5f, 0.25f}, 0, 5, 0, 6},
      {"Wheel FL  ", {-1, 0.25f, 1.5f}, 5, 4, 6, 2},
      {":HLFW", {0.5f, 0.5f, -2}, 9, 0, 8, 0},
      {":LTS", {12.5f, 0.75f, -30.25f}, 9, 3, 8, 1},
  };
  m.dummies = {{"FRONT_LIGHT", {0.75f, 0.5f, -2}}, {"R_TAIL", {-0.75f, 0.5f, 2}}};
  m.colors = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}},
              {{200, 201, 202, 203}, {0, 0, 255, 255}, {17, 18, 19, 20}, {255, 254, 253, 252}}};
  m.vertices = {
      {1, 0, 1},
      {-1, 0, 1},
      {-1, 0, -1},
      {1, 0, -1},
      {0.012345679f, 0.7654321f, -0.00098765f},
      {0, -0.3f, -0.3f},
      {0, 0.3f, -0.3f},
      {0, 0.3f, 0.3f},
      {0, -0.3f, 0.3f},
      {0.123457f, 0, 0},
      {0, 0.33333334f, 0},
      {-0.1f, 0.2f, 1.0e-5f},
  };
  m.normals = {
      unit(1, -1, 1), unit(-1, -1, 1), unit(-1, -1, -1), unit(1, -1, -1), {0, 1, 0}, {-1, 0, 0},
      {-1, 0, 0},     {-1, 0, 0},      {-1, 0, 0},       {0, 0, 1},       {0, 0, 1}, {0, 0, 1},
  };
  m.damagedVertices = m.vertices;
  m.damagedVertices[4] = {0.1f, 0.5432109f, -0.05f};
  m.damagedVertices[7] = {0.05f, 0.25f, 0.3f};
  m.damagedNormals = m.normals;
  m.damagedNormals[4] = unit(0.2f, 1, 0);
  m.triangles = {
      {0, {0, 1, 2}, {11, 12, 13}, 1, {0, 1, 0.5f}, {0, 0, 1}},
      {0, {0, 2, 3}, {14, 15, 16}, 1, {0, 1, 1}, {0, 1, 0}},
      {1, {0, 4, 1}, {0, 0, 0}, 0x105, {0.1f, 0.9f, 0.5f}, {0.9f, 0.9f, 0.1f}},
      {1, {1, 4, 2}, {17, 0, 18}, 0x105, {0.1f, 0.9f, 0.5f}, {0.9f, 0.9f, 0.1f}},
      {2, {2, 4, 3}, {19, 20, 21}, 0x002, {0.33333334f, 0.6666667f, 0.5f}, {0.2f, 0.2f, 0.7f}},
      {2, {3, 4, 0}, {22, 23, 24}, 0x002, {0.6666667f, 0.33333334f, 0.5f}, {0.2f, 0.2f, 0.7f}},
      {0, {0, 2, 1}, {31, 32, 33}, 0x10, {0.125f, 0.875f, 0.875f}, {0.125f, 0.125f, 0.875f}},
      {0, {0, 3, 2}, {34, 35, 36}, 0x10, {0.125f, 0.875f, 0.125f}, {0.125f, 0.875f, 0.875f}},
      {2, {0, 1, 2}, {41, 42, 43}, 0x8, {0.01f, 0.99f, 0.123456789f}, {0.3f, 0.6f, 0.9f}},
  };
  m.halfSize = {13, 1.5f, 31};
  m.texturePages = 3;
  m.sharedUndamaged = false;
  return m;
}

std::uint32_t u32(const std::string& data, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
  }
  return value;
}

float f32(const std::string& data, std::size_t offset) {
  return std::bit_cast<float>(u32(data, offset));
}

std::size_t tableStart(const std::string& data, std::size_t field) {
  return kHeaderSize + u32(data, field);
}

std::size_t tableSize(const std::string& data, std::size_t stride, bool perTriangle) {
  return stride * u32(data, perTriangle ? 0x08 : 0x0C);
}

// Position tables hold part-local positions; the change is measured in model
// coordinates, where Blender rounds to six decimals.
struct PartOf {
  std::vector<std::size_t> part;  // per vertex
  explicit PartOf(const std::string& data) {
    part.assign(u32(data, 0x0C), 0);
    for (std::size_t p = 0; p < u32(data, kPartCount); ++p) {
      const std::uint32_t first = u32(data, kPartFirstVertex + 4 * p);
      for (std::uint32_t k = 0; k < u32(data, kPartVertexCount + 4 * p); ++k) part[first + k] = p;
    }
  }
};

// How far a round trip may move a coordinate of a vertex at model position p:
// what six decimals lose, the 32-bit roundings on the way in and out, and the
// axis turns of the importer and the exporter, whose cosine of 90 degrees is
// -4.4e-8 in 32 bits and so leaks that share of the other coordinates in.
double positionTolerance(const std::array<double, 3>& p) {
  const double largest = std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])});
  return 5e-7 + 3e-7 * largest;
}

// Compares the rebuilt model with the donor: the same header and layout, the
// same bytes in every uninterpreted table and between the tables, the same
// triangles, texture coordinates within 1e-6, and positions within the
// tolerance, those of the part moved shifted by offset. Gives the largest
// coordinate change seen (offset taken off).
double expectSameModel(const std::string& donor, const std::string& rebuilt,
                       std::size_t movedPart = SIZE_MAX, ModelVec offset = {}) {
  EXPECT_EQ(rebuilt.size(), donor.size());
  EXPECT_TRUE(rebuilt.substr(0, kHeaderSize) == donor.substr(0, kHeaderSize))
      << "the header keeps counts, names, origins, dummies, colours and table offsets";
  if (rebuilt.size() != donor.size() || rebuilt.compare(0, kHeaderSize, donor, 0, kHeaderSize)) {
    return 0;
  }

  // Bytes of no table (gaps, trailing bytes) stay as they were.
  std::vector<bool> inTable(donor.size(), false);
  const auto mark = [&](std::size_t field, std::size_t stride, bool perTriangle) {
    const std::size_t start = tableStart(donor, field);
    std::fill_n(inTable.begin() + static_cast<std::ptrdiff_t>(start),
                tableSize(donor, stride, perTriangle), true);
  };
  for (const Table& table : kUninterpretedTables) {
    mark(table.field, table.stride, table.perTriangle);
    const std::size_t start = tableStart(donor, table.field);
    const std::size_t size = tableSize(donor, table.stride, table.perTriangle);
    EXPECT_TRUE(rebuilt.substr(start, size) == donor.substr(start, size)) << table.name;
  }
  for (const std::size_t field :
       {kVertexTable, kNormalTable, kUndamagedVertexTable, kUndamagedNormalTable,
        kDamagedVertexTable, kDamagedNormalTable}) {
    mark(field, 12, false);
  }
  mark(kTriangleTable, 56, true);
  for (std::size_t at = 0; at < donor.size(); ++at) {
    if (!inTable[at] && at >= kHeaderSize) {
      EXPECT_EQ(rebuilt[at], donor[at]) << "byte " << at << " between tables";
    }
  }

  const std::size_t triangles = tableStart(donor, kTriangleTable);
  for (std::size_t t = 0; t < u32(donor, 0x08); ++t) {
    const std::size_t record = triangles + 56 * t;
    EXPECT_TRUE(rebuilt.substr(record, 32) == donor.substr(record, 32))
        << "texture, vertices, reserved words and flags of triangle " << t;
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_NEAR(f32(rebuilt, record + 32 + 4 * c), f32(donor, record + 32 + 4 * c), 1e-6)
          << "texture coordinate " << c << " of triangle " << t;
    }
  }

  double largest = 0;
  const PartOf owner(donor);
  for (const std::size_t field : kPositionTables) {
    for (std::size_t k = 0; k < owner.part.size(); ++k) {
      const std::size_t p = owner.part[k];
      const std::array<float, 3> shift =
          p == movedPart ? std::array{offset.x, offset.y, offset.z} : std::array{0.f, 0.f, 0.f};
      std::array<double, 3> before{};
      std::array<double, 3> after{};
      for (std::size_t a = 0; a < 3; ++a) {
        const std::size_t at = tableStart(donor, field) + 12 * k + 4 * a;
        const double origin = f32(donor, kPartOrigins + 12 * p + 4 * a);
        before[a] = origin + f32(donor, at) + shift[a];
        after[a] = origin + f32(rebuilt, at);
      }
      for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_LE(std::abs(after[a] - before[a]), positionTolerance(before))
            << "table 0x" << std::hex << field << std::dec << " vertex " << k << " axis " << a;
        largest = std::max(largest, std::abs(after[a] - before[a]));
      }
    }
  }
  return largest;
}

// The "v" lines of an OBJ text, by object.
std::map<std::string, std::vector<std::array<double, 3>>> positionsByObject(
    const std::string& text) {
  std::map<std::string, std::vector<std::array<double, 3>>> objects;
  std::istringstream lines(text);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string keyword;
    fields >> keyword;
    if (keyword == "o") fields >> current;
    if (keyword == "v") {
      std::array<double, 3> v{};
      fields >> v[0] >> v[1] >> v[2];
      objects[current].push_back(v);
    }
  }
  return objects;
}

fs::path extracted(const TempDir& dir, const std::string& model) {
  writeText(dir.path() / "car.fce", model);
  const RunResult result = trakker(dir, {"fce", "extract", "car.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  return dir.path() / "car.fce.d";
}

std::string packedLine(const fs::path& project, const fs::path& output) {
  return "packed " + project.string() + " into " + output.string() + " (" +
         std::to_string(fs::file_size(output)) + " bytes)\n";
}

TEST(Blender, ARoundTripKeepsEveryPartAndWhatTheOBJCannotCarry) {
  SKIP_WITHOUT_BLENDER();
  TempDir dir;
  const std::string donor = fceModel(blenderModel());
  const fs::path project = extracted(dir, donor);
  const std::string exported = readText(project / "model.obj");
  editInBlender(project);
  ASSERT_NE(readText(project / "model.obj"), exported) << "Blender wrote model.obj";

  const fs::path output = dir.path() / "out.fce";
  const RunResult packed = trakker(dir, {"fce", "pack", project.string(), "-o", output.string()});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, "") << "no part changed its vertex or triangle count";
  EXPECT_EQ(packed.out, packedLine(project, output));
  const double largest = expectSameModel(donor, readText(output));
  RecordProperty("largest_coordinate_change", std::to_string(largest));
  std::cout << "largest coordinate change of a round trip through Blender: " << largest << "\n";
}

TEST(Blender, MovingOnePartInBlenderMovesOnlyThatPart) {
  SKIP_WITHOUT_BLENDER();
  TempDir dir;
  const std::string donor = fceModel(blenderModel());
  const fs::path project = extracted(dir, donor);
  const std::string manifest = readText(project / ".zelkresource.json");
  const std::string modelOBJ = readText(project / "model.obj");
  const std::string damagedOBJ = readText(project / "damaged.obj");
  const ModelVec offset = {0.25f, -0.5f, 1};
  editInBlender(project, {"--move", "part_001_Wheel_FL", "0.25", "-0.5", "1"});

  const fs::path output = dir.path() / "out.fce";
  const RunResult packed = trakker(dir, {"fce", "pack", project.string(), "-o", output.string()});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  expectSameModel(donor, readText(output), 1, offset);

  // Extracted again, only the wheel's positions differ, in both states (the
  // damage offset moves with its vertex).
  ASSERT_EQ(trakker(dir, {"fce", "extract", "out.fce", "-o", "again"}).status, 0);
  const fs::path again = dir.path() / "again";
  EXPECT_EQ(readText(again / ".zelkresource.json"), manifest);
  for (const auto& [file, before] :
       {std::pair{"model.obj", modelOBJ}, std::pair{"damaged.obj", damagedOBJ}}) {
    const auto old = positionsByObject(before);
    const auto now = positionsByObject(readText(again / file));
    ASSERT_EQ(now.size(), old.size()) << file;
    for (const auto& [object, positions] : old) {
      const bool moved = object == "part_001_Wheel_FL";
      ASSERT_EQ(now.at(object).size(), positions.size()) << file << " " << object;
      for (std::size_t k = 0; k < positions.size(); ++k) {
        const std::array<double, 3> shift =
            moved ? std::array<double, 3>{0.25, -0.5, 1} : std::array<double, 3>{0, 0, 0};
        const std::array<double, 3> expected = {
            positions[k][0] + shift[0], positions[k][1] + shift[1], positions[k][2] + shift[2]};
        for (std::size_t a = 0; a < 3; ++a) {
          EXPECT_LE(std::abs(now.at(object)[k][a] - expected[a]), positionTolerance(expected))
              << file << " " << object << " vertex " << k << " axis " << a;
        }
      }
    }
  }
}

// The lines "f" of an object name their corners as v/vt/vn; the reader gives
// every distinct pair of vertex and normal its own vertex.
std::map<std::string, std::size_t> vertexNormalPairs(const std::string& obj) {
  std::map<std::string, std::vector<std::string>> pairs;
  std::istringstream lines(obj);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string keyword;
    fields >> keyword;
    if (keyword == "o") fields >> current;
    if (keyword != "f") continue;
    std::string corner;
    while (fields >> corner) {
      const std::size_t first = corner.find('/');
      const std::size_t second = corner.find('/', first + 1);
      pairs[current].push_back(corner.substr(0, first) + "/" + corner.substr(second + 1));
    }
  }
  std::map<std::string, std::size_t> counts;
  for (auto& [object, list] : pairs) {
    std::ranges::sort(list);
    counts[object] = static_cast<std::size_t>(std::unique(list.begin(), list.end()) - list.begin());
  }
  return counts;
}

TEST(Blender, NormalsThatSplitVerticesAreReportedOnPacking) {
  SKIP_WITHOUT_BLENDER();
  TempDir dir;
  const Model model = blenderModel();
  const fs::path project = extracted(dir, fceModel(model));
  editInBlender(project, {"--normals"});

  // Blender writes each corner's normal with noise in the fourth decimal, so
  // a vertex shared by faces may get two normals and become two vertices.
  const std::map<std::string, std::size_t> counts =
      vertexNormalPairs(readText(project / "model.obj"));
  const std::map<std::string, std::size_t> donorParts = {
      {"part_000__HB", 0}, {"part_001_Wheel_FL", 1}, {"part_003__LTS", 3}};
  std::string warnings;
  for (const auto& [object, part] : donorParts) {
    const ModelPart& p = model.parts[part];
    if (counts.at(object) == p.vertexCount) continue;
    warnings += "warning: " + project.string() + ": part " + p.name + " (object " + object +
                ") had " + std::to_string(p.vertexCount) + " vertices and has " +
                std::to_string(counts.at(object)) +
                " vertices; each takes the data of the nearest original vertex (export the OBJ "
                "without normals to keep the vertices)\n";
  }
  ASSERT_NE(warnings, "") << "Blender 3.4 splits vertices of the body when it exports normals";

  const fs::path output = dir.path() / "out.fce";
  const RunResult packed = trakker(dir, {"fce", "pack", project.string(), "-o", output.string()});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, warnings);
  EXPECT_EQ(packed.out, packedLine(project, output));
}

}  // namespace
