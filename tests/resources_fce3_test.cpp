// Models of the previous game (FCE3): the real car's shape and offsets, the
// roles its parts take by order and position, its FCE4 view, and hostile
// headers each refused with its message.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/project/project.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"

namespace {

using namespace testing_support;

// Goes through the general "fce" entry, which takes FCE3 and ZELK models alike, so these tests
// also cover how it tells the two apart.
common::Status validate(const std::string& model) {
  return resources::Validate("fce", testing_support::bytesOf(model), 0);
}

TEST(FCE3Model, RealShapeHasTheFiguresAndOffsetsOfTheRealCar) {
  const std::string model = fce3Model(realFCE3Model());
  EXPECT_EQ(model.size(), 147908u);
  // The header of 0x1F04 = 7,940 bytes and six tables, in file order: 10,680 + 10,680 + 68,768 +
  // 28,480 + 10,680 + 10,680 bytes. With the header that gives 147,908, so the tables leave no
  // gap.
  EXPECT_EQ(model.size(),
            0x1F04u + 12 * 890 + 12 * 890 + 56 * 1228 + 32 * 890 + 12 * 890 + 12 * 890);
  EXPECT_EQ(u32At(model, 0x00), 0x026C0020u);
  EXPECT_EQ(u32At(model, 0x04), 1228u);
  EXPECT_EQ(u32At(model, 0x08), 890u);
  EXPECT_EQ(u32At(model, 0x0C), 1u);
  // Offsets count from the end of the header, not from the start of the file. Each is the one
  // before plus that table's size: 21,360 + 56 * 1228 = 90,128, for example.
  const std::vector<std::uint32_t> offsets = {0, 10680, 21360, 90128, 118608, 129288};
  for (std::size_t t = 0; t < offsets.size(); ++t) {
    EXPECT_EQ(u32At(model, kFCE3TableFields[t]), offsets[t]) << t;
  }
  EXPECT_EQ(u32At(model, 0x34), 4u);
  // Names lie in slots of 64 bytes. The explicit length 5 keeps the closing zero byte in the
  // comparison, which a plain literal would lose, so a longer name that merely starts with TRRN
  // fails.
  EXPECT_EQ(model.substr(0xA04 + 3 * 64, 5), std::string("TRRN\0", 5));
  EXPECT_EQ(u32At(model, 0xF8), 12u);
  EXPECT_EQ(u32At(model, 0x7FC), 6u);
  EXPECT_EQ(u32At(model, 0x900), 0u);
  EXPECT_EQ(model.substr(0xE04 + 6 * 64, 19), std::string("high  l rear wheel\0", 19));
  // Part 6 at z = +1.615, part 1 at x = -0.76.
  EXPECT_EQ(model.substr(0xFC + 6 * 12 + 8, 4), f32(1.615f));
  // Origins take 12 bytes a part, x first, so an offset of 0 within one is x and 8, as in the line
  // above, is z.
  EXPECT_EQ(model.substr(0xFC + 1 * 12, 4), f32(-0.76f));

  const common::ByteVector bytes = bytesOf(model);
  EXPECT_TRUE(resources::isFCE3(bytes));
  const auto valid = validate(model);
  EXPECT_TRUE(valid) << valid.error().message;
}

TEST(FCE3Model, PartsTakeTheirRolesFromOrderAndWheelsFromPosition) {
  const common::ByteVector model = bytesOf(fce3Model(realFCE3Model()));
  const std::vector<std::string> roles = {":HB",   ":HLFW", ":HRFW", ":HLRW", ":HRRW", ":MB",
                                          ":MLFW", ":MLRW", ":MRFW", ":MRRW", ":LB",   ":TB"};
  // Part 6 shows that the stored name has no say: it is called a rear wheel, but its position at z
  // = +1.615 makes it :MLFW.
  EXPECT_EQ(resources::fce3RoleNames(model), roles);
  EXPECT_EQ(resources::fce3PartNames(model)[6], "high  l rear wheel");
  EXPECT_EQ(resources::fce3PartNames(model)[0], "S high aston martin body");

  // Wheels whose positions give no four different roles keep their order's.
  FCE3Model same = realFCE3Model();
  // All four high wheels now sit at the left front, which would give one role four times. The
  // names then fall back on the parts' order, which for this car yields the same five roles as
  // before.
  for (std::size_t w = 1; w <= 4; ++w) same.parts[w].origin = {-0.76f, 0.33f, 1.615f};
  // A thirteenth part lies beyond the twelve known roles, so it is named by its index, :P12.
  same.parts.push_back({"spoiler", {0, 1, -2}, 0, 0, 0, 0});
  const std::vector<std::string> sameRoles = resources::fce3RoleNames(bytesOf(fce3Model(same)));
  EXPECT_EQ(std::vector<std::string>(sameRoles.begin(), sameRoles.begin() + 5),
            std::vector<std::string>(roles.begin(), roles.begin() + 5));
  EXPECT_EQ(sameRoles[12], ":P12");
}

TEST(FCE3Model, ItsFCE4ViewCarriesCountsDummiesColoursAndRoleNames) {
  FCE3Model source = realFCE3Model();
  source.primary[0] = {-5, 300, 128, 7};
  const auto view = resources::fce3AsFCE4(bytesOf(fce3Model(source)));
  ASSERT_TRUE(view) << view.error().message;
  // The view swaps the FCE3 header for an FCE4 one and keeps the size of everything behind it,
  // 147,908 - 7,940 = 139,968 bytes.
  EXPECT_EQ(view->size(), 147908u - 0x1F04 + resources::kFCEHeaderSize);
  const resources::fceMetadata metadata = resources::metadataFromFCE(*view);
  ASSERT_TRUE(metadata.Parts && metadata.Dummies && metadata.Colors);
  EXPECT_EQ(metadata.Parts->size(), 12u);
  // The view carries the role, not the source's own name for the part.
  EXPECT_EQ((*metadata.Parts)[6].Name, ":MLFW");
  EXPECT_EQ((*metadata.Parts)[6].Origin, (resources::fceVec{-0.76f, 0.33f, 1.615f}));
  EXPECT_EQ(metadata.Dummies->size(), 4u);
  EXPECT_EQ((*metadata.Dummies)[1].Name, "HFLO");
  EXPECT_EQ(metadata.Colors->size(), 6u);
  // The source's -5 and 300 do not fit a colour byte and are clamped to 0 and 255, as in the
  // conversion.
  EXPECT_EQ((*metadata.Colors)[0].Primary, (resources::fceColor{0, 255, 128, 7}));
  EXPECT_EQ((*metadata.Colors)[1].Primary, (resources::fceColor{12, 200, 130, 0}));
  EXPECT_EQ(resources::fceU32(*view, resources::kFCEVertexCount), 890u);
  EXPECT_EQ(resources::fceU32(*view, resources::kFCETriangleCount), 1228u);
}

TEST(FCE3Model, HostileHeadersAreRefusedWithTheirMessages) {
  const std::string real = fce3Model(realFCE3Model());
  const auto with = [&](std::size_t offset, std::uint32_t value) {
    std::string model = real;
    put(model, offset, le32(value));
    return model;
  };
  const std::string nan = f32(std::numeric_limits<float>::quiet_NaN());
  std::string nanVertex = real;
  // The vertex table comes first after the header, so this is the second float of the first
  // vertex.
  put(nanVertex, 0x1F04 + 4, nan);
  std::string badCorner = real;
  // Skips 12 + 12 bytes for each of the 890 vertices to reach the triangles, then 4 bytes to a
  // corner of the first one. Index 300 exists in the model, which has 890 vertices, but not in
  // part 0, so the refusal shows that corners are checked against their own part.
  put(badCorner, 0x1F04 + 24 * 890 + 4, le32(300));
  // The reserved table's offset 139,968 is the size of all the tables together, so it points
  // exactly at the end of the file and leaves no room for the table's 10,680 bytes. The counts of
  // 17 and 65 are one past what the header can hold.
  const struct {
    const char* what;
    std::string model;
    std::string message;
  } cases[] = {
      {"17 dummies", with(0x34, 17),
       "FCE3 model: dummy, part or color count exceeds header capacity"},
      {"65 parts", with(0xF8, 65),
       "FCE3 model: dummy, part or color count exceeds header capacity"},
      {"17 primary colours", with(0x7FC, 17),
       "FCE3 model: dummy, part or color count exceeds header capacity"},
      {"secondary count past capacity", with(0x900, 0xFFFFFFFF),
       "FCE3 model: dummy, part or color count exceeds header capacity"},
      {"triangle table past the file", with(0x18, 0x7FFFFFFF),
       "FCE3 model: triangles.json outside file"},
      {"triangle count past the file", with(0x04, 0xFFFFFFFF),
       "FCE3 model: triangles.json outside file"},
      {"reserved table past the file", with(0x24, 139968),
       "FCE3 model: reserved3.bin outside file"},
      {"tables cut short", real.substr(0, real.size() - 1),
       "FCE3 model: reserved3.bin outside file"},
      {"part past the vertex table", with(0x4FC + 11 * 4, 41),
       "FCE3 model: part 11 outside geometry tables"},
      {"corner outside its part", badCorner,
       "FCE3 model: part 0 triangle 0 has an invalid vertex index"},
      {"non-finite vertex", nanVertex, "FCE3 model: vertices.json contains non-finite coordinates"},
      {"non-finite part position",
       [&] {
         // Built in place because the helper above takes an integer, and this case needs the bytes
         // of a float. The offset is y of the first part's position.
         std::string model = real;
         put(model, 0xFC + 4, nan);
         return model;
       }(),
       "FCE3 model: non-finite model, dummy or part coordinates"},
  };
  for (const auto& c : cases) {
    const auto valid = validate(c.model);
    ASSERT_FALSE(valid) << c.what;
    EXPECT_EQ(valid.error().message, c.message) << c.what;
  }
}

TEST(FCE3Model, OnlyItsOwnBytesMakeAModelAnFCE3Model) {
  const std::string real = fce3Model(realFCE3Model());
  // One byte less than the header of 0x1F04 bytes.
  EXPECT_FALSE(resources::isFCE3(bytesOf(real.substr(0, 0x1F03))));
  std::string other = real;
  // The real offset is 12 * 890 = 10,680.
  put(other, 0x14, le32(12));  // the normals do not follow the vertices
  EXPECT_FALSE(resources::isFCE3(bytesOf(other)));
  // A file not recognised as FCE3 is judged as a ZELK model instead, so the message names its
  // first word as an unsupported version.
  const auto valid = validate(other);
  ASSERT_FALSE(valid);
  EXPECT_EQ(valid.error().message,
            "unsupported FCE version 0x26c0020 (expected ZELK FCE4 0x101014)");
  EXPECT_FALSE(resources::isFCE3(bytesOf(fceModel(carModel()))));
  // Long enough for an FCE3 header but all zero. With no vertices, a normals offset of 0 does
  // follow the vertices, so that relation alone must not be enough to recognise a model.
  EXPECT_FALSE(resources::isFCE3(bytesOf(std::string(0x2037, '\0'))));
}

}  // namespace
