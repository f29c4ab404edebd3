// The FCE4 layout through the package's public functions: the check of every
// count, table, coordinate and corner of a model, its geometry table sections,
// the accessors and the triangle records, on models laid out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/triangles.hpp"
#include "resources/project/project.hpp"
#include "tests/support/model_faults.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"

namespace {

using namespace testing_support;

// A read that fails answers 0, so data cut too short looks like a zero word here and shows up only
// in the value a test compares.
std::uint32_t word(const std::string& data, std::size_t offset) {
  return common::ByteReader(bytesOf(data)).from(offset).u32le().value_or(0);
}

// Four bytes replace four, so the length and every later offset stay as they were. The offset must
// leave at least four bytes before the end, or the data would grow.
void setWord(std::string& data, std::size_t offset, std::uint32_t value) {
  data.replace(offset, 4, le32(value));
}

void setFloat(std::string& data, std::size_t offset, float value) {
  data.replace(offset, 4, f32(value));
}

// Where the table of the offset word at field starts in the file.
std::size_t tableStart(const std::string& data, std::size_t field) {
  // Offset words count from the end of the 0x2038-byte header, not from the start of the file: a
  // word of 0 means a table at 0x2038.
  return 0x2038 + word(data, field);
}

// An empty result means the model was accepted, so the cases below can give an empty message for a
// change the check must let through.
std::string validation(const std::string& data) {
  const auto valid = resources::Validate("fce", bytesOf(data), 0);
  return valid ? "" : valid.error().message;
}

// A header with the version word and nothing else.
std::string bareHeader() {
  // With every count and offset at zero, each table is empty and starts right behind the header,
  // which is also the end of the file. The check accepts that, so a test can change one word and
  // see its effect alone.
  std::string data(0x2038, '\0');
  setWord(data, 0, 0x00101014);
  return data;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(FceLayout, CutsAModelIntoItsGeometryTables) {
  const std::string model = fceModel(carModel());
  resources::project manifest;
  manifest.Format = "fce";
  ASSERT_TRUE(manifest.parse(bytesOf(model)));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"vertices.json", "vec3"},         {"normals.json", "vec3"},
      {"triangles.json", "triangles"},   {"reserved1.bin", "raw"},
      {"reserved2.bin", "raw"},          {"reserved3.bin", "raw"},
      {"damaged_vertices.json", "vec3"}, {"damaged_normals.json", "vec3"},
      {"reserved4.bin", "raw"},          {"animation.bin", "raw"},
      {"reserved5.bin", "raw"},          {"reserved6.bin", "raw"},
  };
  ASSERT_EQ(manifest.Sections.size(), expected.size());
  // The list leaves out 0x2C and 0x30, the offsets of the two undamaged vector tables. They are
  // checked with the rest but get no section of their own, which is why they may overlap another
  // table.
  const std::vector<std::size_t> fields = {0x14, 0x18, 0x1C, 0x20, 0x24, 0x28,
                                           0x34, 0x38, 0x3C, 0x40, 0x44, 0x48};
  // A vector takes 12 bytes and a triangle 56, so 96 is a table of 8 vectors and 224 one of 4
  // triangles.
  const std::vector<std::int64_t> sizes = {96, 96, 224, 256, 96, 96, 96, 96, 32, 32, 32, 48};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const resources::section& s = manifest.Sections[i];
    EXPECT_EQ(s.File, expected[i].first);
    EXPECT_EQ(s.Encoding, expected[i].second);
    EXPECT_EQ(s.Offset, static_cast<std::int64_t>(tableStart(model, fields[i]))) << s.File;
    EXPECT_EQ(s.Size, sizes[i]) << s.File;
  }
  // The offset words of a model are not recorded as fixups, unlike the directory offsets of a
  // texture container.
  EXPECT_TRUE(manifest.Fixups.empty());
  EXPECT_EQ(validation(model), "");
}

TEST(FceLayout, ABareHeaderHasNoSectionsAndCoversAsOneGap) {
  const std::string header = bareHeader();
  resources::project manifest;
  manifest.Format = "fce";
  ASSERT_TRUE(manifest.parse(bytesOf(header)));
  EXPECT_TRUE(manifest.Sections.empty());
  // Parsing names the known tables only; cover then takes up the bytes that no section holds, here
  // the whole header.
  ASSERT_TRUE(manifest.cover(bytesOf(header)));
  ASSERT_EQ(manifest.Sections.size(), 1u);
  EXPECT_EQ(manifest.Sections[0].File, "opaque_00000000.bin");
  EXPECT_EQ(manifest.Sections[0].Size, 0x2038);
}

