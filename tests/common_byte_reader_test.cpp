// The checked cursor of binary parsers: integers of every width in both byte
// orders, floats, byte runs, NUL-terminated texts, seeks and sub-readers, and
// reads that would pass the end, which fail and leave the cursor in place.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"

namespace {

using common::ByteReader;
using common::ByteVector;

// Each test lays a ByteReader over a small buffer and checks both what a read returns and where
// the cursor stands afterwards. A successful read moves the position by the bytes it used; a
// failed one returns an error and must leave the position alone, so a later read can start from
// the same place. Buffers outlive their readers, because the reader hands out views into them.
// kHuge is the largest size_t: added to a nonzero position it wraps round to a small number, which
// exposes bounds checks that add before they compare.
constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();

// Copies by the view's length, so NULs inside a std::string argument survive; the text tests
// depend on that.
ByteVector bytesOf(std::string_view text) {
  return ByteVector(text.begin(), text.end());
}

// Brings results of different integer types to one type, so that a single table can hold every
// width. The error is dropped and only the failure is kept. An int64 holds both ranges unchanged:
// 0xFFFFFFFF from a u32 stays 4294967295 and does not turn into -1.
template <typename T>
std::optional<std::int64_t> valueOf(const common::Result<T>& result) {
  if (!result) return std::nullopt;
  return static_cast<std::int64_t>(*result);
}

TEST(ByteReader, ReadsIntegersOfEveryWidthAndOrder) {
  using Read = std::function<std::optional<std::int64_t>(ByteReader&)>;
  struct Case {
    std::string name;
    ByteVector bytes;
    Read read;
    std::int64_t value;
  };
  // Rows with the top bit set tell signed from unsigned reads: FE FF in little-endian order is
  // 0xFFFE, which is 65534 as u16 and 65534 - 65536 = -2 as i16. In the same way 0x9A is 154 as u8
  // and 154 - 256 = -102 as i8.
  const std::vector<Case> cases = {
      {"u8", {0x9A}, [](ByteReader& r) { return valueOf(r.u8()); }, 0x9A},
      {"i8", {0x9A}, [](ByteReader& r) { return valueOf(r.i8()); }, -102},
      {"u16le", {0x34, 0x12}, [](ByteReader& r) { return valueOf(r.u16le()); }, 0x1234},
      {"u16be", {0x12, 0x34}, [](ByteReader& r) { return valueOf(r.u16be()); }, 0x1234},
      {"u16le high", {0xFE, 0xFF}, [](ByteReader& r) { return valueOf(r.u16le()); }, 0xFFFE},
      {"i16le", {0xFE, 0xFF}, [](ByteReader& r) { return valueOf(r.i16le()); }, -2},
      {"i16be", {0x80, 0x00}, [](ByteReader& r) { return valueOf(r.i16be()); }, -32768},
      {"u24le", {0x56, 0x34, 0x12}, [](ByteReader& r) { return valueOf(r.u24le()); }, 0x123456},
      {"u24be", {0x12, 0x34, 0x56}, [](ByteReader& r) { return valueOf(r.u24be()); }, 0x123456},
      {"u24be high",
       {0xFF, 0xFF, 0xFE},
       [](ByteReader& r) { return valueOf(r.u24be()); },
       0xFFFFFE},
      {"u32le",
       {0x78, 0x56, 0x34, 0x12},
       [](ByteReader& r) { return valueOf(r.u32le()); },
       0x12345678},
      {"u32be",
       {0x12, 0x34, 0x56, 0x78},
       [](ByteReader& r) { return valueOf(r.u32be()); },
       0x12345678},
      {"u32le high",
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](ByteReader& r) { return valueOf(r.u32le()); },
       0xFFFFFFFF},
      {"i32le", {0xFE, 0xFF, 0xFF, 0xFF}, [](ByteReader& r) { return valueOf(r.i32le()); }, -2},
      {"i32be",
       {0x80, 0x00, 0x00, 0x00},
       [](ByteReader& r) { return valueOf(r.i32be()); },
       -2147483648},
      {"i32le positive",
       {0xFF, 0xFF, 0xFF, 0x7F},
       [](ByteReader& r) { return valueOf(r.i32le()); },
       2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact-size buffers, so that a read past the end is caught.
    ByteReader exact(c.bytes);
    EXPECT_EQ(c.read(exact), c.value);
    EXPECT_EQ(exact.position(), c.bytes.size());
    EXPECT_TRUE(exact.atEnd());
    // The reader is used up now, so the same read has to fail instead of repeating its value.
    EXPECT_EQ(c.read(exact), std::nullopt);

    // With a filler byte in front, a read that ignored the cursor would take in 0xEE and give a
    // wrong value. It also puts the wider integers at an odd offset.
    ByteVector shifted = {0xEE};
    shifted.insert(shifted.end(), c.bytes.begin(), c.bytes.end());
    ByteReader behindOne(shifted);
    ASSERT_TRUE(behindOne.skip(1));
    EXPECT_EQ(c.read(behindOne), c.value);

    // One byte too few for the row's width; for the one-byte rows this buffer is empty. The read
    // must not consume the bytes that are there.
    const ByteVector cut(c.bytes.begin(), c.bytes.end() - 1);
    ByteReader shortReader(cut);
    EXPECT_EQ(c.read(shortReader), std::nullopt);
    EXPECT_EQ(shortReader.position(), 0u);
  }
}

TEST(ByteReader, ReadsFloatsBitForBit) {
  // Four floats of four bytes: 1.0f (0x3F800000) in little-endian and then big-endian order, a
  // little-endian NaN 0x7FC00001, and a big-endian negative zero 0x80000000. The reads below must
  // keep this order.
  const ByteVector bytes = {0x00, 0x00, 0x80, 0x3F, 0x3F, 0x80, 0x00, 0x00,
                            0x01, 0x00, 0xC0, 0x7F, 0x80, 0x00, 0x00, 0x00};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.f32le(), 1.0f);
  EXPECT_EQ(reader.f32be(), 1.0f);
  // A NaN keeps its payload, and negative zero its sign.
  const auto nan = reader.f32le();
  ASSERT_TRUE(nan);
  // Bits are compared because a NaN is unequal even to itself, and -0.0f == 0.0f would hide a lost
  // sign.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*nan), 0x7FC00001u);
  const auto negativeZero = reader.f32be();
  ASSERT_TRUE(negativeZero);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*negativeZero), 0x80000000u);

  const ByteVector three = {0x00, 0x00, 0x80};
  ByteReader shortReader(three);
  EXPECT_FALSE(shortReader.f32le());
  EXPECT_FALSE(shortReader.f32be());
  EXPECT_EQ(shortReader.position(), 0u);
}

