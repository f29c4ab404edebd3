// The conversion of a model of the previous game into a ZELK model, on the
// real car's shape: the parts named by role with the wheels placed by their
// positions, the geometry and texture coordinates where the FCE3 view has
// them, both shapes from the one, the colours in the ZELK colour sets, the
// report, and hostile models refused with the check's own message.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce3_convert.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/models/triangles.hpp"
#include "resources/project/project.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"
#include "validation/car.hpp"

namespace {

using namespace testing_support;
using resources::fceU32;
using resources::fceVec;

// A bounding box that grows with the points added to it. It starts inside out, low at the largest
// float and high at the most negative one, so the first point replaces both. The high corner
// starts from -max() because min() of a float is the smallest positive normal number and would
// hide boxes that lie wholly below zero.
struct Box {
  fceVec low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::max()};
  fceVec high{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
              -std::numeric_limits<float>::max()};
  void add(fceVec p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  // Compares the floats exactly, with no tolerance, so two boxes match only if their coordinates
  // came through the conversion unrounded. Two boxes that no point was added to are equal as well.
  bool operator==(const Box&) const = default;
};

// The model-space box of part i of an FCE4 model (or view), read from the
// vertex table at field.
Box partBox(common::ByteSpan model, std::size_t i, std::size_t field) {
  Box box;
  // Vertices are stored relative to their part's origin, so the origin has to be added to get
  // model space. A part whose origin and vertices were both shifted, in opposite ways, would still
  // give the same box; the wheel test therefore checks the origins separately.
  const fceVec origin = resources::fceVector(model, resources::kFCEPartOrigins + 12 * i);
  const std::uint32_t first = fceU32(model, resources::kFCEPartFirstVertex + 4 * i);
  const std::uint32_t count = fceU32(model, resources::kFCEPartVertexCount + 4 * i);
  const auto table = static_cast<std::size_t>(resources::fceTable(model, field));
  // first counts from the start of the table that all parts share, not from the part, and a vertex
  // takes 12 bytes, three floats.
  for (std::size_t j = first; j < first + count; ++j) {
    const fceVec v = resources::fceVector(model, table + 12 * j);
    box.add({v.x + origin.x, v.y + origin.y, v.z + origin.z});
  }
  return box;
}

// Cuts the part's run of 56-byte records out of the shared triangle table and decodes it, so index
// 0 of the result is the part's first triangle and not the model's. The model must already have
// passed validation, as the ranges are taken from its header unchecked.
std::vector<resources::triangle> partTriangles(common::ByteSpan model, std::size_t i) {
  const std::uint32_t first = fceU32(model, resources::kFCEPartFirstTriangle + 4 * i);
  const std::uint32_t count = fceU32(model, resources::kFCEPartTriangleCount + 4 * i);
  const auto table =
      static_cast<std::size_t>(resources::fceTable(model, resources::kFCETriangleTable));
  return resources::decodeFCETriangles(model.subspan(table + 56 * first, 56 * count));
}

// The index of the part named name.
std::size_t partNamed(common::ByteSpan model, const std::string& name) {
  for (std::size_t i = 0; i < fceU32(model, resources::kFCEPartCount); ++i) {
    if (resources::fceName(model, resources::kFCEPartNames + 64 * i) == name) return i;
  }
  // ADD_FAILURE marks the test failed without leaving it, which a function that returns a value
  // needs, since the ASSERT macros return void. The caller then goes on with part 0, so further
  // mismatches after "no part" are a consequence of it.
  ADD_FAILURE() << "no part " << name;
  return 0;
}

// fceTable gives an offset from the start of the model, so it can be used in subspan as it stands.
// The caller supplies the size in bytes.
common::ByteSpan tableBytes(common::ByteSpan model, std::size_t field, std::size_t size) {
  return model.subspan(static_cast<std::size_t>(resources::fceTable(model, field)), size);
}

// Looks for text inside the lines, not for whole lines, so the report tests can pin the part that
// matters and leave the wording around it free.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::ranges::any_of(lines,
                             [&](const std::string& line) { return line.find(text) != line.npos; });
}

