// Section encodings: the files exportSection writes for "raw", "vec3", "curve"
// and "triangles", the bytes importSection reads back from them, floats bit for
// bit, hostile JSON, and "wav" sections without their sample format.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/triangles.hpp"
#include "resources/project/project.hpp"
#include "tests/support/project_helpers.hpp"
#include "tests/support/test_support.hpp"

namespace {

using common::ByteVector;
using testing_support::le32;

// Pins down the text and bytes that the section encoders and decoders produce, in both directions.
// sectionOf supplies a section with a fixed file name and the encoding under test; roundTrip feeds
// the exported text straight into the importer and keeps both results, while exportError,
// importError and imported run a single direction. These helpers record a failure with EXPECT and
// return an empty value, so a test carries on with its next check. Expected bytes come from f32
// and le32 instead of the encoders under test. The tests share no mutable state and can run in any
// order.
resources::section sectionOf(std::string encoding) {
  resources::section s;
  s.File = "table.json";
  s.Encoding = std::move(encoding);
  return s;
}

using testing_support::bytesOf;

// Built from the iterator range, so zero bytes are kept and the text does not end at the first of
// them.
std::string textOf(const ByteVector& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// bit_cast keeps the exact bit pattern: 1.0f becomes 00 00 80 3f, and -0.0f becomes 00 00 00 80,
// which differs from 0.0f although the two floats compare equal.
std::string f32(float value) {
  return le32(std::bit_cast<std::uint32_t>(value));
}

// Export, then import; the text in between is returned for inspection.
struct RoundTrip {
  // Still filled in when the import fails, so a test can compare the exported file on its own.
  std::string text;
  ByteVector bytes;
};

RoundTrip roundTrip(const std::string& encoding, std::string_view data) {
  const auto s = sectionOf(encoding);
  const auto exported = resources::exportSection(bytesOf(data), s);
  // The streamed operand is evaluated only when the expectation fails, so error() is not called on
  // a result that holds a value.
  EXPECT_TRUE(exported.has_value()) << exported.error().message;
  // EXPECT does not leave the function, so this return is what keeps the empty result from being
  // dereferenced below.
  if (!exported) return {};
  const auto imported = resources::importSection(*exported, s);
  EXPECT_TRUE(imported.has_value()) << imported.error().message;
  if (!imported) return {textOf(*exported), {}};
  return {textOf(*exported), *imported};
}

// An unexpected success records a failure and yields an empty string, so a caller that compares
// the message reports a second mismatch instead of dereferencing a missing error.
std::string exportError(const std::string& encoding, std::string_view data) {
  const auto result = resources::exportSection(bytesOf(data), sectionOf(encoding));
  EXPECT_FALSE(result.has_value()) << textOf(*result);
  return result ? std::string() : result.error().message;
}

// Mirrors exportError for the other direction, but prints just the size of what was imported.
std::string importError(const std::string& encoding, std::string_view file) {
  const auto result = resources::importSection(bytesOf(file), sectionOf(encoding));
  EXPECT_FALSE(result.has_value()) << "imported " << result->size() << " bytes";
  return result ? std::string() : result.error().message;
}

// For files that exportSection would not write itself, such as other layouts, short vectors or
// reordered keys. A failed import gives empty bytes, so where empty bytes are also the expected
// result, the EXPECT in here is what tells the two apart.
ByteVector imported(const std::string& encoding, std::string_view file) {
  const auto result = resources::importSection(bytesOf(file), sectionOf(encoding));
  EXPECT_TRUE(result.has_value()) << result.error().message;
  return result ? *result : ByteVector{};
}

// An error is one line that a user can read.
void expectOneLine(const std::string& message) {
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  // nlohmann/json starts its exception texts with this prefix; finding it means that the library's
  // text reached the user unedited.
  EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
}

// nested(2, "1") gives "[[1]]". Depths of 100000 and more check that deep nesting ends in an error
// message and not in an exhausted stack.
std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// --- dispatch ---------------------------------------------------------------

TEST(SectionEncoding, RawPassesBytesThroughBothWays) {
  // The explicit length 4 is needed because the literal starts with a zero byte, at which the
  // plain constructor would stop. The bytes are neither valid UTF-8 nor JSON, so a detour through
  // text handling would show.
  for (const std::string& data : {std::string(), std::string("\x00\xff\n{", 4)}) {
    EXPECT_EQ(roundTrip("raw", data).text, data);
    EXPECT_EQ(roundTrip("raw", data).bytes, bytesOf(data));
  }
}

TEST(SectionEncoding, UnknownNamesAreQuotedAndMatchedExactly) {
  struct Case {
    std::string encoding;
    std::string message;
  };
  // Case and trailing spaces count. The last name holds a real quote, backslash and line feed, and
  // the raw string expects them escaped, which keeps the message on one line.
  const std::vector<Case> cases = {
      {"RAW", R"(unknown section encoding "RAW")"},
      {"Vec3", R"(unknown section encoding "Vec3")"},
      {"", R"(unknown section encoding "")"},
      {"raw ", R"(unknown section encoding "raw ")"},
      {"a\"b\\c\n", R"(unknown section encoding "a\"b\\c\n")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(exportError(c.encoding, "x"), c.message);
    // "x" is not JSON, so getting this message also shows that the encoding name is checked before
    // the file is parsed.
    EXPECT_EQ(importError(c.encoding, "x"), c.message);
  }
}

// sectionOf sets just File and Encoding, so the section carries no sample format. Both directions
// must report that, whatever the four bytes look like.
TEST(SectionEncoding, WavWithoutSampleFormatFails) {
  EXPECT_EQ(exportError("wav", "abcd"), "missing PCM metadata");
  EXPECT_EQ(importError("wav", "RIFF"), "missing PCM metadata");
}

// --- curve ------------------------------------------------------------------

TEST(CurveEncoding, WritesOneIntegerPerLineAndReadsThemBack) {
  // The length 3 keeps the leading zero byte. 0xff has to come out as 255; reading it through a
  // signed char would give -1.
  const auto trip = roundTrip("curve", std::string("\x00\x7f\xff", 3));
  EXPECT_EQ(trip.text, "[\n  0,\n  127,\n  255\n]\n");
  EXPECT_EQ(trip.bytes, ByteVector({0x00, 0x7f, 0xff}));

  // Empty data is a valid curve: an array without inner line breaks, still followed by the final
  // newline.
  EXPECT_EQ(roundTrip("curve", "").text, "[]\n");
  EXPECT_EQ(roundTrip("curve", "").bytes, ByteVector());

  // Covers the whole byte range. Values from 128 up turn negative where char is signed, but the
  // cast keeps their bits.
  std::string every;
  for (int value = 0; value < 256; ++value) every.push_back(static_cast<char>(value));
  EXPECT_EQ(roundTrip("curve", every).bytes, bytesOf(every));
}

TEST(CurveEncoding, ReadsAnyJsonLayoutOfIntegers) {
  EXPECT_EQ(imported("curve", "[1,2,  3]"), ByteVector({1, 2, 3}));
  // Uses the four whitespace characters that JSON allows. -0 counts as the integer 0, so it passes
  // although -1 is refused.
  EXPECT_EQ(imported("curve", " \t\r\n[ -0 , 0 ]"), ByteVector({0, 0}));
  EXPECT_EQ(imported("curve", "[]"), ByteVector());
}

TEST(CurveEncoding, ValuesOutsideAByteFailWithValueAndIndex) {
  struct Case {
    std::string file;
    std::string message;
  };
  // Indices count from zero: in [0, 255, 300] the bound 255 passes and 300 is reported at 2. The
  // last two rows are the limits of 64-bit integers. Cut down to a byte they would become 255 and
  // 0 and slip through, so the range check must come before any narrowing.
  const std::vector<Case> cases = {
      {"[256]", "curve value 256 at 0 is outside 0..255"},
      {"[-1]", "curve value -1 at 0 is outside 0..255"},
      {"[0, 255, 300]", "curve value 300 at 2 is outside 0..255"},
      {"[1, 2, 3, -255]", "curve value -255 at 3 is outside 0..255"},
      {"[18446744073709551615]", "curve value 18446744073709551615 at 0 is outside 0..255"},
      {"[-9223372036854775808]", "curve value -9223372036854775808 at 0 is outside 0..255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(importError("curve", c.file), c.message);
  }
}

TEST(CurveEncoding, RefusesWhatIsNotAnArrayOfIntegers) {
  // The rows cover broken syntax, other root types, elements of other types and numbers that are
  // not 64-bit integers; 1.0 and 1e2 are refused although their values are whole. The row with a
  // zero byte needs its length of 7 to keep the part behind that byte. The last row is cut to its
  // 100000 opening brackets, so it fails at the end of the input if not earlier.
  const std::vector<std::string> files = {
      "",
      "   ",
      "[",
      "[1,]",
      "[1 2]",
      "[1] x",
      "{}",
      "null",
      "7",
      "\"[1]\"",
      "[1.0]",
      "[1.5]",
      "[1e2]",
      "[99999999999999999999999]",
      "[1e999]",
      "[\"1\"]",
      "[true]",
      "[null]",
      "[[1]]",
      "[{}]",
      "[NaN]",
      "[0x10]",
      "[01]",
      "[1] // comment",
      "\xef\xbb\xbf[1]x",
      "[\"\xff\"]",
      std::string("[1,\x00 2]", 7),
      nested(100000),
      nested(100000).substr(0, 100000),
  };
  for (const std::string& file : files) {
    // Cut to 40 characters because the nested inputs are 100000 characters or longer and would
    // flood the failure output.
    SCOPED_TRACE(file.substr(0, 40));
    // Checks just the form of the message, so the wording for syntax errors is not pinned here.
    expectOneLine(importError("curve", file));
  }
  EXPECT_EQ(importError("curve", "[0, 1.5]"),
            "curve value at 1: expected an integer, found a number that is not a 64-bit integer");
  EXPECT_EQ(importError("curve", "{\"a\": 1}"),
            "expected an array of curve values, found an object");
}

// --- vec3 -------------------------------------------------------------------

TEST(Vec3Encoding, WritesWholeTriplesAndDropsAPartialOne) {
  // Six floats, 24 bytes, make two whole triples. 3e9f is exactly representable and has to be
  // written without an exponent.
  const std::string two = f32(1) + f32(-2) + f32(0.25f) + f32(0) + f32(-0.0f) + f32(3e9f);
  const std::string text =
      "[\n  [\n    1,\n    -2,\n    0.25\n  ],\n  [\n    0,\n    -0,\n    3000000000\n  ]\n]\n";
  const auto whole = roundTrip("vec3", two);
  EXPECT_EQ(whole.text, text);
  EXPECT_EQ(whole.bytes, bytesOf(two));

  // 25 bytes are two triples of 12 and one byte over. That byte vanishes without an error, so the
  // imported bytes equal the first 24 and not the input.
  const auto partial = roundTrip("vec3", two + "\x7f");
  EXPECT_EQ(partial.text, text);
  EXPECT_EQ(partial.bytes, bytesOf(two));

  // Eleven bytes are one short of a triple, which gives a successful export of no vectors.
  EXPECT_EQ(roundTrip("vec3", "12345678901").text, "[]\n");
  EXPECT_EQ(roundTrip("vec3", "12345678901").bytes, ByteVector());
}

TEST(Vec3Encoding, WritesFloatsInTheirShortestForm) {
  // The digits must be the shortest that identify the 32-bit float. Widened to double first, 1e-7f
  // would be written as about 1.0000000116860974e-7.
  EXPECT_EQ(roundTrip("vec3", f32(1.0e-7f) + f32(0.5f) + f32(100000)).text,
            "[\n  [\n    1e-7,\n    0.5,\n    100000\n  ]\n]\n");
  // Fixes where the notation changes: 0.000001 is still written out while 1e-7 takes an exponent,
  // and 1e21 takes one with a plus sign. Exponents are not padded with zeros.
  EXPECT_EQ(
      roundTrip("vec3", f32(std::numeric_limits<float>::max()) + f32(1e-6f) + f32(1e21f)).text,
      "[\n  [\n    3.4028235e+38,\n    0.000001,\n    1e+21\n  ]\n]\n");
}

TEST(Vec3Encoding, EveryFiniteFloatComesBackBitForBit) {
  const std::vector<std::uint32_t> bits = {
      0x00000000, 0x80000000,  // zero and negative zero
      0x00000001, 0x80000001,  // the smallest subnormals
      0x007fffff, 0x00400000,  // the largest subnormal and one in between
      0x00800000, 0x7f7fffff,  // the smallest normal and the largest float
      0xff7fffff, 0x33d6bf95,  // the lowest float and 1e-7
      0x3eaaaaab, 0x3f800001,  // 1/3 and the float after 1
      0x358637bd, 0x358637be,  // 1e-6 and its neighbour above
      0x358637bc, 0x4b800001,  // its neighbour below and 2^24 + 2
      0x60ad78eb, 0x60ad78ec,  // around 1e20
  };
  std::string data;
  for (const std::uint32_t value : bits) data += le32(value);
  // Exporting drops an incomplete last triple, so a list whose length is no multiple of three
  // would fail the comparison below for that reason alone. The 18 values make six triples; add new
  // ones in threes.
  ASSERT_EQ(bits.size() % 3, 0u);
  EXPECT_EQ(roundTrip("vec3", data).bytes, bytesOf(data));
}

TEST(Vec3Encoding, NonFiniteFloatsCannotBeWritten) {
  struct Case {
    std::uint32_t bits;
    std::string message;
  };
  // The first three are a quiet NaN, one with the sign bit and a payload, and a signalling one;
  // the message is the same for them. Infinities keep their sign.
  const std::vector<Case> cases = {
      {0x7fc00000, "cannot write the non-finite float NaN as JSON"},
      {0xffc00001, "cannot write the non-finite float NaN as JSON"},
      {0x7f800001, "cannot write the non-finite float NaN as JSON"},
      {0x7f800000, "cannot write the non-finite float +Inf as JSON"},
      {0xff800000, "cannot write the non-finite float -Inf as JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The value is the third coordinate of a complete triple, so it must be written and the export
    // fails. le32 inserts the bits directly, without passing a NaN through a float, which could
    // change them.
    EXPECT_EQ(exportError("vec3", f32(1) + f32(2) + le32(c.bits)), c.message);
    // A non-finite value in the partial record behind the last triple is not written.
    EXPECT_EQ(roundTrip("vec3", f32(1) + f32(2) + f32(3) + le32(c.bits)).bytes,
              bytesOf(f32(1) + f32(2) + f32(3)));
  }
}

TEST(Vec3Encoding, ShortVectorsFillWithZeroAndExtraCoordinatesAreIgnored) {
  // An empty vector becomes three zeros. Elements from the fourth on are not even checked for
  // type: "x" and [5] pass here, while a string among the first three is an error.
  EXPECT_EQ(imported("vec3", "[[], [1], [1, 2], [1, 2, 3, 4, \"x\", [5]]]"),
            bytesOf(f32(0) + f32(0) + f32(0) + f32(1) + f32(0) + f32(0) + f32(1) + f32(2) + f32(0) +
                    f32(1) + f32(2) + f32(3)));
  EXPECT_EQ(imported("vec3", "[]"), ByteVector());
}

TEST(Vec3Encoding, ReadsNumbersOfAnyFormAsTheNearestFloat) {
  // 16777217 is 2^24 + 1, midway between two floats, and goes to the even one, 16777216. -0 is an
  // integer token, yet its sign has to reach the float.
  EXPECT_EQ(imported("vec3", "[[16777217, -0, 1E2]]"),
            bytesOf(f32(16777216) + f32(-0.0f) + f32(100)));
  // 2^64 - 1 rounds up to 2^64. Too small a number turns into zero without an error, unlike 1e39,
  // which is too large and refused.
  EXPECT_EQ(imported("vec3", "[[18446744073709551615, -9223372036854775808, 1e-50]]"),
            bytesOf(f32(18446744073709551615.0f) + f32(-9223372036854775808.0f) + f32(0)));
  // Read directly as a 32-bit float, not rounded twice through double: this
  // text lies just above the midpoint between two floats.
  EXPECT_EQ(imported("vec3", "[[1.00000005960464477550, 0.1, 3.4028235e38]]"),
            bytesOf(f32(std::nextafter(1.0f, 2.0f)) + f32(0.1f) +
                    f32(std::numeric_limits<float>::max())));
  // 1e-45 lies above half of the smallest subnormal, about 1.4e-45, so it rounds to that value and
  // not to zero.
  EXPECT_EQ(imported("vec3", "[[1e-45, -1.4e-45, 0.000001]]"),
            bytesOf(le32(1) + le32(0x80000001) + f32(1e-6f)));
}

TEST(Vec3Encoding, RefusesWhatIsNotAnArrayOfNumberArrays) {
  // 3.4028236e38 is just far enough above the largest float to round to infinity, while
  // 3.4028235e38 is accepted in the test above. A flat array of numbers is refused too:
  // coordinates must sit in inner arrays.
  const std::vector<std::string> files = {
      "",
      "{}",
      "null",
      "[1, 2, 3]",
      "[[1, 2, 3], 4]",
      "[[\"1\", 2, 3]]",
      "[[null, 0, 0]]",
      "[[true]]",
      "[[[1], 2, 3]]",
      "[{\"x\": 1}]",
      "[[1, 2, 3]",
      "[[1e39]]",
      "[[-3.5e38]]",
      "[[3.4028236e38]]",
      "[[1e999]]",
      "[[" + std::string(400, '9') + "]]",
      "[[-Infinity]]",
      "[[.5]]",
      "[[+1]]",
      nested(200000, "1"),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(0, 40));
    expectOneLine(importError("vec3", file));
  }
  // The message gives the zero-based index of the vector but not that of the coordinate.
  EXPECT_EQ(importError("vec3", "[[0, 0, 0], [1, \"2\"]]"),
            "vector 1: expected a number, found a string");
  // An overflow quotes the number and names no vector, unlike the type error above.
  EXPECT_EQ(importError("vec3", "[[1e39]]"), "number overflow parsing '1e39'");
}

// --- triangles --------------------------------------------------------------

std::string triangleRecord(std::uint32_t texture, std::uint32_t flags) {
  // Fourteen 4-byte words, 56 bytes: texture at 0, vertices at 4, reserved at 16, flags at 28, U
  // at 32 and V at 44. Two reserved values lie above 2^31, so reading them as signed, or dropping
  // them, shows in the tests.
  return le32(texture) + le32(0) + le32(1) + le32(2) + le32(0xfffffffe) + le32(0) +
         le32(0x80000000) + le32(flags) + f32(0) + f32(1) + f32(0.5f) + f32(-0.0f) + f32(1e-7f) +
         f32(0.25f);
}

// The export of triangleRecord(0xffffffff, 0x105), byte for byte: 0x105 is 261, and -0 keeps its
// sign. The two must be changed together.
constexpr const char* kTriangleText = R"([
  {
    "texture": 4294967295,
    "vertices": [
      0,
      1,
      2
    ],
    "reserved": [
      4294967294,
      0,
      2147483648
    ],
    "flags": 261,
    "u": [
      0,
      1,
      0.5
    ],
    "v": [
      -0,
      1e-7,
      0.25
    ]
  }
]
)";

TEST(TrianglesEncoding, EncodesTheRecordLayout) {
  resources::triangle t;
  t.Texture = 1;
  t.Vertices = {0, 1, 2};
  t.Flags = 0x105;
  t.U = {0, 1, 0};
  t.V = {0, 0, 1};
  const ByteVector bytes = resources::encodeFCETriangles({t});
  // ASSERT, because the iterator ranges below would run past the end of a shorter buffer.
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(ByteVector(bytes.begin(), bytes.begin() + 16),
            ByteVector({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(ByteVector(bytes.begin() + 28, bytes.begin() + 32), ByteVector({5, 1, 0, 0}));
  // U starts at 32, so U[1] lies at 36; V starts at 44, so V[2] lies at 52.
  EXPECT_EQ(ByteVector(bytes.begin() + 36, bytes.begin() + 40), bytesOf(f32(1)));
  EXPECT_EQ(ByteVector(bytes.begin() + 52, bytes.begin() + 56), bytesOf(f32(1)));
  EXPECT_EQ(resources::encodeFCETriangles({}), ByteVector());
  EXPECT_EQ(resources::decodeFCETriangles(bytes), std::vector<resources::triangle>({t}));
}

TEST(TrianglesEncoding, WritesEveryFieldInRecordOrderAndReadsItBack) {
  const std::string record = triangleRecord(0xffffffff, 0x105);
  const auto trip = roundTrip("triangles", record);
  EXPECT_EQ(trip.text, kTriangleText);
  EXPECT_EQ(trip.bytes, bytesOf(record));

  const std::string two = record + triangleRecord(7, 0);
  EXPECT_EQ(roundTrip("triangles", two).bytes, bytesOf(two));
  // 55 bytes are one short of a record; the incomplete third triangle is dropped without an error.
  EXPECT_EQ(roundTrip("triangles", two + std::string(55, '\x01')).bytes, bytesOf(two));
  EXPECT_EQ(roundTrip("triangles", std::string(55, '\x01')).text, "[]\n");
}

TEST(TrianglesEncoding, NonFiniteTextureCoordinatesCannotBeWritten) {
  std::string record = triangleRecord(0, 0);
  record.replace(52, 4, le32(0xff800000));
  EXPECT_EQ(exportError("triangles", record), "cannot write the non-finite float -Inf as JSON");
  // Offset 52 still holds V[2] = -Inf from above. Now U[0] at 32 is NaN, and the message must name
  // it, as U comes before V in the record.
  record.replace(32, 4, le32(0x7fc00000));
  EXPECT_EQ(exportError("triangles", record), "cannot write the non-finite float NaN as JSON");
}

TEST(TrianglesEncoding, MatchesKeysInAnyCaseIgnoresUnknownOnesAndZeroesMissingOnes) {
  // The object below lists its keys in another order and case and adds an unknown one with nested
  // content, yet must give these same bytes.
  const std::string expected = triangleRecord(0xffffffff, 0x105);
  EXPECT_EQ(imported("triangles", R"([{
    "V": [-0, 1e-7, 0.25], "FLAGS": 261, "extra": {"deep": [1, 2]},
    "Reserved": [4294967294, 0, 2147483648], "U": [0, 1, 0.5],
    "vErTiCeS": [0, 1, 2, "ignored"], "Texture": 4294967295}])"),
            bytesOf(expected));
  // Under simple case folding U+017F (long s) folds to "s" and U+212A (Kelvin) to "k".
  EXPECT_EQ(imported("triangles", "[{\"flag\xc5\xbf\": 5}]"),
            bytesOf(le32(0) + std::string(24, '\0') + le32(5) + std::string(24, '\0')));
  // An empty object is a triangle of 56 zero bytes. In the second one, 9 fills the first vertex
  // and the other two stay zero.
  EXPECT_EQ(imported("triangles", "[{}, {\"vertices\": [9]}]"),
            bytesOf(std::string(56, '\0') + le32(0) + le32(9) + std::string(48, '\0')));
  // Of two keys that differ in case, the later one counts.
  EXPECT_EQ(
      imported("triangles", R"([{"texture": 1, "TEXTURE": 2}, {"TEXTURE": 2, "texture": 1}])"),
      bytesOf(le32(2) + std::string(52, '\0') + le32(1) + std::string(52, '\0')));
  EXPECT_EQ(imported("triangles", "[]"), ByteVector());
}

TEST(TrianglesEncoding, RefusesWrongShapesAndValuesOutsideTheirTypes) {
  struct Case {
    std::string file;
    std::string message;
  };
  // Messages lead from the triangle's index to the key and, in arrays, to the element. The key
  // appears in lower case even where the file says "Flags". 4294967296 is the first value beyond
  // 32 bits. The overflow in the last row carries no such path.
  const std::vector<Case> cases = {
      {"{}", "expected an array of triangles, found an object"},
      {"[[]]", "triangle 0: expected an object, found an array"},
      {R"([{}, {"texture": 4294967296}])",
       R"(triangle 1: "texture": expected an unsigned 32-bit integer, found 4294967296)"},
      {R"([{"Flags": -1}])",
       R"(triangle 0: "flags": expected an unsigned 32-bit integer, found -1)"},
      {R"([{"flags": 1.0}])",
       R"(triangle 0: "flags": expected an unsigned 32-bit integer, found a number that is not a 64-bit integer)"},
      {R"([{"flags": "1"}])",
       R"(triangle 0: "flags": expected an unsigned 32-bit integer, found a string)"},
      {R"([{"vertices": 1}])", R"(triangle 0: "vertices": expected an array, found 1)"},
      {R"([{"reserved": [0, null]}])",
       R"(triangle 0: "reserved": element 1: expected an unsigned 32-bit integer, found null)"},
      {R"([{"u": {"0": 1}}])", R"(triangle 0: "u": expected an array, found an object)"},
      {R"([{"v": [0, 0, true]}])",
       R"(triangle 0: "v": element 2: expected a number, found a boolean)"},
      {R"([{"v": [1e39]}])", "number overflow parsing '1e39'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(importError("triangles", c.file), c.message);
  }
  // nested(100000, "{}") is well-formed JSON, so it has to fail for its depth or shape and not for
  // its syntax.
  for (const std::string& file :
       {std::string("null"), std::string("[{]"), nested(100000, "{}"), std::string(100000, '{')}) {
    SCOPED_TRACE(file.substr(0, 40));
    expectOneLine(importError("triangles", file));
  }
}

}  // namespace
