// The part metadata of a model: read from models laid out by hand, written as
// the manifest's "fce" member and read back, checked against a donor and
// written into a header.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/project/project.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"

namespace {

using namespace testing_support;
using resources::fceMetadata;
using resources::fceVec;

// The tests lay a model out as bytes with fceModel, decode it with metadataFromFCE, and then take
// one of three routes. The result goes through manifestJSON and readManifest and is compared
// again, or parts() checks it against donor bytes, or writeHeader patches it into a copy of the
// header. carMetadata decodes afresh on each call, so a test may change its result without
// touching another's. What it returns has three parts, two dummies and two colour sets, and the
// indices and offsets used further down rest on those numbers.
fceMetadata carMetadata() {
  return resources::metadataFromFCE(bytesOf(fceModel(carModel())));
}

// Sets just the version, the format and the metadata, so the text that comes back holds nothing
// else a test would have to allow for.
std::string manifestOf(const fceMetadata& metadata) {
  resources::project manifest;
  manifest.Version = 2;
  manifest.Format = "fce";
  manifest.FCE = metadata;
  return resources::manifestJSON(manifest);
}

// A manifest that fails to parse records a test failure, but the caller still gets a default value
// and runs on. A manifest that parses without an "fce" member gives the same default and records
// no failure.
fceMetadata readBack(std::string_view json) {
  const auto manifest = resources::readManifest(bytesOf(json));
  EXPECT_TRUE(manifest) << manifest.error().message;
  if (!manifest || !manifest->FCE) return {};
  return *manifest->FCE;
}

// An accepted manifest gives an empty string, so a test that looks for a message in it fails, as
// it should.
std::string readError(std::string_view json) {
  const auto manifest = resources::readManifest(bytesOf(json));
  return manifest ? "" : manifest.error().message;
}

TEST(FceMetadata, ReadsPartsDummiesColoursAndTheHalfSizeOfAModel) {
  const fceMetadata metadata = carMetadata();
  ASSERT_TRUE(metadata.Parts && metadata.Dummies && metadata.Colors);
  // The name keeps its two trailing blanks while the object name made from it drops them. The
  // coordinates are exact in binary, which is why plain equality is enough here.
  const std::vector<resources::fcePartMetadata> parts = {
      {"part_000__HB", ":HB", {0, 0.5f, 0}, 0},
      {"part_001_Wheel_FL", "Wheel FL  ", {-1, 0.25f, 1.5f}, 1},
      {"part_002__HLFW", ":HLFW", {0.5f, 0.5f, -2}, 2},
  };
  EXPECT_EQ(*metadata.Parts, parts);
  const std::vector<resources::fceDummyMetadata> dummies = {{"FRONT_LIGHT", {0.75f, 0.5f, -2}},
                                                            {"R_TAIL", {-0.75f, 0.5f, 2}}};
  EXPECT_EQ(*metadata.Dummies, dummies);
  const std::vector<resources::fceColorMetadata> colors = {
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}},
      {{200, 201, 202, 203}, {0, 0, 255, 255}, {17, 18, 19, 20}, {255, 254, 253, 252}}};
  EXPECT_EQ(*metadata.Colors, colors);
  // The half size is optional, and comparing it with a plain vector also fails when it is absent.
  EXPECT_EQ(metadata.HalfSize, (fceVec{1.5f, 1.25f, 2.5f}));
  EXPECT_EQ(metadata.TexturePages, 4);
}