TEST(FCE3Conversion, RealCarBecomesAZelkModelOfRolesWithBothShapesFromTheOne) {
  // The fixture is built as a description, written out as an FCE3 file and turned into bytes; the
  // conversion sees nothing but the file.
  const common::ByteVector fce3 = bytesOf(fce3Model(realFCE3Model()));
  const auto converted = resources::convertPreviousModel(fce3);
  ASSERT_TRUE(converted) << converted.error().message;
  const common::ByteVector& model = converted->bytes;
  // The result must pass the validation that any "fce" file gets before its fields are read by
  // offset below.
  const auto valid = resources::Validate("fce", model, 0);
  ASSERT_TRUE(valid) << valid.error().message;
  EXPECT_FALSE(resources::isFCE3(model));
  EXPECT_EQ(fceU32(model, resources::kFCEVersionWord), resources::kFCEVersion);
  EXPECT_EQ(fceU32(model, resources::kFCEVertexCount), 890u);
  EXPECT_EQ(fceU32(model, resources::kFCETriangleCount), 1228u);
  // Laid out as fce create lays a model out: 8,248 bytes, 140 a vertex, 68 a triangle.
  EXPECT_EQ(model.size(), 0x2038u + 140 * 890 + 68 * 1228);

  // The roles stand in the order of the source's parts. The high wheels run left front, right
  // front, left rear, right rear, but the medium ones left front, left rear, right front, right
  // rear, because the source keeps them in that order of positions.
  const std::vector<std::string> roles = {":HB",   ":HLFW", ":HRFW", ":HLRW", ":HRRW", ":MB",
                                          ":MLFW", ":MLRW", ":MRFW", ":MRRW", ":LB",   ":TB"};
  // The count must stop the test if it is wrong, as the loop reads one name for each expected
  // role.
  ASSERT_EQ(fceU32(model, resources::kFCEPartCount), roles.size());
  for (std::size_t i = 0; i < roles.size(); ++i) {
    EXPECT_EQ(resources::fceName(model, resources::kFCEPartNames + 64 * i), roles[i]);
  }

  const std::size_t vertexBytes = 12 * 890;
  // FCE3 has one shape and FCE4 has tables for a damaged and an undamaged one besides the plain
  // one. All are filled from the same source, so vertices and normals must agree byte for byte, 12
  // * 890 = 10,680 bytes a table. On failure the header field of the differing table is printed in
  // hex.
  for (const auto& [damaged, plain] :
       {std::pair{resources::kFCEDamagedVertexTable, resources::kFCEVertexTable},
        std::pair{resources::kFCEDamagedNormalTable, resources::kFCENormalTable},
        std::pair{resources::kFCEUndamagedVertexTable, resources::kFCEVertexTable},
        std::pair{resources::kFCEUndamagedNormalTable, resources::kFCENormalTable}}) {
    EXPECT_TRUE(std::ranges::equal(tableBytes(model, damaged, vertexBytes),
                                   tableBytes(model, plain, vertexBytes)))
        << std::hex << damaged;
  }

  const resources::fceMetadata metadata = resources::metadataFromFCE(model);
  // The three optional members are dereferenced below, so their absence has to end the test here.
  ASSERT_TRUE(metadata.Dummies && metadata.Colors && metadata.HalfSize);
  const std::vector<std::string> dummies = {"HFRE", "HFLO", "TRLN", "TRRN"};
  ASSERT_EQ(metadata.Dummies->size(), dummies.size());
  for (std::size_t d = 0; d < dummies.size(); ++d) {
    EXPECT_EQ((*metadata.Dummies)[d].Name, dummies[d]);
  }
  EXPECT_EQ((*metadata.Dummies)[2].Position, (fceVec{-0.6f, 0.7f, -2.1f}));
  EXPECT_EQ(*metadata.HalfSize, (fceVec{0.92f, 0.65f, 2.3f}));
  ASSERT_EQ(metadata.Colors->size(), 6u);
  // The source states no secondary colours, so the secondary colour of a set repeats its primary
  // one, while interior and driver take the fixed default 0, 0, 255, 255.
  EXPECT_EQ((*metadata.Colors)[1].Primary, (resources::fceColor{12, 200, 130, 0}));
  EXPECT_EQ((*metadata.Colors)[1].Secondary, (resources::fceColor{12, 200, 130, 0}));
  EXPECT_EQ((*metadata.Colors)[1].Interior, (resources::fceColor{0, 0, 255, 255}));
  EXPECT_EQ((*metadata.Colors)[5].Driver, (resources::fceColor{0, 0, 255, 255}));
}