TEST(ByteReader, ReadPastTheEndSaysWhereAndHowMuch) {
  const ByteVector bytes = {1, 2, 3, 4, 5, 6};
  ByteReader reader(bytes);
  ASSERT_TRUE(reader.skip(3));
  const auto value = reader.u32be();
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message, "unexpected end of data: 4 bytes needed at offset 3, 3 left");
  // The failed four-byte read consumed nothing, so the three bytes left at offset 3 (4, 5, 6) can
  // still be read, the last one as the highest.
  EXPECT_EQ(reader.u24le(), 0x060504u);
}

TEST(ByteReader, BytesBorrowTheInputAndNeverPassItsEnd) {
  const ByteVector bytes = bytesOf("header-body");
  ByteReader reader(bytes);
  const auto header = reader.bytes(6);
  ASSERT_TRUE(header);
  // The same address shows that bytes() returns a view and not a copy, so the result is valid only
  // as long as the input buffer.
  EXPECT_EQ(header->data(), bytes.data());
  EXPECT_EQ(common::asText(*header), "header");
  // rest() does not move the cursor: the position is still 6 below, and the same five bytes are
  // read again.
  EXPECT_EQ(common::asText(reader.rest()), "-body");

  EXPECT_FALSE(reader.bytes(6));
  // From position 6, adding kHuge wraps to 5, which would look like an end inside the 11 bytes.
  // The count has to be compared with what remains.
  EXPECT_FALSE(reader.bytes(kHuge));
  EXPECT_FALSE(reader.skip(kHuge));
  EXPECT_EQ(reader.position(), 6u);

  const auto body = reader.bytes(5);
  ASSERT_TRUE(body);
  EXPECT_EQ(common::asText(*body), "-body");
  // A run of zero bytes succeeds even at the end, as it needs nothing.
  const auto nothing = reader.bytes(0);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.rest().empty());
}