TEST(FceLayout, AnswersEveryBrokenFieldWithItsMessage) {
  const std::string model = fceModel(carModel());
  // The limits are probed one step beyond: 65 parts where 64 fit, a 48-byte table with 47 bytes
  // left, a 96-byte table with 95 left. The vertex count of 2^32 - 1 would wrap when multiplied by
  // 12 in 32 bits, so the size has to be worked out in a wider type.
  std::vector<BrokenModel> cases = {
      {"one byte short of a header", [](std::string& d) { d.resize(0x2037); },
       "truncated FCE4 header (need 0x2038 bytes)"},
      {"another version", [](std::string& d) { setWord(d, 0, 0x00101015); },
       "unsupported FCE version 0x101015 (expected ZELK FCE4 0x101014)"},
      {"65 parts", [](std::string& d) { setWord(d, 0x11C, 65); },
       "FCE dummy, part or color count exceeds header capacity"},
      {"17 dummies", [](std::string& d) { setWord(d, 0x58, 17); },
       "FCE dummy, part or color count exceeds header capacity"},
      {"17 colours", [](std::string& d) { setWord(d, 0x820, 17); },
       "FCE dummy, part or color count exceeds header capacity"},
      {"a part count of 2^32 - 1", [](std::string& d) { setWord(d, 0x11C, 0xFFFFFFFF); },
       "FCE dummy, part or color count exceeds header capacity"},
      {"a vertex count above the tables", [](std::string& d) { setWord(d, 0x0C, 0x10000000); },
       "vertices.json outside file"},
      {"a vertex count of 2^32 - 1", [](std::string& d) { setWord(d, 0x0C, 0xFFFFFFFF); },
       "vertices.json outside file"},
      {"a triangle count above the table", [](std::string& d) { setWord(d, 0x08, 0x01000000); },
       "triangles.json outside file"},
      {"a table offset past the end", [](std::string& d) { setWord(d, 0x40, 0xFFFFFFFF); },
       "animation.bin outside file"},
      {"a table that runs past the end",
       [](std::string& d) { setWord(d, 0x48, static_cast<std::uint32_t>(d.size() - 0x2038 - 47)); },
       "reserved6.bin outside file"},
      {"an undamaged table past the end",
       [](std::string& d) { setWord(d, 0x30, static_cast<std::uint32_t>(d.size() - 0x2038 - 95)); },
       "invalid undamaged vector table at header offset 0x30"},
      {"an undamaged table that overlaps the triangles",
       [](std::string& d) { setWord(d, 0x2C, word(d, 0x1C)); }, ""},
      {"a part one vertex longer than the table", [](std::string& d) { setWord(d, 0x520 + 8, 2); },
       "part 2 outside geometry tables"},
      {"a part whose first vertex lies past the table",
       [](std::string& d) { setWord(d, 0x420 + 4, 9); }, "part 1 outside geometry tables"},
      {"a part whose counts wrap around",
       [](std::string& d) {
         // In 32 bits the first triangle 2 plus the count 0xFFFFFFFF wraps to 1, which would look
         // like an end inside the table.
         setWord(d, 0x620 + 4, 2);
         setWord(d, 0x720 + 4, 0xFFFFFFFF);
       },
       "part 1 outside geometry tables"},
      {"parts that overlap",
       [](std::string& d) {
         // Part 1 now starts at vertex 0 and claims all 8 vertices, so it shares some with its
         // neighbours. Parts may overlap as long as each stays inside the table.
         setWord(d, 0x420 + 4, 0);
         setWord(d, 0x520 + 4, 8);
       },
       ""},
      {"two tables at one offset", [](std::string& d) { setWord(d, 0x18, word(d, 0x14)); },
       "invalid or overlapping section normals.json"},
  };
  // The same faults run through the check of a written model in the stream check test, so both
  // checks are held to one set of messages.
  for (BrokenModel& shared : brokenGeometry()) cases.push_back(std::move(shared));
  for (const BrokenModel& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a fresh copy, so no fault carries over into the next case.
    std::string broken = model;
    c.change(broken);
    EXPECT_EQ(validation(broken), c.error);
  }
}

TEST(FceLayout, AnEmptyTableMayStartAtTheEndButNotBehindIt) {
  std::string header = bareHeader();
  setWord(header, 0x18, 0);
  EXPECT_EQ(validation(header), "");
  header += "tail";
  setWord(header, 0x18, 4);
  EXPECT_EQ(validation(header), "");
  // The four bytes of tail put the end of the file at offset 4. Offset 8 lies behind it and is
  // refused although the table holds no vectors.
  setWord(header, 0x18, 8);
  EXPECT_EQ(validation(header), "normals.json outside file");
}

TEST(FceLayout, AnUndamagedTableMustHoldEveryVertex) {
  Model m;
  m.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  m.normals = m.vertices;
  m.damagedVertices = m.vertices;
  m.damagedNormals = m.vertices;
  m.gap = "";
  // The undamaged tables get a place of their own, so moving or spoiling one leaves the other
  // tables as they were.
  m.sharedUndamaged = false;
  std::string model = fceModel(m);
  // The undamaged normal table is the last one; here it starts 35 bytes before
  // the end.
  setWord(model, 0x30, static_cast<std::uint32_t>(model.size() - 35 - 0x2038));
  EXPECT_EQ(validation(model), "invalid undamaged vector table at header offset 0x30");
  // Three vectors need 36 bytes. With 35 left the table is refused, and with exactly 36 it ends at
  // the last byte and passes.
  setWord(model, 0x30, static_cast<std::uint32_t>(model.size() - 36 - 0x2038));
  EXPECT_EQ(validation(model), "");
  // The last four bytes are now the z of the third undamaged normal. A value that is not finite is
  // answered with the same message as a table that runs out of the file.
  setFloat(model, model.size() - 4, kInfinity);
  EXPECT_EQ(validation(model), "invalid undamaged vector table at header offset 0x30");
}