// Each converted part lies where its FCE3 part lies, and each wheel role
// names the wheel at that corner, whatever the modder's name says.
TEST(FCE3Conversion, GeometryStaysInPlaceAndWheelRolesFollowPositions) {
  const common::ByteVector fce3 = bytesOf(fce3Model(realFCE3Model()));
  // The FCE4 view of the same source is the yardstick: it is made by fce3AsFCE4, separately from
  // the converted model, and can be read with the same helpers.
  const auto view = resources::fce3AsFCE4(fce3);
  const auto converted = resources::convertPreviousModel(fce3);
  ASSERT_TRUE(view && converted);
  const common::ByteVector& model = converted->bytes;
  Box whole;
  Box wholeView;
  for (std::size_t i = 0; i < 12; ++i) {
    const Box box = partBox(model, i, resources::kFCEVertexTable);
    EXPECT_EQ(box, partBox(*view, i, resources::kFCEVertexTable)) << i;
    EXPECT_EQ(box, partBox(model, i, resources::kFCEDamagedVertexTable)) << i;
    // Two opposite corners are enough to take in a whole box. This relies on the part having
    // vertices: an empty box would stretch the whole to the float limits, and would do so on both
    // sides alike.
    whole.add(box.low);
    whole.add(box.high);
    const Box viewBox = partBox(*view, i, resources::kFCEVertexTable);
    wholeView.add(viewBox.low);
    wholeView.add(viewBox.high);
  }
  EXPECT_EQ(whole, wholeView);

  // Negative x is left and positive z is front. Part 7 at x = -0.76, z = -1.3 is thus the left
  // rear wheel, :MLRW.
  const struct {
    const char* role;
    fceVec origin;
    std::size_t fce3Part;
  } wheels[] = {
      {":HLFW", {-0.76f, 0.33f, 1.615f}, 1},
      {":HRFW", {0.76f, 0.33f, 1.615f}, 2},
      {":HLRW", {-0.76f, 0.33f, -1.3f}, 3},
      {":HRRW", {0.76f, 0.33f, -1.3f}, 4},
      // "high  l rear wheel" sits at the front left, "high  r front wheel" at the rear right.
      {":MLFW", {-0.76f, 0.33f, 1.615f}, 6},
      {":MLRW", {-0.76f, 0.33f, -1.3f}, 7},
      {":MRFW", {0.76f, 0.33f, 1.615f}, 8},
      {":MRRW", {0.76f, 0.33f, -1.3f}, 9},
  };
  for (const auto& wheel : wheels) {
    const std::size_t part = partNamed(model, wheel.role);
    // The conversion renames parts but keeps their order, so the index found by role must be the
    // index of the wheel in the source.
    EXPECT_EQ(part, wheel.fce3Part) << wheel.role;
    EXPECT_EQ(resources::fceVector(model, resources::kFCEPartOrigins + 12 * part), wheel.origin)
        << wheel.role;
    EXPECT_EQ(partBox(model, part, resources::kFCEVertexTable),
              partBox(*view, wheel.fce3Part, resources::kFCEVertexTable))
        << wheel.role;
  }
}