TEST(ByteReader, TextsEndAtTheirNulWithinTheLimit) {
  struct Case {
    std::string bytes;
    std::size_t skip;
    std::size_t maxLength;
    std::optional<std::string> text;  // nullopt: the read fails
    std::size_t position;             // after the read
  };
  using namespace std::string_literals;
  // The limit counts characters without the NUL, while the position moves past it: "abcd" fits a
  // limit of 4 and ends at 5, but "abcde" fails. The s suffix keeps the embedded NULs, which a
  // plain literal would lose when turned into a std::string.
  const std::vector<Case> cases = {
      {"car\0rest"s, 0, 8, "car", 4},
      {"\0"s, 0, 0, "", 1},
      {"\0\0"s, 1, 5, "", 2},
      {"abcd\0"s, 0, 4, "abcd", 5},
      {"xxname\0"s, 2, 16, "name", 7},
      {"ab\0"s, 0, kHuge, "ab", 3},
      {"abcde\0"s, 0, 4, std::nullopt, 0},
      {"abcd"s, 0, 3, std::nullopt, 0},
      {"abc"s, 0, 3, std::nullopt, 0},
      {"abc"s, 0, 8, std::nullopt, 0},
      {"abc"s, 0, kHuge, std::nullopt, 0},
      {"ab"s, 2, 8, std::nullopt, 2},
      {""s, 0, 8, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << '"' << c.bytes << "\" skip " << c.skip << " max " << c.maxLength);
    const ByteVector bytes = bytesOf(c.bytes);
    ByteReader reader(bytes);
    ASSERT_TRUE(reader.skip(c.skip));
    const auto text = reader.text(c.maxLength);
    // Must stop the test on a mismatch, since the text is dereferenced next.
    ASSERT_EQ(text.has_value(), c.text.has_value());
    if (c.text) {
      EXPECT_EQ(*text, *c.text);
    }
    EXPECT_EQ(reader.position(), c.position);
  }
}

TEST(ByteReader, TextErrorsTellAMissingNulFromALongText) {
  const ByteVector bytes = bytesOf("..abcdef");
  ByteReader reader(bytes);
  ASSERT_TRUE(reader.skip(2));
  // Six characters follow offset 2 and no NUL. With a limit of 3 the text is already too long,
  // whatever comes later; with a limit of 6 the data runs out first. Both messages name offset 2
  // because the first failure did not move the cursor.
  EXPECT_EQ(reader.text(3).error().message, "text at offset 2 is longer than 3 bytes");
  EXPECT_EQ(reader.text(6).error().message,
            "text at offset 2 runs to the end of the data without a NUL");
}

TEST(ByteReader, SeeksWithinTheBytesAndUpToTheEnd) {
  const ByteVector bytes = {10, 20, 30, 40};
  ByteReader reader(bytes);
  // The offset equal to the size is a valid target: it is the end position, from which a seek back
  // also works.
  ASSERT_TRUE(reader.seek(4));
  EXPECT_TRUE(reader.atEnd());
  ASSERT_TRUE(reader.seek(2));
  EXPECT_EQ(reader.u8(), 30);
  ASSERT_TRUE(reader.seek(0));
  EXPECT_EQ(reader.u8(), 10);

  const auto beyond = reader.seek(5);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().message, "offset 5 lies beyond the end of the data (4 bytes)");
  EXPECT_FALSE(reader.seek(kHuge));
  // Position 1 is left from reading the 10 at offset 0; neither failed seek changed it.
  EXPECT_EQ(reader.position(), 1u);
  EXPECT_EQ(reader.remaining(), 3u);
}

