// The JSON that listings and exported files are written in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"

namespace {

// The C++ type of the value selects the JSON form. The literal must come out as text, although a
// pointer also converts to bool, and the std::uint8_t as the number 255, not as a character.
TEST(JsonWriter, WritesMembersByTheTypeOfTheirValues) {
  common::JsonWriter writer;
  writer.beginObject();
  writer.member("text", std::string("a<b"));
  writer.member("literal", "x");
  writer.member("flag", false);
  writer.member("negative", std::int32_t{-5});
  writer.member("size", std::size_t{18});
  writer.member("byte", std::uint8_t{255});
  writer.endObject();
  EXPECT_EQ(writer.finish(), R"({
  "text": "a\u003cb",
  "literal": "x",
  "flag": false,
  "negative": -5,
  "size": 18,
  "byte": 255
}
)");
}

TEST(JsonWriter, PlacesAFinishedDocumentAtItsDepth) {
  common::JsonWriter inner;
  inner.beginObject();
  inner.member("line", "a\nb");
  inner.endObject();
  common::JsonWriter writer;
  writer.beginObject();
  writer.key("list");
  writer.beginArray();
  // The inner text ends with its own line feed, which must go, and its lines move in by the four
  // blanks of depth two. The line feed between a and b is already an escape by then, so it starts
  // no new line to indent.
  writer.document(inner.finish());
  writer.endArray();
  writer.endObject();
  EXPECT_EQ(writer.finish(), R"({
  "list": [
    {
      "line": "a\nb"
    }
  ]
}
)");
}

TEST(JsonWriter, IndentsNestedDocumentsTwoBlanksPerLevel) {
  common::JsonWriter writer;
  writer.beginObject();
  writer.key("name");
  writer.string("car.fce");
  writer.key("values");
  writer.beginArray();
  writer.number(-2);
  // The largest unsigned 64-bit value, which a signed integer of that width cannot hold.
  writer.unsignedNumber(18446744073709551615ULL);
  writer.float32(0.5f);
  writer.boolean(true);
  writer.boolean(false);
  writer.null();
  writer.endArray();
  writer.key("empty_object");
  writer.beginObject();
  writer.endObject();
  writer.key("empty_array");
  writer.beginArray();
  writer.endArray();
  writer.key("rows");
  writer.beginArray();
  writer.beginObject();
  writer.key("data");
  const std::uint8_t bytes[] = {0, 1, 2, 0xFF};
  // Bytes are written as Base64: 00 01 02 gives "AAEC", and the lone FF gives "/w" plus two fill
  // signs.
  writer.bytes(bytes);
  writer.endObject();
  writer.endArray();
  writer.endObject();

  EXPECT_EQ(writer.finish(), R"({
  "name": "car.fce",
  "values": [
    -2,
    18446744073709551615,
    0.5,
    true,
    false,
    null
  ],
  "empty_object": {},
  "empty_array": [],
  "rows": [
    {
      "data": "AAEC/w=="
    }
  ]
}
)");
}

TEST(JsonWriter, TopLevelValuesAndEmptyContainersEndWithOneLineFeed) {
  common::JsonWriter array;
  array.beginArray();
  array.endArray();
  EXPECT_EQ(array.finish(), "[]\n");

  common::JsonWriter text;
  text.string("x");
  EXPECT_EQ(text.finish(), "\"x\"\n");

  // Keys are escaped like any other string.
  common::JsonWriter object;
  object.beginObject();
  object.key("a<b");
  object.number(1);
  object.endObject();
  EXPECT_EQ(object.finish(), "{\n  \"a\\u003cb\": 1\n}\n");
}

TEST(JsonQuote, EscapesMarkupControlsAndInvalidBytes) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // The slash and the byte 7F pass unescaped. The text with a zero byte is built with its length,
  // since a plain literal would end at that byte. ED A0 80 would encode a surrogate, which UTF-8
  // forbids, so its three bytes give three replacements.
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"car.fce", R"("car.fce")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"<a>&b", R"("\u003ca\u003e\u0026b")"},
      {"\x7f", "\"\x7f\""},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x97", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x97\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      // Every byte that is not valid UTF-8 becomes one U+FFFD.
      {"\xe9.tga", R"("\ufffd.tga")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"a\xe2\x82", R"("a\ufffd\ufffd")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::quote(c.text));
    EXPECT_EQ(common::jsonQuote(c.text), c.quoted);
  }
}

TEST(Base64, UsesTheStandardAlphabetWithFill) {
  struct Case {
    std::string bytes;
    std::string encoded;
  };
  // FB FF splits into the six-bit values 62, 63 and 60, giving "+/8=", so both characters of the
  // alphabet that are neither letter nor digit are met.
  const std::vector<Case> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},
      {std::string("\x00\x00\x00", 3), "AAAA"},
      {"\xff\xff\xff", "////"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(common::base64(common::asBytes(c.bytes)), c.encoded);
  }
}

TEST(Float32Text, WritesTheShortestTextThatReadsBack) {
  struct Case {
    float value;
    std::string text;
  };
  // 1e-6 and 1e20 are written out, while 1e-7 and 1e21 take an exponent. Negative zero keeps its
  // sign. Shortest is meant for float, so 0.1f gives "0.1", not the longer digits of its value as
  // a double.
  const std::vector<Case> cases = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {-1.5f, "-1.5"},
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {100.0f, "100"},
      {123456.79f, "123456.79"},
      {16777216.0f, "16777216"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {-2.5e-10f, "-2.5e-10"},
      {1.0e-45f, "1e-45"},
      {1e20f, "100000000000000000000"},
      {1e21f, "1e+21"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(common::float32Text(c.value), c.text);
  }
}

TEST(Float32Text, EveryFiniteValueReadsBackExactly) {
  // Chosen samples: thirds with no short decimal form, the smallest normal and subnormal values,
  // and direct neighbours of 1 and of 1e-6.
  const std::vector<float> values = {
      1.0f / 3.0f,
      -2.0f / 3.0f,
      3.14159274f,
      1e20f,
      9.99999e20f,
      1.17549435e-38f,
      1.4e-45f,
      -123.456f,
      65504.0f,
      0.000123f,
      std::nextafter(1.0f, 2.0f),
      std::nextafter(1e-6f, 0.0f),
  };
  for (const float value : values) {
    const std::string text = common::float32Text(value);
    SCOPED_TRACE(text);
    char* end = nullptr;
    const float back = std::strtof(text.c_str(), &end);
    // strtof stops at the first character it cannot use, so reaching the terminator proves that
    // the whole text was read as the number.
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(back, value);
    // The text is a JSON number: no leading "+", no "inf" or "nan".
    EXPECT_NE(text.front(), '+');
    // Searches for either letter, i or n; "inf" and "nan" each contain at least one.
    EXPECT_EQ(text.find_first_of("in"), std::string::npos);
  }
}

}  // namespace
