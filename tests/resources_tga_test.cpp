// TGA images: the files encodeTGA writes, decoding every row and column order
// and packet form (also as a view of the file's own pixels), refusing hostile files with their
// messages, and the car texture check. Files are laid out by hand here, not with the code under
// test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/ranges.h>

#include "common/bytes.hpp"
#include "resources/textures/tga.hpp"
#include "tests/support/test_support.hpp"

namespace resources {

// Checks the TGA encoder, decoder, view and car texture validator against files put together from
// a Header, an optional palette and stored pixels or packets. bytesOf turns the Header into its 18
// bytes, bgra and bgr give a numbered pixel as stored, and decoded gives the same pixel as the
// image should hold it. The tests append the parts in file order and pass the text to decode or
// validate; error texts are compared in full. PrintTo shows images in failure output and must stay
// in the namespace of tgaImage, where googletest finds it by argument-dependent lookup.
void PrintTo(const tgaImage& image, std::ostream* out) {
  *out << fmt::format("{}x{} pixels [{:02x}] palette [{:02x}]", image.Width, image.Height,
                      fmt::join(image.Pixels, " "), fmt::join(image.Palette, " "));
}

}  // namespace resources

namespace {

using common::ByteVector;
using resources::tgaImage;
using testing_support::le16;

// The tests compare complete messages, so rewording one in the decoder means changing it here as
// well.
constexpr const char* kTruncatedHeader = "truncated TGA header";
// Expected for a width or height of 0 and also for either of the two interleave bits, 0x40 and
// 0x80, in the descriptor.
constexpr const char* kBadDimensions = "invalid TGA dimensions/interleave";
constexpr const char* kBadType = "expected 8-bit indexed or 24/32-bit true-color TGA";
constexpr const char* kTruncatedId = "truncated TGA image ID";
constexpr const char* kBadPalette =
    "indexed TGA needs a zero-based 24/32-bit palette of at most 256 colors";
// 512 MiB is 536870912 bytes. Decoded true-colour pixels count four bytes and indices one.
constexpr const char* kTooLarge = "TGA pixels exceed the 512 MiB working-buffer limit";
// Expected when the byte that starts a packet is missing. If that byte is there but the pixels
// behind it are cut short, the error is kTruncatedPixels.
constexpr const char* kTruncatedPacket = "truncated TGA RLE packet";
constexpr const char* kOverrun = "TGA RLE packet overruns image";
constexpr const char* kTruncatedPixels = "truncated TGA pixels";
constexpr const char* kOutsidePalette = "TGA index outside palette";

// The 18 header bytes of a hand-made file. The defaults describe a 1x1
// uncompressed 32-bit true-colour image stored top-to-bottom.
struct Header {
  // The number of bytes between the header and the palette or pixels. A test that sets it must
  // also append that many bytes, unless it wants a truncated file.
  std::uint8_t idLength = 0;
  std::uint8_t colourMapType = 0;
  // Type 1 is colour-mapped and 2 true colour; 9 and 10 are the same two with RLE packets. The
  // order of these members matters: the tests use designated initializers, which must follow the
  // order of declaration.
  std::uint8_t imageType = 2;
  std::uint16_t firstIndex = 0;
  std::uint16_t mapLength = 0;
  // Bits per palette entry, independent of pixelBits, which gives the size of an index in a
  // colour-mapped file.
  std::uint8_t entryBits = 0;
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  std::uint8_t pixelBits = 32;
  // The low four bits count the alpha bits, 0x10 means right-to-left, 0x20 top-to-bottom, and 0xC0
  // covers the interleave bits. 0x28 is therefore top-to-bottom with 8 alpha bits.
  std::uint8_t descriptor = 0x28;
};

// Gives exactly one character for 0 too, where a string made from the literal "\0" would be empty.
// Taking an int lets callers pass values up to 0xFF without casts.
std::string byte(int value) {
  return std::string(1, static_cast<char>(value));
}

// Writes the fields without checking them against each other, so a test can describe a header that
// contradicts the data behind it. Two-byte fields are little-endian.
std::string bytesOf(const Header& header) {
  return byte(header.idLength) + byte(header.colourMapType) + byte(header.imageType) +
         le16(header.firstIndex) + le16(header.mapLength) + byte(header.entryBits) +
         std::string(4, '\x7f') +  // the origin, which is not read
         le16(header.width) + le16(header.height) + byte(header.pixelBits) +
         byte(header.descriptor);
}

// A colour-mapped header with a zero-based map of 32-bit entries.
Header indexed(std::uint16_t width, std::uint16_t height, std::uint16_t entries,
               std::uint8_t type = 1) {
  // The members left out, idLength and firstIndex, stay 0. The caller must append entries times
  // four bytes of palette before the indices; a different entryBits has to be set on the returned
  // header.
  return {.colourMapType = 1,
          .imageType = type,
          .mapLength = entries,
          .entryBits = 32,
          .width = width,
          .height = height,
          .pixelBits = 8,
          .descriptor = 0x20};
}

Header trueColour(std::uint16_t width, std::uint16_t height, std::uint8_t type = 2,
                  std::uint8_t bits = 32) {
  // The descriptor keeps its default 0x28, also for 24-bit files, so a test of another orientation
  // has to overwrite it.
  return {.imageType = type, .width = width, .height = height, .pixelBits = bits};
}

// Stored pixel n: B, G, R (and A) that differ in every byte, so that a swapped
// channel or pixel shows.
std::string bgra(int n) {
  // bgra(1) is 01 41 81 C1. For large n the sums pass 255 and the cast keeps the low byte: n = 255
  // gives FF 3F 7F BF. Entries of a 256-colour palette thus still differ from one another in each
  // channel.
  return byte(0x00 + n) + byte(0x40 + n) + byte(0x80 + n) + byte(0xC0 + n);
}
std::string bgr(int n) {
  // Drops the alpha byte, which a 24-bit file does not store.
  return bgra(n).substr(0, 3);
}

// Pixel n as the decoded image holds it, from a 32-bit or a 24-bit file.
ByteVector decoded(int n, int bits = 32) {
  // The image holds its channels in the file's order, B, G, R, A, so a 32-bit pixel is unchanged.
  // A 24-bit pixel gains the alpha value 0xFF, fully opaque.
  const std::string stored = bgra(n);
  ByteVector pixel(stored.begin(), stored.end());
  if (bits == 24) pixel[3] = 0xFF;
  return pixel;
}

// Joins pixels or rows in the order given. A part may be empty, which lets a caller grow an image
// from nothing.
ByteVector concat(const std::vector<ByteVector>& parts) {
  ByteVector out;
  for (const ByteVector& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A palette of the given entries in stored order: B, G, R, A = n, 0x40 + n,
// 0x80 + n, 0xC0 + n for entry n.
std::string storedPalette(int entries) {
  std::string palette;
  for (int n = 0; n < entries; ++n) palette += bgra(n);
  return palette;
}

// Equal to the stored bytes, because 32-bit entries decode unchanged. For palettes of 24-bit
// entries the expected bytes are built from decoded(n, 24).
ByteVector decodedPalette(int entries) {
  const std::string stored = storedPalette(entries);
  return {stored.begin(), stored.end()};
}

common::Result<tgaImage> decode(const std::string& file) {
  return resources::decodeTGA(common::asBytes(file));
}

// A positive limit bounds width and height alike. With 0 or a negative limit the size is not
// restricted, which the acceptance test checks with 0 and -1.
common::Status validate(const std::string& file, int limit) {
  return resources::validateCarTGA(common::asBytes(file), limit);
}

// Makes encoder output comparable with the strings that the builders above return.
std::string text(const ByteVector& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(TgaEncode, WritesUncompressedTopToBottomFiles) {
  // Inside this test the local name hides the helper trueColour, so that function cannot be called
  // here.
  const tgaImage trueColour{.Width = 2, .Height = 1, .Pixels = concat({decoded(1), decoded(2)})};
  // Spelled out because bytesOf fills the origin with 0x7f, while the encoder has to write zeros
  // there. Bytes 12 to 15 are width 2 and height 1, then come 32 bits per pixel and the descriptor
  // 0x28.
  const std::string trueColourHeader{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0x20, 0x28};
  EXPECT_EQ(text(resources::encodeTGA(trueColour)), trueColourHeader + bgra(1) + bgra(2));

  // Three palette entries for two pixels: the palette is written with its own length, neither
  // padded to 256 nor cut down to the entries in use.
  const tgaImage colourMapped{
      .Width = 2, .Height = 1, .Pixels = {2, 0}, .Palette = decodedPalette(3)};
  // The second and third byte are colour map type 1 and image type 1; the map starts at index 0
  // and has 3 entries of 32 bits. The descriptor 0x20 names no alpha bits here.
  const std::string colourMappedHeader{0, 1, 1, 0, 0, 3, 0, 32, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20};
  EXPECT_EQ(text(resources::encodeTGA(colourMapped)),
            colourMappedHeader + storedPalette(3) + byte(2) + byte(0));
}

TEST(TgaEncode, DecodesBackToTheSameImage) {
  // Uses each index from 255 down to 0 once, so a 16x16 image reaches both ends of a full palette.
  ByteVector allIndices(256);
  for (int i = 0; i < 256; ++i)
    allIndices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  // The sizes include single pixels and images with unequal sides, where swapped dimensions would
  // show. The palettes of 1 and 256 entries are the smallest and largest that the decoder accepts.
  const std::vector<tgaImage> images = {
      {.Width = 1, .Height = 1, .Pixels = decoded(7)},
      {.Width = 3,
       .Height = 2,
       .Pixels = concat({decoded(0), decoded(1), decoded(2), decoded(3), decoded(4), decoded(5)})},
      {.Width = 1, .Height = 1, .Pixels = {0}, .Palette = decodedPalette(1)},
      {.Width = 16, .Height = 16, .Pixels = allIndices, .Palette = decodedPalette(256)},
      {.Width = 2, .Height = 3, .Pixels = {0, 1, 2, 2, 1, 0}, .Palette = decodedPalette(3)},
  };
  for (const tgaImage& image : images) {
    SCOPED_TRACE(testing::PrintToString(image));
    const ByteVector file = resources::encodeTGA(image);
    const auto again = resources::decodeTGA(file);
    // ASSERT, because the next line dereferences the result. It ends the whole test, so images
    // later in the list are not tried after a failure.
    ASSERT_TRUE(again) << again.error().message;
    // Compares whole images, so a palette that a true-colour image should not have would be
    // noticed too.
    EXPECT_EQ(*again, image);
    // A true-colour image is written the way a car texture must be.
    if (!image.colourMapped()) {
      EXPECT_TRUE(resources::validateCarTGA(file, 0));
    }
  }
}

// The 3x2 image numbered 0 to 5 from its top row first, and the order in which
// each row and column order stores those pixels.
struct Orientation {
  // Just the orientation bits; the alpha count stays 0.
  std::uint8_t descriptor;
  // Pixel numbers in file order. Pixels 0, 1, 2 form the top row of the image and 3, 4, 5 the
  // bottom row.
  std::vector<int> stored;
};
// Bit 0x20 puts the top row first, and bit 0x10 stores each row from its right end. With neither
// bit the file starts at the bottom left, with pixel 3.
const std::vector<Orientation> kOrientations = {
    {0x20, {0, 1, 2, 3, 4, 5}},  // top-to-bottom, left-to-right
    {0x00, {3, 4, 5, 0, 1, 2}},  // bottom-up: the last stored row is the top row
    {0x30, {2, 1, 0, 5, 4, 3}},  // top-to-bottom, right-to-left
    {0x10, {5, 4, 3, 2, 1, 0}},  // bottom-up, right-to-left
};

TEST(TgaDecode, PlacesStoredPixelsByRowAndColumnOrder) {
  struct Form {
    std::uint8_t type;
    std::uint8_t bits;
  };
  // Each uncompressed and as one raw RLE packet; the descriptors have no alpha
  // bits, yet the fourth byte of a 32-bit pixel is its alpha.
  const std::vector<Form> forms = {{2, 32}, {2, 24}, {1, 8}, {10, 32}, {10, 24}, {9, 8}};
  for (const Form& form : forms) {
    // In this list, 8 bits per pixel occur just with the colour-mapped types 1 and 9.
    const bool colourMapped = form.bits == 8;
    // Built once per form and outside the loop below: whatever the stored order, the decoded image
    // must be the same one, top row first and left to right.
    tgaImage expected{.Width = 3, .Height = 2};
    if (colourMapped) {
      expected.Pixels = {0, 1, 2, 3, 4, 5};
      // Six entries, one for each index, so no index lies outside the palette.
      expected.Palette = decodedPalette(6);
    } else {
      for (int n = 0; n < 6; ++n)
        expected.Pixels = concat({expected.Pixels, decoded(n, form.bits)});
    }
    for (const Orientation& orientation : kOrientations) {
      SCOPED_TRACE(fmt::format("type {}, {} bits, descriptor 0x{:02x}", form.type, form.bits,
                               orientation.descriptor));
      Header header =
          colourMapped ? indexed(3, 2, 6, form.type) : trueColour(3, 2, form.type, form.bits);
      // Replaces the default of the helpers. For true colour this also clears the 8 alpha bits of
      // 0x28, while the expected pixels keep the stored alpha.
      header.descriptor = orientation.descriptor;
      std::string file = bytesOf(header) + (colourMapped ? storedPalette(6) : "");
      if (form.type >= 9) file += byte(0x05);  // a raw packet of six pixels
      // Walks the file order, so the bytes are arranged by the table above and not by the logic
      // under test.
      for (int n : orientation.stored) {
        file += colourMapped ? byte(n) : form.bits == 24 ? bgr(n) : bgra(n);
      }
      const auto image = decode(file);
      ASSERT_TRUE(image) << image.error().message;
      EXPECT_EQ(*image, expected);

      // The view gives the same image, and takes the pixels from the file
      // exactly when they need no decoding.
      ByteVector decodedPixels;
      // The view can point into the file's own bytes, so file has to outlive it. The buffer passed
      // as second argument is fresh for each file, so nothing carries over from the one before.
      const auto view = resources::viewTGA(common::asBytes(file), decodedPixels);
      ASSERT_TRUE(view) << view.error().message;
      EXPECT_EQ(ByteVector(view->Pixels.begin(), view->Pixels.end()), expected.Pixels);
      EXPECT_EQ(view->Palette, expected.Palette);
      // Compares addresses and not contents. Without an image ID or palette, the pixels start
      // right behind the 18 header bytes; in the colour-mapped files the palette lies there.
      const bool fromFile = common::asText(view->Pixels).data() == file.data() + 18;
      // Of the 24 combinations of form and orientation, one qualifies: uncompressed, 32-bit,
      // top-to-bottom and left-to-right. The others need their pixels reordered, widened or
      // unpacked, or are colour-mapped.
      EXPECT_EQ(fromFile, form.type == 2 && form.bits == 32 && orientation.descriptor == 0x20);
    }
  }
}

TEST(TgaDecode, ReadsRunAndRawPacketsAcrossRows) {
  // A run of three, a raw packet of three that runs into the second row, a run of two.
  const std::string packets =
      byte(0x82) + bgra(0) + byte(0x02) + bgra(1) + bgra(2) + bgra(3) + byte(0x81) + bgra(4);
  // A set high bit marks a run, and the low seven bits hold the length minus one: 0x82 is a run of
  // 3, 0x02 a raw packet of 3 and 0x81 a run of 2. Together they fill the 8 pixels of a 4x2 image.
  Header header = trueColour(4, 2, 10);
  auto image = decode(bytesOf(header) + packets);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->Pixels, concat({decoded(0), decoded(0), decoded(0), decoded(1), decoded(2),
                                   decoded(3), decoded(4), decoded(4)}));

  header.descriptor = 0x10;  // bottom-up, right-to-left
  // The same eight pixels fill the image from the bottom right, so the expected list is the
  // earlier one reversed. Placement must follow the position in the unpacked stream, also where a
  // packet crosses from one row into the next.
  image = decode(bytesOf(header) + packets);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->Pixels, concat({decoded(4), decoded(4), decoded(3), decoded(2), decoded(1),
                                   decoded(0), decoded(0), decoded(0)}));

  // The same packets of 24-bit pixels and of indices.
  image = decode(bytesOf(trueColour(4, 2, 10, 24)) + byte(0x82) + bgr(0) + byte(0x02) + bgr(1) +
                 bgr(2) + bgr(3) + byte(0x81) + bgr(4));
  ASSERT_TRUE(image) << image.error().message;
  // The alpha byte is not in the file and has to be 0xFF in pixels from runs and raw packets
  // alike.
  EXPECT_EQ(image->Pixels,
            concat({decoded(0, 24), decoded(0, 24), decoded(0, 24), decoded(1, 24), decoded(2, 24),
                    decoded(3, 24), decoded(4, 24), decoded(4, 24)}));
  // The palette is stored uncompressed in front of the first packet. Its five entries just cover
  // the indices 0 to 4.
  image = decode(bytesOf(indexed(4, 2, 5, 9)) + storedPalette(5) + byte(0x82) + byte(0) +
                 byte(0x02) + byte(1) + byte(2) + byte(3) + byte(0x81) + byte(4));
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->Pixels, (ByteVector{0, 0, 0, 1, 2, 3, 4, 4}));
  EXPECT_EQ(image->Palette, decodedPalette(5));
}

TEST(TgaDecode, ReadsPacketsOfEveryLength) {
  // One run packet of four pixels repeats its single stored pixel.
  auto image = decode(bytesOf(trueColour(2, 2, 10)) + byte(0x83) + bgra(9));
  ASSERT_TRUE(image) << image.error().message;
  // 0x83 is a run of four, which covers both rows of the 2x2 image with one packet.
  EXPECT_EQ(image->Pixels, concat({decoded(9), decoded(9), decoded(9), decoded(9)}));

  // The longest packets hold 128 pixels.
  image = decode(bytesOf(indexed(128, 2, 2, 9)) + storedPalette(2) + byte(0xFF) + byte(1) +
                 byte(0x7F) + std::string(128, '\0'));
  ASSERT_TRUE(image) << image.error().message;
  // 0xFF is a run of 128 and 0x7F a raw packet of 128, each exactly one row. The parentheses in
  // ByteVector(128, 1) matter: braces would make a vector of the two bytes 128 and 1.
  EXPECT_EQ(image->Pixels, concat({ByteVector(128, 1), ByteVector(128, 0)}));
}

TEST(TgaDecode, SkipsTheImageIdAndIgnoresBytesBehindThePixels) {
  for (const int entryBits : {24, 32}) {
    SCOPED_TRACE(fmt::format("palette entries of {} bits", entryBits));
    Header header = indexed(2, 1, 2);
    // Matches the three bytes of "id!". If they were not skipped, the palette and the indices
    // would be read three bytes too early.
    header.idLength = 3;
    header.entryBits = static_cast<std::uint8_t>(entryBits);
    // The entry size changes where the pixels start: two entries take 6 bytes at 24 bits and 8
    // bytes at 32.
    const std::string palette = entryBits == 24 ? bgr(0) + bgr(1) : bgra(0) + bgra(1);
    // The 26 bytes of a TGA footer: eight zeros, the 17-character signature and a closing zero.
    // The decoder has to stop after the last pixel and accept what follows.
    const std::string footer = std::string(8, '\0') + "TRUEVISION-XFILE." + byte(0);
    const auto image = decode(bytesOf(header) + "id!" + palette + byte(1) + byte(0) + footer);
    ASSERT_TRUE(image) << image.error().message;
    // The entries of 24 bits are widened to four bytes with alpha 0xFF, so the palette in the
    // image has the same layout for both sizes.
    EXPECT_EQ(*image,
              (tgaImage{.Width = 2,
                        .Height = 1,
                        .Pixels = {1, 0},
                        .Palette = concat({decoded(0, entryBits), decoded(1, entryBits)})}));
  }
}

TEST(TgaDecode, RefusesHostileFiles) {
  struct Case {
    std::string description;
    std::string file;
    std::string error;
  };
  const auto withHeader = [](Header header, std::string rest = {}) {
    return bytesOf(header) + rest;
  };
  // A complete 1x1 file in which just the descriptor varies, so nothing else can cause the error.
  const auto descriptor = [](std::uint8_t value) {
    Header header;
    header.descriptor = value;
    return bytesOf(header) + bgra(0);
  };
  // Starts from a valid header for one index and one palette entry and lets the callable change a
  // single field. The data behind it is not adjusted; each row passes what suits its header.
  const auto colourMap = [](auto change, std::string rest) {
    Header header = indexed(1, 1, 1);
    change(header);
    return bytesOf(header) + rest;
  };
  // Four bytes, so it also serves as a single 32-bit palette entry in the colour-mapped rows.
  const std::string onePixel = bgra(0);
  // Every pixel of a colour-mapped image of 65535 x 8193 (one row beyond the
  // working buffer) in runs of 128.
  std::string completeRuns;
  // 65535 x 8193 is 536928255 pixels, 57343 above the limit, while 8192 rows would fit. Stepping
  // by the smaller of left and 128 keeps the unsigned counter from wrapping below zero.
  for (std::size_t left = std::size_t{65535} * 8193; left > 0;
       left -= std::min<std::size_t>(left, 128)) {
    // The low seven bits hold the length minus one. Full runs give 0xFF; the last run has 127
    // pixels left and gives 0xFE.
    completeRuns += static_cast<char>(0x80 | (std::min<std::size_t>(left, 128) - 1));
    completeRuns += '\0';
  }
  // Several rows sit on either side of a bound. 16384 x 8192 true-colour pixels are exactly 512
  // MiB and pass the size check, so the missing packet is reported; one more row is too large. A
  // palette of 257 entries is refused although its bytes are present. In the row of 200 pixels,
  // 0xFF covers 128 and 0xC8 another 73, which makes 201.
  const std::vector<Case> cases = {
      {"empty file", "", kTruncatedHeader},
      {"17 header bytes", bytesOf({}).substr(0, 17), kTruncatedHeader},
      {"width 0", withHeader({.width = 0}, onePixel), kBadDimensions},
      {"height 0", withHeader({.height = 0}, onePixel), kBadDimensions},
      {"interleave bit 0x40", descriptor(0x40), kBadDimensions},
      {"interleave bit 0x80", descriptor(0x80), kBadDimensions},
      {"both interleave bits", descriptor(0xE8), kBadDimensions},
      {"true colour of 16 bits", withHeader({.pixelBits = 16}, "xx"), kBadType},
      {"true colour of 8 bits", withHeader({.pixelBits = 8}, "x"), kBadType},
      {"true colour with a colour map",
       withHeader({.colourMapType = 1, .mapLength = 1, .entryBits = 32}, onePixel + onePixel),
       kBadType},
      {"RLE true colour with a colour map",
       withHeader({.colourMapType = 1, .imageType = 10}, byte(0x80) + onePixel), kBadType},
      {"colour-mapped without a colour map", withHeader({.imageType = 1, .pixelBits = 8}, byte(0)),
       kBadType},
      {"colour-mapped of 16 bits", colourMap([](Header& h) { h.pixelBits = 16; }, onePixel + "xx"),
       kBadType},
      {"colour map type 2", colourMap([](Header& h) { h.colourMapType = 2; }, onePixel + byte(0)),
       kBadType},
      {"no image data (type 0)", withHeader({.imageType = 0}, onePixel), kBadType},
      {"black and white (type 3)", withHeader({.imageType = 3, .pixelBits = 8}, "x"), kBadType},
      {"black and white RLE (type 11)", withHeader({.imageType = 11, .pixelBits = 8}, "x"),
       kBadType},
      {"image ID cut short", withHeader({.idLength = 5}, "abc"), kTruncatedId},
      {"image ID cut short before a colour map",
       colourMap([](Header& h) { h.idLength = 255; }, onePixel + byte(0)), kTruncatedId},
      {"image ID and no pixels", withHeader({.idLength = 4}, "abcd"), kTruncatedPixels},
      {"colour map from index 1",
       colourMap([](Header& h) { h.firstIndex = 1; }, onePixel + byte(0)), kBadPalette},
      {"colour map of 0 entries", colourMap([](Header& h) { h.mapLength = 0; }, byte(0)),
       kBadPalette},
      {"colour map of 257 entries",
       colourMap([](Header& h) { h.mapLength = 257; }, storedPalette(257) + byte(0)), kBadPalette},
      {"colour map of 65535 entries",
       colourMap([](Header& h) { h.mapLength = 65535; }, onePixel + byte(0)), kBadPalette},
      {"colour map entries of 16 bits",
       colourMap([](Header& h) { h.entryBits = 16; }, "xx" + byte(0)), kBadPalette},
      {"colour map entries of 15 bits",
       colourMap([](Header& h) { h.entryBits = 15; }, "xx" + byte(0)), kBadPalette},
      {"colour map entries of 33 bits",
       colourMap([](Header& h) { h.entryBits = 33; }, "xxxxx" + byte(0)), kBadPalette},
      {"colour map entries of 0 bits", colourMap([](Header& h) { h.entryBits = 0; }, byte(0)),
       kBadPalette},
      {"colour map one entry short",
       colourMap([](Header& h) { h.mapLength = 2; }, onePixel + byte(0) + "xx"), kBadPalette},
      {"colour map one byte short", colourMap([](Header&) {}, "xyz"), kBadPalette},
      {"65535x65535 true colour", withHeader(trueColour(65535, 65535)), kTooLarge},
      {"65535x65535 true colour of 24 bits", withHeader(trueColour(65535, 65535, 2, 24)),
       kTooLarge},
      {"65535x65535 RLE true colour",
       withHeader(trueColour(65535, 65535, 10), byte(0xFF) + onePixel), kTooLarge},
      {"65535x65535 colour-mapped", withHeader(indexed(65535, 65535, 1), onePixel), kTooLarge},
      {"65535x65535 RLE colour-mapped", withHeader(indexed(65535, 65535, 1, 9), onePixel + "\xff"),
       kTooLarge},
      {"RLE true colour one row beyond 512 MiB", withHeader(trueColour(16384, 8193, 10)),
       kTooLarge},
      {"RLE true colour of 512 MiB without packets", withHeader(trueColour(16384, 8192, 10)),
       kTruncatedPacket},
      {"RLE colour-mapped one row beyond 512 MiB", withHeader(indexed(65535, 8193, 1, 9), onePixel),
       kTooLarge},
      {"complete RLE colour-mapped one row beyond 512 MiB",
       withHeader(indexed(65535, 8193, 1, 9), onePixel + completeRuns), kTooLarge},
      {"RLE colour-mapped of 512 MiB after one packet",
       withHeader(indexed(65535, 8192, 1, 9), onePixel + byte(0xFF) + byte(0)), kTruncatedPacket},
      {"true colour one byte short", withHeader(trueColour(2, 2), std::string(15, 'x')),
       kTruncatedPixels},
      {"24-bit true colour one byte short", withHeader(trueColour(2, 1, 2, 24), "xxxxx"),
       kTruncatedPixels},
      {"colour-mapped one index short",
       withHeader(indexed(2, 2, 1), onePixel + std::string(3, '\0')), kTruncatedPixels},
      {"RLE without a packet", withHeader(trueColour(1, 1, 10)), kTruncatedPacket},
      {"RLE ending after the first packet", withHeader(trueColour(2, 1, 10), byte(0x80) + onePixel),
       kTruncatedPacket},
      {"run of five in four pixels", withHeader(trueColour(2, 2, 10), byte(0x84) + onePixel),
       kOverrun},
      {"run of five in four pixels, value missing", withHeader(trueColour(4, 1, 10), byte(0x84)),
       kOverrun},
      {"raw packet beyond the last pixel",
       withHeader(trueColour(2, 2, 10),
                  byte(0x02) + bgra(0) + bgra(1) + bgra(2) + byte(0x01) + bgra(3) + bgra(4)),
       kOverrun},
      {"run beyond the last of 200 pixels",
       withHeader(trueColour(200, 1, 10), byte(0xFF) + onePixel + byte(0xC8) + onePixel), kOverrun},
      {"run value cut short", withHeader(trueColour(1, 1, 10), byte(0x80) + "xyz"),
       kTruncatedPixels},
      {"24-bit run value cut short", withHeader(trueColour(1, 1, 10, 24), byte(0x80) + "xy"),
       kTruncatedPixels},
      {"raw packet cut short",
       withHeader(trueColour(3, 1, 10), byte(0x02) + bgra(0) + bgra(1) + "xy"), kTruncatedPixels},
      {"index run without its index", withHeader(indexed(1, 1, 1, 9), onePixel + byte(0x80)),
       kTruncatedPixels},
      {"index equal to the palette size", withHeader(indexed(2, 1, 2), bgra(0) + bgra(1) + "\1\2"),
       kOutsidePalette},
      {"index 255 in a palette of 255",
       withHeader(indexed(1, 1, 255), storedPalette(255) + byte(255)), kOutsidePalette},
      {"index outside the palette in the last row",
       withHeader(indexed(1, 2, 2), bgra(0) + bgra(1) + byte(0) + byte(2)), kOutsidePalette},
      {"run of an index outside the palette",
       withHeader(indexed(2, 1, 2, 9), bgra(0) + bgra(1) + byte(0x81) + byte(2)), kOutsidePalette},
      {"raw packet with an index outside the palette",
       withHeader(indexed(2, 1, 2, 9), bgra(0) + bgra(1) + byte(0x01) + byte(1) + byte(7)),
       kOutsidePalette},
      {"index outside the palette, then the packet is cut short",
       withHeader(indexed(4, 1, 2, 9), bgra(0) + bgra(1) + byte(0x03) + byte(5)), kOutsidePalette},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    const auto image = decode(test.file);
    // The streamed image is evaluated just when decoding wrongly succeeds, so the dereference is
    // valid there.
    ASSERT_FALSE(image) << testing::PrintToString(*image);
    // The full message also pins the order of the checks. An overrunning run is reported even if
    // its value is missing, an image over the limit before its missing pixels, and an index
    // outside the palette before the end of a packet that is cut short behind it.
    EXPECT_EQ(image.error().message, test.error);
  }
}

TEST(TgaValidateCar, AcceptsCompleteUncompressed32BitTextures) {
  // 256 x 256 pixels of four bytes are 262144 bytes. The descriptor 0x08 stores them bottom-up
  // with 8 alpha bits.
  const std::string texture256 = bytesOf({.width = 256, .height = 256, .descriptor = 0x08}) +
                                 std::string(256 * 256 * 4, '\x5a');
  // A side equal to the limit still passes; the bound is inclusive.
  EXPECT_TRUE(validate(texture256, 256));
  EXPECT_TRUE(validate(texture256, 0));
  EXPECT_TRUE(validate(texture256, -1));
  EXPECT_TRUE(validate(texture256, 257));

  // Every row and column order, 0 or 8 alpha bits, an image ID, and extra bytes.
  for (const int value : {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38}) {
    SCOPED_TRACE(fmt::format("descriptor 0x{:02x}", value));
    const auto descriptor = static_cast<std::uint8_t>(value);
    // Three pixels need 12 bytes. The width equals the limit here, and in the next check the
    // height does, so both sides are tried at the bound.
    EXPECT_TRUE(validate(
        bytesOf({.width = 3, .height = 1, .descriptor = descriptor}) + std::string(12, 'x'), 3));
    EXPECT_TRUE(
        validate(bytesOf({.idLength = 2, .width = 1, .height = 3, .descriptor = descriptor}) +
                     "id" + std::string(12, 'x') + "footer",
                 3));
  }
}

TEST(TgaValidateCar, RefusesOtherFilesInOrder) {
  struct Case {
    std::string description;
    std::string file;
    // Passed to validate unchanged. Most rows use 0, so that a size limit cannot be the cause of
    // their error.
    int limit;
    std::string error;
  };
  // Counts four bytes per pixel whatever the header says, so rows with 8-bit or 24-bit headers get
  // more data than they need and cannot fail for missing pixels.
  const auto pixels = [](int count) {
    return std::string(static_cast<std::size_t>(count) * 4, 'x');
  };
  // Rows with two defects fix the order of the checks: header length, format, nonzero dimensions,
  // descriptor, pixel data and last the limit. RLE of width 0 is reported as a wrong format, and
  // 300x2 with 599 pixels as truncated although it also exceeds 256. In the row with an image ID,
  // its two bytes come out of the 12 supplied, leaving 10 where 3x1 needs 12.
  const std::vector<Case> cases = {
      {"empty file", "", 0, kTruncatedHeader},
      {"17 header bytes", bytesOf({}).substr(0, 17), 0, kTruncatedHeader},
      {"RLE", bytesOf({.imageType = 10}) + pixels(1), 0,
       "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
       "10, 32-bit, color map 0"},
      {"24 bits", bytesOf({.pixelBits = 24}) + pixels(1), 0,
       "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
       "2, 24-bit, color map 0"},
      {"with a colour map", bytesOf({.colourMapType = 1}) + pixels(1), 0,
       "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
       "2, 32-bit, color map 1"},
      {"colour-mapped", bytesOf(indexed(1, 1, 1)) + pixels(1) + "x", 0,
       "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
       "1, 8-bit, color map 1"},
      {"RLE of width 0", bytesOf({.imageType = 10, .width = 0}), 0,
       "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
       "10, 32-bit, color map 0"},
      {"width 0", bytesOf({.width = 0}) + pixels(1), 0, "TGA dimensions must be nonzero"},
      {"height 0", bytesOf({.height = 0}) + pixels(1), 0, "TGA dimensions must be nonzero"},
      {"height 0, bad descriptor", bytesOf({.height = 0, .descriptor = 0x40}), 0,
       "TGA dimensions must be nonzero"},
      {"4 alpha bits", bytesOf({.descriptor = 0x04}) + pixels(1), 0,
       "unsupported TGA interleave/attribute descriptor 0x04"},
      {"1 alpha bit, right-to-left", bytesOf({.descriptor = 0x31}) + pixels(1), 0,
       "unsupported TGA interleave/attribute descriptor 0x31"},
      {"interleave bit 0x40", bytesOf({.descriptor = 0x48}) + pixels(1), 0,
       "unsupported TGA interleave/attribute descriptor 0x48"},
      {"interleave bits, in lower case", bytesOf({.descriptor = 0xC8}) + pixels(1), 0,
       "unsupported TGA interleave/attribute descriptor 0xc8"},
      {"bad descriptor, pixels missing", bytesOf({.descriptor = 0x80}), 0,
       "unsupported TGA interleave/attribute descriptor 0x80"},
      {"one pixel byte short", bytesOf({.width = 2, .height = 2}) + pixels(4).substr(1), 0,
       "truncated TGA pixel data for 2x2"},
      {"image ID counted", bytesOf({.idLength = 2, .width = 3, .height = 1}) + pixels(3), 0,
       "truncated TGA pixel data for 3x1"},
      {"oversized and short", bytesOf({.width = 300, .height = 2}) + pixels(599), 256,
       "truncated TGA pixel data for 300x2"},
      {"65535x65535 without pixels", bytesOf({.width = 65535, .height = 65535}), 0,
       "truncated TGA pixel data for 65535x65535"},
      {"256x256 with limit 128", bytesOf({.width = 256, .height = 256}) + pixels(256 * 256), 128,
       "texture 256x256 exceeds 128x128"},
      {"too wide", bytesOf({.width = 3, .height = 1}) + pixels(3), 2, "texture 3x1 exceeds 2x2"},
      {"too high", bytesOf({.width = 1, .height = 3}) + pixels(3), 2, "texture 1x3 exceeds 2x2"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    const auto status = validate(test.file, test.limit);
    // Stops the test on an unexpected success, because the next line reads the error, which exists
    // just on failure.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, test.error);
  }
}

}  // namespace