// U and V of every triangle are the FCE3 view's, which the studio draws the
// texture by; so is every page, flag and corner.
TEST(FCE3Conversion, TextureCoordinatesOfEveryTriangleAreTheViews) {
  FCE3Model source = realFCE3Model();
  // The fourth triangle of part 6, counted in the table of the whole model. It is found again
  // below as index 3 of :MLFW, the role that part 6 takes.
  const std::uint32_t known = source.parts[6].firstTriangle + 3;
  // Multiples of 1/16 are exact in a float, so they can be compared for equality. The values also
  // show a mirrored axis: V of 0.0625, 0.25, 0.9375 would come back as 0.9375, 0.75, 0.0625.
  source.triangles[known].u = {0.125f, 0.875f, 0.5f};
  source.triangles[known].v = {0.0625f, 0.25f, 0.9375f};
  source.triangles[known].texture = 2;
  // Sets bits above the lowest byte too, so flags cut down to one byte would come back as 0x05 and
  // be noticed.
  source.triangles[known].flags = 0x105;
  const common::ByteVector fce3 = bytesOf(fce3Model(source));
  const auto view = resources::fce3AsFCE4(fce3);
  const auto converted = resources::convertPreviousModel(fce3);
  // The check can fail through the view alone, and a conversion that succeeded has no error to
  // print.
  ASSERT_TRUE(view && converted) << (converted ? "" : converted.error().message);
  const common::ByteVector& model = converted->bytes;
  // Pages count from zero, so a triangle on page 2 needs a count of three. The unchanged car gets
  // a count of one, as the report test shows.
  EXPECT_EQ(fceU32(model, resources::kFCETexturePages), 3u);

  const resources::triangle t = partTriangles(model, partNamed(model, ":MLFW"))[3];
  EXPECT_EQ(t.U, (std::array<float, 3>{0.125f, 0.875f, 0.5f}));
  EXPECT_EQ(t.V, (std::array<float, 3>{0.0625f, 0.25f, 0.9375f}));
  EXPECT_EQ(t.Texture, 2u);
  EXPECT_EQ(t.Flags, 0x105u);
  for (std::size_t i = 0; i < 12; ++i) {
    // Compares whole decoded triangles, which also covers those that the known one above does not
    // stand for.
    EXPECT_EQ(partTriangles(model, i), partTriangles(*view, i)) << i;
  }
}

TEST(FCE3Conversion, ReportNamesEveryPartEveryDefaultAndWhatCouldNotBeCarried) {
  FCE3Model source = realFCE3Model();
  // Two components lie outside a byte, one on each side. They are clamped, -5 to 0 and 300 to 255,
  // and reported, while 128 and 7 pass unchanged.
  source.primary[0] = {-5, 300, 128, 7};
  source.parts[11].triangleCount -= 1;  // the last triangle in no part
  // Taking one triangle from the last part leaves 1228 - 1 = 1227 held by parts, so the report
  // must count one triangle as dropped and no vertices.
  const auto converted = resources::convertPreviousModel(bytesOf(fce3Model(source)));
  ASSERT_TRUE(converted) << converted.error().message;
  const common::ConversionReport& report = converted->report;
  EXPECT_TRUE(
      contains(report.converted, "part 6 \"high  l rear wheel\" at (-0.76, 0.33, 1.615) as :MLFW"));
  EXPECT_TRUE(contains(report.converted, "part 0 \"S high aston martin body\""));
  EXPECT_TRUE(contains(report.converted, "dummy \"TRRN\""));
  EXPECT_TRUE(contains(report.defaults, "texture page count 1"));
  EXPECT_TRUE(contains(report.defaults, "interior and driver colour 0, 0, 255, 255"));
  // Colour sets are numbered from zero, so set 5 is the last of the six.
  EXPECT_TRUE(contains(report.defaults, "colour set 5 secondary colour"));
  EXPECT_TRUE(contains(report.dropped, "0 vertices and 1 triangles that no part holds"));
  EXPECT_TRUE(contains(report.converted, "890 vertices and 1227 triangles as the undamaged"));
  EXPECT_TRUE(contains(report.dropped, "the first word 0x026c0020"));
  // The dropped bytes are the tail of the header: 0x1E04 + 256 = 0x1F04, where the tables start.
  EXPECT_TRUE(contains(report.dropped, "the 256 header bytes from 0x1E04"));
  EXPECT_TRUE(contains(report.dropped, "primary colour 0 component 0 value -5 (kept as 0)"));
  EXPECT_TRUE(contains(report.dropped, "primary colour 0 component 1 value 300 (kept as 255)"));
  const auto model = resources::metadataFromFCE(converted->bytes);
  // The report says what was kept; this reads the colour back from the model to show that the two
  // agree.
  EXPECT_EQ((*model.Colors)[0].Primary, (resources::fceColor{0, 255, 128, 7}));
}