// An object name is "part_", the index in three digits, "_" and then the cleaned part name:
// trailing blanks are cut, characters other than letters, digits, "-" and "_" become "_", and at
// most 48 characters are kept. ":HB" at index 0 thus gives "part_000_" + "_HB".
TEST(FceMetadata, ObjectNamesComeFromThePartNames) {
  const std::string sixty(60, 'x');
  // Replacement goes by character where the bytes are valid UTF-8: the two bytes of the accented
  // letter give one "_", and the blank and the tab give one more each, which makes three. The two
  // bytes that are not UTF-8 give one "_" apiece. Leading blanks are replaced, not cut. The
  // literal with those bytes is split in two because a "b" straight after the escape would be read
  // as another hex digit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {":HB", "part_000__HB"},
      {"Wheel FL  ", "part_000_Wheel_FL"},
      {"", "part_000_"},
      {sixty, "part_000_" + sixty.substr(0, 48)},
      {"caf\xC3\xA9 \t-_", "part_000_caf___-_"},
      {"a\xFF\xFE"
       "b",
       "part_000_a__b"},
      {"  lead", "part_000___lead"},
      {std::string(64, '#'), "part_000_" + std::string(48, '_')},
  };
  for (const auto& [name, object] : cases) {
    Model m;
    m.parts = {{name, {}, 0, 0, 0, 0}};
    const auto parts = resources::fceParts(bytesOf(fceModel(m)));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, object) << name;
  }
  Model many;
  // Twelve parts reach a two-digit index, which shows the padding to three places: 11 becomes
  // "011".
  for (int i = 0; i < 12; ++i) many.parts.push_back({":P", {}, 0, 0, 0, 0});
  EXPECT_EQ(resources::fceParts(bytesOf(fceModel(many)))[11].name, "part_011__P");
}

TEST(FceMetadata, PartsCarryTheirDonorRanges) {
  const auto parts = resources::fceParts(bytesOf(fceModel(carModel())));
  ASSERT_EQ(parts.size(), 3u);
  // The position appears twice because a part holds its current origin and the donor's. They agree
  // here since nothing has moved it. The four numbers at the end are the donor's ranges, starting
  // with firstV.
  EXPECT_EQ(parts[1],
            (resources::fcePart{
                "part_001_Wheel_FL", {-1, 0.25f, 1.5f}, {-1, 0.25f, 1.5f}, false, 4, 3, 2, 1}));
  EXPECT_TRUE(parts[2].allowMissing);
  EXPECT_FALSE(parts[0].allowMissing);
}

// The whole text is compared, so key order, indentation and the final line feed are all fixed by
// this test. An empty dummy list is still written as [], while "colors" is left out when there are
// none.
TEST(FceMetadataJson, WritesEveryMemberInOrder) {
  Model m;
  m.parts = {{":HB", {0, 0.5f, -0.0f}, 0, 0, 0, 0}};
  // One value small enough and one large enough to need an exponent, and one that is written out
  // in plain digits.
  m.halfSize = {1e-7f, 3.4028235e38f, 100000};
  m.texturePages = 4294967295u;
  fceMetadata metadata = resources::metadataFromFCE(bytesOf(fceModel(m)));
  metadata.Parts->push_back({"new_part", "<&>", {1, 2, 3}, std::nullopt});
  EXPECT_EQ(manifestOf(metadata), R"({
  "version": 2,
  "format": "fce",
  "fce": {
    "parts": [
      {
        "object": "part_000__HB",
        "name": ":HB",
        "origin": [
          0,
          0.5,
          -0
        ],
        "source_part": 0
      },
      {
        "object": "new_part",
        "name": "\u003c\u0026\u003e",
        "origin": [
          1,
          2,
          3
        ],
        "source_part": null
      }
    ],
    "dummies": [],
    "half_size": [
      1e-7,
      3.4028235e+38,
      100000
    ],
    "texture_pages": 4294967295
  }
}
)");
}

// Absent part and dummy lists are written as [], just like empty ones, so that difference does not
// survive writing. An absent half size does survive, as null.
TEST(FceMetadataJson, WritesColoursAndANullHalfSize) {
  fceMetadata metadata;
  metadata.Colors = std::vector<resources::fceColorMetadata>{
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {255, 0, 0, 255}}};
  const std::string json = manifestOf(metadata);
  EXPECT_NE(json.find(R"(    "parts": [],
    "dummies": [],
    "half_size": null,
    "texture_pages": 0,
    "colors": [
      {
        "primary": [
          1,
          2,
          3,
          4
        ],)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("driver": [
          255,
          0,
          0,
          255
        ]
      }
    ]
  }
})"),
            std::string::npos)
      << json;
}