TEST(FceLayout, SixtyFourPartsPassTheCapacityCheck) {
  std::string header = bareHeader();
  // These are the largest counts that pass; 65 parts, 17 dummies or 17 colours are refused above.
  // The parts themselves are all zero, so they ask nothing of the empty tables.
  setWord(header, 0x11C, 64);
  setWord(header, 0x58, 16);
  setWord(header, 0x820, 16);
  EXPECT_EQ(validation(header), "");
}

TEST(FceTriangles, EncodesTheRecordLayout) {
  const resources::triangle t{.Texture = 1,
                              .Vertices = {0, 1, 2},
                              .Reserved = {0, 0, 0},
                              .Flags = 0x105,
                              .U = {0, 1, 0},
                              .V = {0, 0, 1}};
  // The fields lie one after another: the texture at 0, three corners at 4, the reserved words at
  // 16, the flags at 28, U at 32 and V at 44, 56 bytes in all. The bytes at 36 and 52 are
  // therefore U of the second corner and V of the third, both 1.0.
  const common::ByteVector bytes = resources::encodeFCETriangles({t});
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(text(bytes).substr(0, 16), le32(1) + le32(0) + le32(1) + le32(2));
  EXPECT_EQ(text(bytes).substr(28, 4), std::string("\x05\x01\x00\x00", 4));
  EXPECT_EQ(text(bytes).substr(36, 4), std::string("\x00\x00\x80\x3F", 4));
  EXPECT_EQ(text(bytes).substr(52, 4), std::string("\x00\x00\x80\x3F", 4));
  EXPECT_TRUE(resources::encodeFCETriangles({}).empty());
}

TEST(FceAccessors, ReadTheFieldsOfAHeader) {
  std::string data = fceModel(carModel());
  const common::ByteVector bytes = bytesOf(data);
  EXPECT_EQ(resources::fceU32(bytes, 0x11C), 3u);
  EXPECT_EQ(resources::fceTable(bytes, 0x14), 0x2038u);
  // Vectors follow each other every 12 bytes, so this is the second one; names below are 64 bytes
  // apart.
  EXPECT_EQ(resources::fceVector(bytes, 0x120 + 12), (resources::fceVec{-1, 0.25f, 1.5f}));
  EXPECT_EQ(resources::fceName(bytes, 0xE28 + 64), "Wheel FL  ");
  // A name that fills its whole field has no closing zero byte, so the reader must stop at 64
  // bytes by itself.
  data.replace(0xE28, 64, std::string(64, 'N'));
  EXPECT_EQ(resources::fceName(bytesOf(data), 0xE28), std::string(64, 'N'));

  common::ByteVector header(0x2038);
  resources::fcePut(header, 0x10, 0xA1B2C3D4);
  EXPECT_EQ(resources::fceU32(header, 0x10), 0xA1B2C3D4u);
  resources::fceWriteVector(header, 0x4C, {1, -2, 0.5f});
  EXPECT_EQ(text(header).substr(0x4C, 12), f32(1) + f32(-2) + f32(0.5f));
}

TEST(FceAccessors, MaterialsNamesAndFloats) {
  EXPECT_EQ(resources::fceMaterial(2, 1), "fce_t00000002_f00000001");
  // Both numbers are written as eight lower-case hex digits, so the largest value keeps the name's
  // width.
  EXPECT_EQ(resources::fceMaterial(0xFFFFFFFF, 0xABC), "fce_tffffffff_f00000abc");
  EXPECT_TRUE(resources::validFCEName(""));
  EXPECT_TRUE(resources::validFCEName(std::string(63, '~')));
  // A name to be stored may have at most 63 characters, although the reader above takes a full
  // field of 64. The characters must be printable ASCII: a tab, 0x7F and bytes above it are
  // refused.
  EXPECT_FALSE(resources::validFCEName(std::string(64, 'a')));
  EXPECT_FALSE(resources::validFCEName("tab\there"));
  EXPECT_FALSE(resources::validFCEName("\x7F"));
  EXPECT_FALSE(resources::validFCEName("caf\xC3\xA9"));
  EXPECT_TRUE(resources::finiteFloats(bytesOf(f32(3.4e38f) + f32(-0.0f))));
  EXPECT_FALSE(resources::finiteFloats(bytesOf(f32(1) + f32(kNaN))));
  EXPECT_FALSE(resources::finiteFCEVec({0, -kInfinity, 0}));
  // The smallest denormal is finite, so only infinities and NaN may be refused, not values that
  // are merely tiny or huge.
  EXPECT_TRUE(resources::finiteFCEVec({0, std::numeric_limits<float>::denorm_min(), 0}));
}

}  // namespace