TEST(FCE3Conversion, ConvertedCarPassesTheCarProfile) {
  const auto converted = resources::convertPreviousModel(bytesOf(fce3Model(realFCE3Model())));
  ASSERT_TRUE(converted);
  viv::File archive;
  archive.Add("car.fce", common::SharedBytes::own(converted->bytes));
  const auto report = validation::Check("car", archive, 0);
  ASSERT_TRUE(report) << report.error().message;
  // The archive holds nothing but the model, so issues with other entries are let through and just
  // those against car.fce fail the test.
  for (const validation::Issue& issue : report->Issues) {
    EXPECT_NE(issue.Entry, "car.fce") << issue.Message;
  }
}

// Every hostile model fails the conversion with the message of the model
// check, and nothing else: never a crash, never a model.
TEST(FCE3Conversion, HostileModelsFailWithTheChecksMessage) {
  const std::string real = fce3Model(realFCE3Model());
  // Patches a fresh copy of the real car, so a case holds one fault and its message cannot come
  // from another.
  const auto with = [&](std::size_t offset, const std::string& bytes) {
    std::string model = real;
    put(model, offset, bytes);
    return model;
  };
  const std::string nan = f32(std::numeric_limits<float>::quiet_NaN());
  // Tables start at 0x1F04, and 24 * 890 bytes of vertices and normals come before the triangles.
  // Adding 4 reaches a corner of triangle 0, and 56 * 7 + 40 a texture coordinate of triangle 7,
  // the number its message names. 0x4FC + 11 * 4 is the word of part 11 in a table with four bytes
  // a part. Messages that start with "FCE3 model:" come from files recognised as FCE3; the others
  // are for input turned away before that.
  const struct {
    const char* what;
    std::string model;
    std::string message;
  } cases[] = {
      {"17 dummies", with(0x34, le32(17)),
       "FCE3 model: dummy, part or color count exceeds header capacity"},
      {"65 parts", with(0xF8, le32(65)),
       "FCE3 model: dummy, part or color count exceeds header capacity"},
      {"secondary count past capacity", with(0x900, le32(0xFFFFFFFF)),
       "FCE3 model: dummy, part or color count exceeds header capacity"},
      {"triangle table past the file", with(0x18, le32(0x7FFFFFFF)),
       "FCE3 model: triangles.json outside file"},
      {"triangle count past the file", with(0x04, le32(0xFFFFFFFF)),
       "FCE3 model: triangles.json outside file"},
      {"tables cut short", real.substr(0, real.size() - 1),
       "FCE3 model: reserved3.bin outside file"},
      {"part past the vertex table", with(0x4FC + 11 * 4, le32(41)),
       "FCE3 model: part 11 outside geometry tables"},
      {"corner outside its part", with(0x1F04 + 24 * 890 + 4, le32(300)),
       "FCE3 model: part 0 triangle 0 has an invalid vertex index"},
      {"non-finite vertex", with(0x1F04 + 4, nan),
       "FCE3 model: vertices.json contains non-finite coordinates"},
      {"non-finite texture coordinate", with(0x1F04 + 24 * 890 + 56 * 7 + 40, nan),
       "FCE3 model: triangle 7 has non-finite texture coordinates"},
      {"non-finite dummy", with(0x38 + 4, nan),
       "FCE3 model: non-finite model, dummy or part coordinates"},
      {"header cut short", real.substr(0, 0x1F03), "not an FCE3 model of the previous game"},
      {"normals not behind the vertices", with(0x14, le32(4)),
       "not an FCE3 model of the previous game"},
      {"a ZELK model", fceModel(carModel()), "already a ZELK FCE4 model"},
      {"nothing", "", "not an FCE3 model of the previous game"},
  };
  for (const auto& c : cases) {
    const auto converted = resources::convertPreviousModel(bytesOf(c.model));
    // The error can be read only from a failed result, so an accepted hostile model ends the test
    // here.
    ASSERT_FALSE(converted) << c.what;
    EXPECT_EQ(converted.error().message, c.message) << c.what;
  }
}

}  // namespace
