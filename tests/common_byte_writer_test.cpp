// The appending writer of binary formats: integers of every width in both byte
// orders, floats, padding and alignment, and slots patched after the fact.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/byte_writer.hpp"
#include "common/bytes.hpp"

namespace {

using common::ByteVector;
using common::ByteWriter;

// Drives a ByteWriter through appends, padding and patches, then compares a copy of its output
// with the exact bytes expected. The copy is taken through view() and is independent of later
// writes, so one test can check several stages. Appends grow the output at its end, while patches
// go through slots that reserve() returned earlier and leave the size alone. take() moves the
// output out and leaves the writer empty, so slots reserved before it no longer lie inside the
// output.
ByteVector bytesOf(const ByteWriter& writer) {
  return ByteVector(writer.view().begin(), writer.view().end());
}

TEST(ByteWriter, AppendsEveryWidthAndOrder) {
  struct Case {
    std::string name;
    std::function<void(ByteWriter&)> write;
    ByteVector bytes;
  };
  // Negative numbers are stored in two's complement: -2 as i16 is 0xFFFE, hence FE FF in
  // little-endian order. A u24 write drops the top byte, so 0xAB123456 gives the same bytes as
  // 0x123456. Negative zero differs from zero only in its highest bit.
  const std::vector<Case> cases = {
      {"u8", [](ByteWriter& w) { w.u8(0x9A); }, {0x9A}},
      {"i8", [](ByteWriter& w) { w.i8(-2); }, {0xFE}},
      {"u16le", [](ByteWriter& w) { w.u16le(0x1234); }, {0x34, 0x12}},
      {"u16be", [](ByteWriter& w) { w.u16be(0x1234); }, {0x12, 0x34}},
      {"i16le", [](ByteWriter& w) { w.i16le(-2); }, {0xFE, 0xFF}},
      {"i16be", [](ByteWriter& w) { w.i16be(-32768); }, {0x80, 0x00}},
      {"u24le", [](ByteWriter& w) { w.u24le(0x123456); }, {0x56, 0x34, 0x12}},
      {"u24be", [](ByteWriter& w) { w.u24be(0x123456); }, {0x12, 0x34, 0x56}},
      {"u24be keeps the low 24 bits",
       [](ByteWriter& w) { w.u24be(0xAB123456); },
       {0x12, 0x34, 0x56}},
      {"u32le", [](ByteWriter& w) { w.u32le(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
      {"u32be", [](ByteWriter& w) { w.u32be(0x12345678); }, {0x12, 0x34, 0x56, 0x78}},
      {"i32le", [](ByteWriter& w) { w.i32le(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"i32be",
       [](ByteWriter& w) { w.i32be(std::numeric_limits<std::int32_t>::min()); },
       {0x80, 0x00, 0x00, 0x00}},
      {"f32le", [](ByteWriter& w) { w.f32le(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
      {"f32be", [](ByteWriter& w) { w.f32be(-0.0f); }, {0x80, 0x00, 0x00, 0x00}},
      {"bytes", [](ByteWriter& w) { w.bytes(common::asBytes("SHPI")); }, {'S', 'H', 'P', 'I'}},
      {"no bytes", [](ByteWriter& w) { w.bytes({}); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter writer;
    // A byte already in place shows that the write appends and does not overwrite from the start.
    // The row without bytes must leave just this one.
    writer.u8(0xEE);
    c.write(writer);
    ByteVector expected = {0xEE};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(bytesOf(writer), expected);
    EXPECT_EQ(writer.size(), expected.size());
  }
}

TEST(ByteWriter, PadsAndAlignsWithTheFillByte) {
  ByteWriter writer;
  // Size 0 is a multiple of 4 already, so nothing is added.
  writer.alignTo(4);
  EXPECT_EQ(writer.size(), 0u);
  writer.bytes(common::asBytes("abc"));
  // Goes from 3 to 4 bytes with one zero, the default fill; the second call finds the size aligned
  // and adds nothing.
  writer.alignTo(4);
  writer.alignTo(4);
  writer.pad(2, 0xFF);
  // The two padding bytes brought the size to 6, so two fill bytes reach 8.
  writer.alignTo(8, 0xEE);
  // Alignments of 0 and 1 both add nothing. Zero needs care, since taking a remainder by it is
  // undefined in C++.
  writer.alignTo(0);
  writer.alignTo(1);
  writer.pad(0);
  // From 8 to 9: the alignment need not be a power of two.
  writer.alignTo(3, 0x11);
  EXPECT_EQ(bytesOf(writer), (ByteVector{'a', 'b', 'c', 0x00, 0xFF, 0xFF, 0xEE, 0xEE, 0x11}));
}

TEST(ByteWriter, SlotsArePatchedInPlaceWithoutMovingTheEnd) {
  ByteWriter writer;
  writer.bytes(common::asBytes("HDR"));
  // The slots follow the three header bytes directly: total at 3 to 6, count at 7 and 8, offset at
  // 9 to 11, flag at 12. They count towards the size at once and hold zeros until patched.
  const auto total = writer.reserve<4>();
  const auto count = writer.reserve<2>();
  const auto offset = writer.reserve<3>();
  const auto flag = writer.reserve<1>();
  EXPECT_EQ(total.offset(), 3u);
  EXPECT_EQ(flag.offset(), 12u);
  EXPECT_EQ(bytesOf(writer), (ByteVector{'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  writer.u8(0x77);

  // The size is 14 here: 3 header bytes, 10 reserved and the one just appended. A total has to be
  // patched after the last append it should cover.
  writer.patchU32le(total, static_cast<std::uint32_t>(writer.size()));
  writer.patchU16be(count, 0x0102);
  writer.patchU24le(offset, 0x030405);
  writer.patchU8(flag, 0x99);
  EXPECT_EQ(bytesOf(writer),
            (ByteVector{'H', 'D', 'R', 14, 0, 0, 0, 0x01, 0x02, 0x05, 0x04, 0x03, 0x99, 0x77}));

  // Patching again overwrites; the other orders.
  writer.patchU32be(total, 0x0A0B0C0D);
  writer.patchU16le(count, 0x0102);
  writer.patchU24be(offset, 0x030405);
  EXPECT_EQ(bytesOf(writer), (ByteVector{'H', 'D', 'R', 0x0A, 0x0B, 0x0C, 0x0D, 0x02, 0x01, 0x03,
                                         0x04, 0x05, 0x99, 0x77}));
}

TEST(ByteWriter, ReaderReadsBackWhatTheWriterWrote) {
  // The argument adds no bytes to the output; the size still starts at 0.
  ByteWriter writer(64);
  EXPECT_EQ(writer.size(), 0u);
  writer.u8(0xFE);
  writer.i16le(-300);
  writer.u16be(0xBEEF);
  writer.u24le(0xABCDEF);
  writer.u24be(0x010203);
  writer.i32be(-123456789);
  writer.u32le(0xDEADBEEF);
  writer.f32le(-1.5f);
  writer.f32be(3.25f);

  const ByteVector bytes = writer.take();
  EXPECT_EQ(writer.size(), 0u);
  common::ByteReader reader(bytes);
  // The bytes carry no type marks, so the reads must repeat the writes in order, width and byte
  // order. A mismatch in one would shift or garble those after it.
  EXPECT_EQ(reader.u8(), 0xFE);
  EXPECT_EQ(reader.i16le(), -300);
  EXPECT_EQ(reader.u16be(), 0xBEEF);
  EXPECT_EQ(reader.u24le(), 0xABCDEFu);
  EXPECT_EQ(reader.u24be(), 0x010203u);
  EXPECT_EQ(reader.i32be(), -123456789);
  EXPECT_EQ(reader.u32le(), 0xDEADBEEFu);
  // -1.5 and 3.25 are exact in binary, so comparing with == is sound here.
  EXPECT_EQ(reader.f32le(), -1.5f);
  EXPECT_EQ(reader.f32be(), 3.25f);
  // The writes add up to 27 bytes; ending exactly there shows that no padding was put between
  // them.
  EXPECT_TRUE(reader.atEnd());
}

TEST(ByteWriterDeathTest, PatchingASlotOutsideTheOutputEndsTheProgram) {
  ByteWriter writer;
  writer.pad(8);
  // The slot covers bytes 8 to 11. Once take() has emptied the writer these lie outside its
  // output, and the patch must end the program instead of writing there.
  const auto slot = writer.reserve<4>();
  (void)writer.take();
  // The statement runs in a child process, so its death does not end the test run.
  EXPECT_DEATH(writer.patchU32le(slot, 1), "");
}

}  // namespace