TEST(FceMetadataJson, ReadsBackWhatItWrites) {
  const fceMetadata metadata = carMetadata();
  EXPECT_EQ(readBack(manifestOf(metadata)), metadata);

  // Floats come back bit for bit, negative zero and the extremes included.
  fceMetadata floats;
  // Values that a careless conversion would change: negative zero, the smallest subnormal, the
  // largest finite float, 0.1, and the smallest normal one, negated. 16777217 is 2^24 + 1, which a
  // float cannot hold, so the literal is already 16777216 before it is written.
  floats.Parts = {
      {{"a", "a", {-0.0f, std::numeric_limits<float>::denorm_min(), 3.4028235e38f}, std::nullopt},
       {"b", "b", {0.1f, 16777217.0f, -1.17549435e-38f}, 5}}};
  floats.HalfSize = fceVec{1.00000012f, 0.3f, 1e-45f};
  floats.Dummies.emplace();  // written as [], which reads as an empty list
  const fceMetadata back = readBack(manifestOf(floats));
  ASSERT_TRUE(back.Parts && back.HalfSize);
  for (std::size_t i = 0; i < 2; ++i) {
    const fceVec& written = (*floats.Parts)[i].Origin;
    const fceVec& read = (*back.Parts)[i].Origin;
    // Negative zero equals zero under ==, so a lost sign would pass the comparison of the whole
    // value below. Comparing the bits catches it.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.x), std::bit_cast<std::uint32_t>(written.x));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.y), std::bit_cast<std::uint32_t>(written.y));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.z), std::bit_cast<std::uint32_t>(written.z));
  }
  EXPECT_EQ(back, floats);
}

// Unknown keys are skipped and a missing name reads as an empty string. A list that is not there
// stays unset, while [] gives a list that is set and empty.
TEST(FceMetadataJson, ReadsKeysInAnyCaseAndTellsAbsentFromEmpty) {
  fceMetadata metadata = readBack(R"({"version": 2, "FORMAT": "fce", "Fce": {
      "Parts": [{"OBJECT": "x", "origin": [1, 2], "source_part": null, "extra": 1}],
      "half_size": [1, 2, 3, 4], "TEXTURE_PAGES": 3, "colors": [], "unknown": true}})");
  ASSERT_TRUE(metadata.Parts);
  // Two numbers for a vector of three leave the last at 0. The half size below has four, and the
  // extra one is dropped.
  EXPECT_EQ(*metadata.Parts,
            (std::vector<resources::fcePartMetadata>{{"x", "", {1, 2, 0}, std::nullopt}}));
  EXPECT_FALSE(metadata.Dummies);
  EXPECT_EQ(metadata.HalfSize, (fceVec{1, 2, 3}));
  EXPECT_EQ(metadata.TexturePages, 3);
  ASSERT_TRUE(metadata.Colors);
  EXPECT_TRUE(metadata.Colors->empty());

  // null counts as absent for the lists and for the half size. The version and the format may be
  // missing as well.
  metadata = readBack(R"({"fce": {"parts": null, "dummies": [], "half_size": null,
      "colors": null}})");
  EXPECT_FALSE(metadata.Parts);
  ASSERT_TRUE(metadata.Dummies);
  EXPECT_TRUE(metadata.Dummies->empty());
  EXPECT_FALSE(metadata.HalfSize);
  EXPECT_FALSE(metadata.Colors);

  // A null "fce" is not an error: the manifest reads, and just its metadata is unset.
  const auto none = resources::readManifest(bytesOf(R"({"version": 1, "fce": null})"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->FCE);
}