// A number at a known place: reads inside the bytes as any read, an offset at
// or beyond the end (however large) gives a reader whose reads all fail.
TEST(ByteReader, FromReadsAtAnOffsetAndFailsBeyondTheEnd) {
  const ByteVector bytes = {1, 2, 3, 4, 5, 6};
  const ByteReader reader(bytes);
  // from() works on a const reader and returns another one, so the original stays at 0. The bytes
  // from offset 2 are 03 04 05 06, giving 0x06050403.
  EXPECT_EQ(reader.from(2).u32le(), 0x06050403u);
  EXPECT_EQ(reader.from(4).u16be(), 0x0506);
  EXPECT_EQ(reader.position(), 0u);
  struct Case {
    std::size_t offset;
    std::size_t width;
  };
  // The rows are too few bytes left (3 of 4), the end itself, one beyond it, and two offsets that
  // wrap when the width is added: kHuge - 2 + 4 comes to 1, which would seem to lie inside the six
  // bytes.
  for (const Case c : {Case{3, 4}, Case{6, 1}, Case{7, 1}, Case{kHuge, 1}, Case{kHuge - 2, 4}}) {
    SCOPED_TRACE(c.offset);
    ByteReader moved = reader.from(c.offset);
    EXPECT_FALSE(c.width == 4 ? valueOf(moved.u32le()) : valueOf(moved.u8()));
    // Whatever offset was asked for, the new cursor may not lie beyond the data, or the count of
    // remaining bytes would wrap.
    EXPECT_LE(moved.position(), bytes.size());
  }
}

TEST(ByteReader, SubReadersCoverOnlyRangesInsideTheBytes) {
  const ByteVector bytes = bytesOf("0123456789");
  struct Case {
    std::size_t offset;
    std::size_t length;
    std::optional<std::string> bytes;  // nullopt: outside
  };
  // An empty range is accepted at offset 10, the end, but not at 11. In the huge rows the sum of
  // offset and length wraps: 1 + kHuge is 0 and kHuge + 2 is 1, so checking the sum alone would
  // let them through.
  const std::vector<Case> cases = {
      {0, 10, "0123456789"},
      {2, 3, "234"},
      {10, 0, ""},
      {9, 1, "9"},
      {9, 2, std::nullopt},
      {10, 1, std::nullopt},
      {11, 0, std::nullopt},
      {1, kHuge, std::nullopt},
      {kHuge, 2, std::nullopt},
      {kHuge, kHuge, std::nullopt},
  };
  ByteReader reader(bytes);
  // Moves the cursor to show that sub() counts from the start of the data and not from the
  // position: offset 2 still gives "234".
  ASSERT_TRUE(reader.skip(7));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
    const auto sub = reader.sub(c.offset, c.length);
    ASSERT_EQ(sub.has_value(), c.bytes.has_value());
    if (!sub) continue;
    EXPECT_EQ(common::asText(sub->span()), *c.bytes);
    EXPECT_EQ(sub->position(), 0u);
  }
  EXPECT_EQ(reader.position(), 7u);
  EXPECT_EQ(reader.sub(9, 2).error().message,
            "2 bytes at offset 9 lie outside the data (10 bytes)");
}

TEST(ByteReader, SubReaderEndsAtItsOwnEnd) {
  const ByteVector bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  const ByteReader whole(bytes);
  auto sub = whole.sub(2, 3);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->u16be(), 0x0304);
  // One byte is left in the range 3, 4, 5. The parent has more behind it, but the sub-reader must
  // not reach them.
  EXPECT_FALSE(sub->u16be());
  EXPECT_EQ(sub->u8(), 5);
  EXPECT_TRUE(sub->atEnd());
  // Offset 4 would be valid in the parent's eight bytes, but it lies beyond the sub-reader's
  // three.
  EXPECT_FALSE(sub->seek(4));
}

TEST(ByteReader, EmptyReadersFailEveryReadThatNeedsBytes) {
  for (const ByteReader& empty : {ByteReader(), ByteReader(common::ByteSpan())}) {
    // The loop variable is const, and reads move the cursor, so each round works on its own copy.
    ByteReader reader = empty;
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.u8());
    EXPECT_FALSE(reader.u32le());
    EXPECT_FALSE(reader.f32be());
    // A limit of 0 still needs a NUL to end the text, so this fails where bytes(0) succeeds.
    EXPECT_FALSE(reader.text(0));
    EXPECT_FALSE(reader.text(kHuge));
    EXPECT_FALSE(reader.skip(1));
    EXPECT_TRUE(reader.bytes(0));
    EXPECT_TRUE(reader.seek(0));
    EXPECT_TRUE(reader.sub(0, 0));
    EXPECT_EQ(reader.position(), 0u);
  }
}

}  // namespace