// The message names the path down to the bad key, as in "fce: colors: primary: ".
TEST(FceMetadataJson, RefusesValuesOutsideTheirTypes) {
  // The limits come from the types: 1e39 is above the largest float, about 3.4e38, and a colour
  // component is a byte, so 256 and -1 both fail. 2^64 - 1 is a whole number but too large for the
  // field, and so gets a different message from 1.5.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"fce": {"half_size": [1e39, 0, 0]}})", "number overflow"},
      {R"({"fce": {"colors": [{"primary": [256]}]}})", "fce: colors: primary: "},
      {R"({"fce": {"colors": [{"driver": [-1]}]}})", "fce: colors: driver: "},
      {R"({"fce": {"texture_pages": 1.5}})", "fce: texture_pages must be an integer"},
      {R"({"fce": {"texture_pages": 18446744073709551615}})", "fce: texture_pages is out of range"},
      {R"({"fce": {"parts": [{"source_part": "1"}]}})",
       "fce: parts: source_part must be an integer"},
      {R"({"fce": {"parts": [{"name": 5}]}})", "fce: parts: name must be a string"},
      {R"({"fce": {"parts": [{"origin": {"x": 1}}]}})", "fce: parts: origin must be an array"},
      {R"({"fce": {"parts": [{"origin": ["1"]}]}})", "fce: parts: origin: expected a number"},
      {R"({"fce": {"dummies": [7]}})", "fce: dummies: a dummy must be an object"},
      {R"({"fce": {"parts": {}}})", "fce: parts must be an array"},
      {R"({"fce": []})", "fce: must be an object"},
  };
  for (const auto& [json, error] : cases) {
    const std::string message = readError(json);
    // Only a piece of the message is looked for, so the wording around it may change without
    // breaking the test.
    EXPECT_NE(message.find(error), std::string::npos) << json << " gave " << message;
  }
}

// One change to otherwise valid metadata and the exact message it must cause. An empty message
// means the change must be accepted.
struct MetadataCase {
  std::string name;
  std::function<void(fceMetadata&)> change;
  std::string error;
};

TEST(FceMetadataCheck, RefusesWhatAModelCannotHold) {
  const common::ByteVector donor = bytesOf(fceModel(carModel()));
  // The object name is the argument that must be unique. The origin is zero and there is no donor
  // part, so neither can cause an error of its own.
  const auto part = [](std::string object, std::string name) {
    return resources::fcePartMetadata{std::move(object), std::move(name), {}, std::nullopt};
  };
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // Limits are tried from both sides where that matters: 63 bytes of name leave room for a NUL in
  // a 64-byte entry and 64 do not, and 2^32 - 1 is the largest page count that fits the header's
  // four bytes. Indices in messages count from 0. A repeated object name is reported at the later
  // part, and a source part must be 0 to 2 because the donor has three parts.
  const std::vector<MetadataCase> cases = {
      {"65 parts",
       [&](fceMetadata& m) {
         // Three parts from the car and 62 more make 65, one too many. The numbered names keep the
         // object names unique.
         for (int i = 0; i < 62; ++i) m.Parts->push_back(part("p" + std::to_string(i), ""));
       },
       "FCE supports at most 64 parts, 16 dummies and 16 colors"},
      {"64 parts",
       [&](fceMetadata& m) {
         // 3 + 61 = 64, the most that is accepted.
         for (int i = 0; i < 61; ++i) m.Parts->push_back(part("p" + std::to_string(i), ""));
       },
       ""},
      {"17 dummies", [](fceMetadata& m) { m.Dummies->resize(17); },
       "FCE supports at most 64 parts, 16 dummies and 16 colors"},
      {"17 colours", [](fceMetadata& m) { m.Colors->resize(17); },
       "FCE supports at most 64 parts, 16 dummies and 16 colors"},
      {"negative texture pages", [](fceMetadata& m) { m.TexturePages = -1; },
       "invalid texture_pages"},
      {"2^32 texture pages", [](fceMetadata& m) { m.TexturePages = 4294967296; },
       "invalid texture_pages"},
      {"2^32 - 1 texture pages", [](fceMetadata& m) { m.TexturePages = 4294967295; }, ""},
      {"an infinite half size",
       [](fceMetadata& m) { m.HalfSize->y = std::numeric_limits<float>::infinity(); },
       "half_size must be finite"},
      {"no half size", [](fceMetadata& m) { m.HalfSize.reset(); }, ""},
      {"a name of 64 bytes", [](fceMetadata& m) { (*m.Parts)[1].Name = std::string(64, 'n'); },
       "part 1 name must be at most 63 printable ASCII bytes"},
      {"a name of 63 bytes", [](fceMetadata& m) { (*m.Parts)[1].Name = std::string(63, 'n'); }, ""},
      {"a name with a tab", [](fceMetadata& m) { (*m.Parts)[2].Name = "a\tb"; },
       "part 2 name must be at most 63 printable ASCII bytes"},
      {"an object name with a blank", [](fceMetadata& m) { (*m.Parts)[0].Object = "my part"; },
       "part 0 needs a unique, single-token object name"},
      {"an object name with a comment sign", [](fceMetadata& m) { (*m.Parts)[0].Object = "a#b"; },
       "part 0 needs a unique, single-token object name"},
      {"an empty object name", [](fceMetadata& m) { (*m.Parts)[1].Object = ""; },
       "part 1 needs a unique, single-token object name"},
      {"an object name with a line feed", [](fceMetadata& m) { (*m.Parts)[1].Object = "a\n"; },
       "part 1 needs a unique, single-token object name"},
      {"an object name with a no-break space",
       [](fceMetadata& m) {
         (*m.Parts)[1].Object =
             "a\xC2\xA0"
             "b";
       },
       "part 1 needs a unique, single-token object name"},
      {"an object name used twice", [](fceMetadata& m) { (*m.Parts)[2].Object = "part_000__HB"; },
       "part 2 needs a unique, single-token object name"},
      {"an infinite origin", [](fceMetadata& m) { (*m.Parts)[1].Origin.z = nan; },
       "part 1 origin must be finite"},
      {"a source part of -1", [](fceMetadata& m) { (*m.Parts)[2].SourcePart = -1; },
       "part 2 source_part -1 outside original.fce"},
      {"a source part equal to the donor's part count",
       [](fceMetadata& m) { (*m.Parts)[0].SourcePart = 3; },
       "part 0 source_part 3 outside original.fce"},
      {"a dummy name with a byte above 0x7E", [](fceMetadata& m) { (*m.Dummies)[1].Name = "\xE9"; },
       "invalid dummy 1 name/position"},
      {"a NaN dummy", [](fceMetadata& m) { (*m.Dummies)[0].Position.x = nan; },
       "invalid dummy 0 name/position"},
      {"absent lists", [](fceMetadata& m) { m.Parts.reset(), m.Dummies.reset(), m.Colors.reset(); },
       ""},
  };
  for (const MetadataCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoded again for each case, so that one change cannot carry over into the next.
    fceMetadata metadata = carMetadata();
    c.change(metadata);
    const auto parts = metadata.parts(donor);
    // The whole message is compared here, and success counts as an empty one, so an accepted case
    // and a refused one share this line.
    EXPECT_EQ(parts ? "" : parts.error().message, c.error);
  }
}

// The donor part is found by SourcePart, not by position in the list. Parts 0 and 4 both name
// donor part 1, which is allowed: using a donor part does not use it up.
TEST(FceMetadataCheck, ContinuesDonorPartsAndStartsNewOnesEmpty) {
  const common::ByteVector donor = bytesOf(fceModel(carModel()));
  fceMetadata metadata = carMetadata();
  (*metadata.Parts)[0] = {"body", ":HB2", {9, 9, 9}, 1};
  metadata.Parts->push_back({"fresh", ":NEW", {1, 2, 3}, std::nullopt});
  metadata.Parts->push_back({"again", ":HB3", {0, 0, 0}, 1});
  const auto parts = metadata.parts(donor);
  ASSERT_TRUE(parts) << parts.error().message;
  ASSERT_EQ(parts->size(), 5u);
  // The new origin {9, 9, 9} stands beside the donor's old one, and the ranges are those of donor
  // part 1, although this part now comes first.
  EXPECT_EQ((*parts)[0],
            (resources::fcePart{"body", {9, 9, 9}, {-1, 0.25f, 1.5f}, false, 4, 3, 2, 1}));
  // With no donor part, the donor origin and the four range numbers are zero.
  EXPECT_EQ((*parts)[3], (resources::fcePart{"fresh", {1, 2, 3}, {}, false, 0, 0, 0, 0}));
  EXPECT_EQ((*parts)[4].firstV, 4u);
}

// The first 0x2038 bytes, which take in all the header offsets that the tests below use.
std::string headerOf(const std::string& model) {
  return model.substr(0, 0x2038);
}

// The header is taken by value and patched as a copy, so a caller can still compare the result
// with what it passed in. The positions count only when the metadata has no half size, so most
// tests leave them out.
std::string written(const fceMetadata& metadata, std::string header,
                    const std::vector<resources::fcePositions>& meshes = {},
                    const std::vector<resources::fcePositions>& damage = {}) {
  common::ByteVector bytes = bytesOf(header);
  metadata.writeHeader(bytes, meshes, damage);
  return text(bytes);
}

TEST(FceMetadataHeader, UnchangedMetadataKeepsTheHeader) {
  const std::string model = fceModel(carModel());
  // Compared inside EXPECT_TRUE, so a failure does not print thousands of bytes of binary data.
  EXPECT_TRUE(written(carMetadata(), headerOf(model)) == headerOf(model));
}

// Lowering a count is not enough: the entry behind the new end must be cleared too, or old data
// would stay in the header.
TEST(FceMetadataHeader, DroppingPartsDummiesAndColoursZeroesTheirEntries) {
  Model m = carModel();
  m.parts.push_back({":A", {1, 1, 1}, 0, 1, 0, 1});
  // The part that gets dropped has no zero in its origin or ranges, so an entry left uncleared
  // would show.
  m.parts.push_back({":B", {2, 2, 2}, 1, 1, 1, 1});
  const std::string header = headerOf(fceModel(m));
  fceMetadata metadata = resources::metadataFromFCE(bytesOf(fceModel(m)));
  metadata.Parts->pop_back();
  metadata.Dummies->pop_back();
  metadata.Colors->pop_back();
  const std::string out = written(metadata, header);
  std::string expected = header;
  // Five parts become four, and two dummies and two colour sets become one each.
  expected.replace(0x11C, 4, le32(4));
  expected.replace(0x58, 4, le32(1));
  expected.replace(0x820, 4, le32(1));
  // The dropped part has index 4. Its name takes 64 bytes and its origin 12, and it has one
  // four-byte word in each of four tables.
  expected.replace(0xE28 + 4 * 64, 64, std::string(64, '\0'));
  expected.replace(0x120 + 4 * 12, 12, std::string(12, '\0'));
  for (const std::size_t words : {0x420u, 0x520u, 0x620u, 0x720u}) {
    expected.replace(words + 4 * 4, 4, std::string(4, '\0'));
  }
  // The dropped dummy has index 1, so its name lies 64 bytes and its position 12 bytes into their
  // tables.
  expected.replace(0xA28 + 64, 64, std::string(64, '\0'));
  expected.replace(0x5C + 12, 12, std::string(12, '\0'));
  // Colours are stored as four tables of 16 entries, 4 bytes each and so 0x40 apart. One set is
  // spread over all four, and dropping set 1 clears the second entry in each.
  for (const std::size_t colors : {0x824u, 0x864u, 0x8A4u, 0x8E4u}) {
    expected.replace(colors + 4, 4, std::string(4, '\0'));
  }
  EXPECT_TRUE(out == expected);
}

// Names are compared up to the NUL. An equal name leaves its entry alone, which keeps an unedited
// header identical even when it has stray bytes behind the NUL.
TEST(FceMetadataHeader, AnUnchangedNameKeepsTheBytesBehindItsNul) {
  std::string header = headerOf(fceModel(carModel()));
  header.replace(0xE28 + 4, 60, std::string(60, 'z'));  // ":HB\0" then bytes
  fceMetadata metadata = carMetadata();
  EXPECT_TRUE(written(metadata, header) == header);

  (*metadata.Parts)[0].Name = ":HC";
  (*metadata.Dummies)[1].Name = "R_TAIL_2";
  std::string expected = header;
  // A changed name rewrites all 64 bytes: 3 characters and 61 NULs here, 8 and 56 for the dummy.
  // None of the "z" bytes may remain.
  expected.replace(0xE28, 64, ":HC" + std::string(61, '\0'));
  expected.replace(0xA28 + 64, 64, "R_TAIL_2" + std::string(56, '\0'));
  EXPECT_TRUE(written(metadata, header) == expected);
}

TEST(FceMetadataHeader, WritesCountsValuesAndNewColourSets) {
  const std::string header = headerOf(fceModel(carModel()));
  fceMetadata metadata = carMetadata();
  metadata.TexturePages = 4294967295;
  (*metadata.Parts)[2].Origin = {-3, 4, 5};
  (*metadata.Dummies)[0].Position = {7, 8, 9};
  metadata.Colors->push_back({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}});
  metadata.Parts->push_back({"new", ":NEW", {0.5f, 0, 0}, std::nullopt});
  const std::string out = written(metadata, header);
  // The page count is stored unsigned, so 4294967295 fills all four bytes.
  EXPECT_EQ(out.substr(0x10, 4), le32(0xFFFFFFFF));
  EXPECT_EQ(out.substr(0x11C, 4), le32(4));
  // Origins take 12 bytes each: part 2 starts at 24 and the added part 3 at 36.
  EXPECT_EQ(out.substr(0x120 + 24, 12), f32(-3) + f32(4) + f32(5));
  EXPECT_EQ(out.substr(0x120 + 36, 12), f32(0.5f) + f32(0) + f32(0));
  EXPECT_TRUE(out.substr(0xE28 + 3 * 64, 64) == ":NEW" + std::string(60, '\0'));
  EXPECT_EQ(out.substr(0x5C, 12), f32(7) + f32(8) + f32(9));
  EXPECT_EQ(out.substr(0x820, 4), le32(3));
  // The third colour set goes to byte 8 of each table. The first and last tables are checked, with
  // different values, so a mix-up between them would show.
  EXPECT_EQ(out.substr(0x824 + 8, 4), "\x01\x01\x01\x01");
  EXPECT_EQ(out.substr(0x8E4 + 8, 4), "\x04\x04\x04\x04");

  // Without colours the donor's stay as they are.
  metadata.Colors.reset();
  const std::string kept = written(metadata, header);
  // The span covers the four-byte colour count and the four tables of 64 bytes behind it: 4 + 256
  // = 0x104, which ends at 0x924.
  EXPECT_TRUE(kept.substr(0x820, 0x924 - 0x820) == header.substr(0x820, 0x924 - 0x820));
}

// The half size is the largest distance from zero on each axis, measured after the part's origin
// is added to its positions.
TEST(FceMetadataHeader, AnAbsentHalfSizeCoversEveryPosition) {
  fceMetadata metadata;
  metadata.Parts = {{{"p", ":P", {1, 0, 0}, std::nullopt}}};
  const std::string header = headerOf(fceModel(carModel()));
  std::string out = written(metadata, header, {{{-3, 2, 0}, {0.5f, -4, 1}}});
  // With the origin at x = 1, the x values -3 and 0.5 become -2 and 1.5, so x is 2. Without the
  // origin it would be 3. The y values 2 and -4 give 4, and z gives 1.
  EXPECT_EQ(out.substr(0x4C, 12), f32(2) + f32(4) + f32(1));
  out = written(metadata, header, {{{-3, 2, 0}, {0.5f, -4, 1}}}, {{{0, 0, -7}}});
  // Damage positions count as well: -7 raises z from 1 to 7, while x and y keep the larger values
  // of the mesh.
  EXPECT_EQ(out.substr(0x4C, 12), f32(2) + f32(4) + f32(7));
  metadata.HalfSize = fceVec{0.5f, 0.5f, 0.5f};
  // A half size that is given is written as it stands, even though the mesh reaches beyond it.
  out = written(metadata, header, {{{-3, 2, 0}}});
  EXPECT_EQ(out.substr(0x4C, 12), f32(0.5f) + f32(0.5f) + f32(0.5f));
}

}  // namespace
