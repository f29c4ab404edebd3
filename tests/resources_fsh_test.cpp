// FSH texture containers through the package's public functions: the pixel
// formats, cutting a container into image sections, the images as TGA files
// and back, resizing, palettes, compressed containers and hostile bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"
#include "resources/project/project.hpp"
#include "resources/project/refpack.hpp"
#include "resources/textures/fsh.hpp"
#include "resources/textures/fsh_pixels.hpp"
#include "resources/textures/tga.hpp"
#include "tests/support/project_helpers.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using common::ByteVector;
using resources::files;
using namespace testing_support;

files extract(const std::string& container) {
  return extractProject("fsh", container);
}

// The text behind the expectation is evaluated only when it fails, so error() is not asked of a
// good result. An empty project then stands in, because ASSERT macros cannot be used in a function
// that returns a value.
resources::project manifestOf(const files& projectFiles) {
  auto manifest = resources::readManifest(projectFiles.at(".zelkresource.json"));
  EXPECT_TRUE(manifest) << manifest.error().message;
  return manifest ? *manifest : resources::project{};
}

// A failed pack is reported here and gives an empty string, so the caller's comparison with a
// container fails as well instead of reading a missing value.
std::string pack(const files& projectFiles) {
  auto packed = resources::Pack("fsh", projectFiles);
  EXPECT_TRUE(packed) << packed.error().message;
  return packed ? text(*packed) : std::string();
}

// The counterpart of pack for edits that must be refused. If packing succeeds, the expectation
// fails and the empty string cannot match the message the caller waits for.
std::string packError(const files& projectFiles) {
  auto packed = resources::Pack("fsh", projectFiles);
  EXPECT_FALSE(packed);
  return packed ? std::string() : packed.error().message;
}

// B, G, R, A of one pixel of stride bytes in format kind.
std::vector<int> decoded(std::string_view pixel, std::uint8_t kind) {
  // The length of the pixel is passed on as the stride, so a case picks two, three or four bytes a
  // pixel just by the string it gives.
  std::uint8_t out[4] = {};
  resources::decodePackedPixel(out, reinterpret_cast<const std::uint8_t*>(pixel.data()),
                               pixel.size(), kind);
  return {out[0], out[1], out[2], out[3]};
}

// No footer offset and four bytes a pixel, so a 2 x 2 image makes a block of 16 + 16 = 32 bytes.
// The seed gives images in one container different pixels, so that a mix-up between them shows.
std::string img32(std::uint32_t width, std::uint32_t height, unsigned seed = 1) {
  return fshBlock(0x7D, 0, width, height, filler(width * height * 4, seed));
}

// --- pixel formats -----------------------------------------------------------

TEST(FshPixels, ExpandEachChannelAsItsFormatSays) {
  // The kinds are the format codes of the blocks written as characters: x is 0x78, ~ is 0x7E, m is
  // 0x6D and } is 0x7D. The expected values stand in the order B, G, R, A.
  struct Case {
    std::string pixel;
    std::uint8_t kind;
    std::vector<int> bgra;
  };
  // 0x0421 holds 1 in each five-bit channel, which grows to 8, and a clear top bit, which is alpha
  // 0. 0x0020 holds 1 in the six-bit green, which grows to 4; that format has no alpha and yields
  // 255. 0x1234 is four nibbles, A 1, R 2, G 3 and B 4, each multiplied by 17 so that 15 becomes
  // 255.
  const std::vector<Case> cases = {
      {le16(0x8000), '~', {0, 0, 0, 255}},
      {le16(0x7FFF), '~', {255, 255, 255, 0}},
      {le16(0x0421), '~', {8, 8, 8, 0}},
      {le16(0xF800), 'x', {0, 0, 255, 255}},
      {le16(0x07E0), 'x', {0, 255, 0, 255}},
      {le16(0x0020), 'x', {0, 4, 0, 255}},
      {le16(0x1234), 'm', {4 * 17, 3 * 17, 2 * 17, 1 * 17}},
      // Every kind but "m" and "x" is 1-5-5-5.
      {le16(0x8000), '}', {0, 0, 0, 255}},
      // Three and four bytes are copied whatever the kind.
      {"\x01\x02\x03", 'x', {1, 2, 3, 255}},
      {"\x01\x02\x03\x04", 'm', {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.pixel.size());
    EXPECT_EQ(decoded(c.pixel, c.kind), c.bgra);
  }
  std::uint8_t packed[4] = {9, 9, 9, 9};
  const std::uint8_t bgra[4] = {1, 2, 3, 4};
  resources::encodePackedPixel(packed, bgra, 3, '~');
  // With a stride of three the alpha 4 is dropped and the fourth byte keeps its 9: the encoder
  // must not write past the pixel, or it would spoil the next one in a row.
  EXPECT_EQ(std::vector<int>(packed, packed + 4), (std::vector<int>{1, 2, 3, 9}));
}

// Every 16-bit value decodes and encodes back to itself, one pixel at a time
// and all at once alike.
TEST(FshPixels, EverySixteenBitValueComesBack) {
  // Value v is pixel v, at byte 2v here and at byte 4v once decoded, so a failure names the value
  // itself.
  ByteVector values(65536 * 2);
  for (std::size_t v = 0; v < 65536; ++v)
    common::writeLittleEndian16(&values[2 * v], static_cast<std::uint16_t>(v));
  for (const std::uint8_t kind : {std::uint8_t{'x'}, std::uint8_t{'~'}, std::uint8_t{'m'}}) {
    SCOPED_TRACE(kind);
    ByteVector bulk(65536 * 4);
    resources::decodePackedPixels(bulk.data(), values.data(), 65536, 2, kind);
    ByteVector single(4);
    for (std::size_t v = 0; v < 65536; ++v) {
      resources::decodePackedPixel(single.data(), &values[2 * v], 2, kind);
      // ASSERT leaves the test at the first wrong value, which keeps one broken channel from
      // printing tens of thousands of failures.
      ASSERT_TRUE(std::equal(single.begin(), single.end(), &bulk[4 * v])) << v;
    }
    ByteVector back(65536 * 2);
    resources::encodePackedPixels(back.data(), bulk.data(), 65536, 2, kind);
    // This holds only if no two values of a format decode to the same colour and encoding undoes
    // the widening exactly. Images that nobody edited depend on it to pack back unchanged.
    EXPECT_EQ(back, values);
    ByteVector one(2);
    // The whole range has gone through the bulk encoder; one value with mixed bits checks that the
    // single-pixel encoder agrees with it.
    resources::encodePackedPixel(one.data(), &bulk[4 * 0xBEEF], 2, kind);
    EXPECT_EQ(common::ByteReader(one).u16le(), 0xBEEF);
  }
}

// Three-byte pixels go four at a time with the rest one by one; every pixel
// comes out as it does alone.
TEST(FshPixels, ThreeBytePixelsInBulkAsOneByOne) {
  // Seven pixels make one group of four and a rest of three, so both ways through the bulk code
  // run, and the step from one to the other is checked too.
  const std::string packed = filler(7 * 3, 3);
  const auto* in = reinterpret_cast<const std::uint8_t*>(packed.data());
  ByteVector bulk(7 * 4);
  resources::decodePackedPixels(bulk.data(), in, 7, 3, 0x7F);
  for (std::size_t i = 0; i < 7; ++i) {
    ByteVector single(4);
    resources::decodePackedPixel(single.data(), in + 3 * i, 3, 0x7F);
    EXPECT_EQ(single, ByteVector(bulk.begin() + static_cast<std::ptrdiff_t>(4 * i),
                                 bulk.begin() + static_cast<std::ptrdiff_t>(4 * i + 4)));
  }
  ByteVector back(7 * 3);
  resources::encodePackedPixels(back.data(), bulk.data(), 7, 3, 0x7F);
  // Decoding adds a fourth byte to every pixel and encoding must leave it out again, so the 21
  // bytes come back without gaps.
  EXPECT_EQ(text(back), packed);
}

// --- containers ----------------------------------------------------------------

TEST(FshContainer, CutsOneSectionPerBlockAndOneFixupPerEntry) {
  // The first block has nothing behind its pixels. The second has a footer offset of 16 + 4, right
  // behind its header and four indices. The third has no footer offset but six bytes behind its
  // pixels, and these must be kept as a footer all the same.
  const std::string pal = fshPaletteBlock(0x2A, 2, filler(8, 3));
  const std::string indexed = fshBlock(0x7B, 16 + 4, 2, 2, std::string("\0\1\1\0", 4), pal);
  const std::string mipped = fshBlock(0x78, 0, 2, 1, filler(4, 4), filler(6, 5));
  const std::string container =
      shpi({{"car0", 0}, {"car1", 1}, {"a\xC3\xA9\xFF", 2}, {std::string(4, '\0'), 1}},
           {img32(2, 2), indexed, mipped}, "padding!");
  const files projectFiles = extract(container);
  const resources::project manifest = manifestOf(projectFiles);

  // Four directory entries give three images, because the last entry points at the block of the
  // second; the first entry to reach a block names its section. In the file name the two bytes of
  // the accented letter become one underscore and the stray 0xFF another.
  std::vector<std::string> names;
  for (const auto& s : manifest.Sections) names.push_back(s.File);
  EXPECT_EQ(names, (std::vector<std::string>{"header.bin", "000_car0.tga", "001_car1.tga",
                                             "002_a__.tga"}));
  // The first block follows the 16-byte header, four directory entries of 8 bytes and 8 bytes of
  // padding, at 56. It is 32 bytes long, so the second starts at 88.
  const std::int64_t first = 16 + 32 + 8;
  const std::int64_t second = first + 16 + 16;
  const std::int64_t third = second + static_cast<std::int64_t>(indexed.size());
  EXPECT_EQ(manifest.Sections[1].Offset, first);
  EXPECT_EQ(manifest.Sections[1].Size, 32);
  EXPECT_EQ(manifest.Sections[2].Offset, second);
  EXPECT_EQ(manifest.Sections[3].Offset, third);
  EXPECT_EQ(manifest.Sections[3].Size, static_cast<std::int64_t>(mipped.size()));
  EXPECT_EQ(manifest.Sections[2].Encoding, "fsh-image");
  // The 16 header bytes and whatever follows the pixels go into the manifest, since a TGA has no
  // place for them. Packing puts both back around the pixels.
  EXPECT_EQ(text(manifest.Sections[2].Header), indexed.substr(0, 16));
  EXPECT_EQ(text(manifest.Sections[2].Footer), pal);
  EXPECT_EQ(text(manifest.Sections[3].Footer), filler(6, 5));
  EXPECT_TRUE(manifest.Sections[1].Footer.empty());

  // Each entry is a four-byte name and a four-byte offset, so the offsets sit at 16 + 4 = 20 and
  // then every 8 bytes. The entry that shares a block has a fixup of its own with the same target;
  // without it that entry would go stale when the block moves.
  const std::vector<resources::fixup> fixups = {
      {20, 4, "little", first, 0},
      {28, 4, "little", second, 0},
      {36, 4, "little", third, 0},
      {44, 4, "little", second, 0},
  };
  EXPECT_EQ(manifest.Fixups, fixups);
  EXPECT_EQ(pack(projectFiles), container);
}

// A shared palette is a section of its own, not an image: its block's header
// and entries are in the manifest, and every image that uses it carries the
// palette behind its own header; an image with a local palette keeps that.
TEST(FshContainer, SharedPaletteIsASectionOfItsOwn) {
  // 256 colours of three bytes make 768 bytes. The four bytes of tail behind them do not belong to
  // the palette and must end up in the footer of its section.
  const std::string entries = filler(768, 4);
  const std::string palette = fshSharedPalette(0x22, entries + "tail");
  const std::string shared =
      fshBlock(0x7B, 16 + 4, 2, 2, std::string("\0\1\2\3", 4), fshAttachment());
  const std::string local = fshBlock(0x7B, 16 + 4, 2, 2, std::string("\0\1\1\0", 4),
                                     fshPaletteBlock(0x2A, 2, filler(8, 3)));
  const std::string container =
      shpi({{"img0", 0}, {"img1", 1}, {"!pal", 2}}, {shared, local, palette});
  const files projectFiles = extract(container);
  const resources::project manifest = manifestOf(projectFiles);
  ASSERT_EQ(manifest.Sections.size(), 4u);
  const resources::section& image = manifest.Sections[1];
  const resources::section& own = manifest.Sections[2];
  const resources::section& pal = manifest.Sections[3];
  EXPECT_EQ(pal.File, "002__pal.tga");
  EXPECT_EQ(pal.Encoding, "fsh-palette");
  EXPECT_EQ(pal.Size, static_cast<std::int64_t>(palette.size()));
  EXPECT_EQ(text(pal.Header), palette.substr(0, 16 + 768));
  EXPECT_EQ(text(pal.Footer), "tail");
  // The image section carries its own 16 bytes and then the 16 + 768 bytes of the palette block,
  // so it can be turned into a TGA without a look at the other sections. Packing must write only
  // the first 16 bytes back, or the container would grow.
  EXPECT_EQ(text(image.Header), shared.substr(0, 16) + palette.substr(0, 16 + 768));
  // A footer offset alone does not mean a local palette: here it leads to an attachment, which is
  // kept as it is while the colours come from the shared block.
  EXPECT_EQ(text(image.Footer), fshAttachment());
  EXPECT_EQ(text(own.Header), local.substr(0, 16));
  EXPECT_EQ(pack(projectFiles), container);

  // The palette is 256 entries wide but no texture.
  EXPECT_TRUE(resources::Validate("fsh", bytesOf(container), 2));
}

// A stand-alone palette is found by its code whatever the directory names it,
// and the indexed images without one of their own take its colours.
TEST(FshContainer, StandAlonePalettesAreFoundByTheirCode) {
  struct Case {
    std::uint8_t code;
    std::string name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {0x22, "!pal", "001__pal.tga"},
      {0x24, "pal ", "001_pal_.tga"},
      {0x29, "0000", "001_0000.tga"},
      {0x2A, "0000", "001_0000.tga"},
      {0x2D, std::string(4, '\0'), "001_____.tga"},
  };
  // The indices reach both ends of the palette, 0 and 1 as well as 254 and 255, so a palette cut
  // short or shifted shows in the image.
  const std::string indices = std::string("\0\1\xfe\xff", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.code} << " " << c.file);
    const std::string entries = paletteEntries(c.code);
    const std::string palette = fshBlock(c.code, 0, 256, 1, entries);
    const std::string container =
        shpi({{"img0", 0}, {c.name, 1}},
             {fshBlock(0x7B, 16 + 4, 2, 2, indices, fshAttachment()), palette});
    const files projectFiles = extract(container);
    const resources::project manifest = manifestOf(projectFiles);
    ASSERT_EQ(manifest.Sections.size(), 3u);
    EXPECT_EQ(manifest.Sections[2].File, c.file);
    EXPECT_EQ(manifest.Sections[2].Encoding, "fsh-palette");
    // With two directory entries the first block starts at 16 + 2 * 8 = 32, so this is the header
    // of the indexed image followed by the whole palette block.
    EXPECT_EQ(text(manifest.Sections[1].Header), container.substr(32, 16) + palette);
    const std::string colours = paletteColours(c.code, entries);
    EXPECT_EQ(text(projectFiles.at("000_img0.tga")), tgaFile(2, 2, indices, colours));
    std::string row;
    // A palette is exported as a picture of 256 x 1 pixels whose pixel i has index i, which puts
    // every colour on view in its order.
    for (int i = 0; i < 256; ++i) row += static_cast<char>(i);
    EXPECT_EQ(text(projectFiles.at(c.file)), tgaFile(256, 1, row, colours));
    EXPECT_EQ(pack(projectFiles), container);
    // The limit of 2 fits the 2 x 2 image. The palette, 256 wide, must not be measured against it.
    EXPECT_TRUE(resources::Validate("fsh", bytesOf(container), 2));
  }

  // Palettes that no image needs are kept, however many there are.
  const std::string own = fshBlock(0x7B, 16 + 4, 2, 2, std::string("\0\1\1\0", 4),
                                   fshPaletteBlock(0x2A, 2, filler(8, 3)));
  // Two stand-alone palettes would be ambiguous for an indexed image that needs one; that case is
  // refused further down. Here the only indexed image brings its own palette, so there is nothing
  // to choose.
  const std::string container = shpi({{"0000", 0}, {"img0", 1}, {"!pal", 2}},
                                     {fshBlock(0x2A, 0, 256, 1, paletteEntries(0x2A)), own,
                                      fshBlock(0x29, 0, 256, 1, paletteEntries(0x29))});
  const files projectFiles = extract(container);
  const resources::project manifest = manifestOf(projectFiles);
  ASSERT_EQ(manifest.Sections.size(), 4u);
  EXPECT_EQ(manifest.Sections[1].Encoding, "fsh-palette");
  EXPECT_EQ(manifest.Sections[3].Encoding, "fsh-palette");
  // The header stays at 16 bytes: no shared palette is added to an image that has a local one.
  EXPECT_EQ(text(manifest.Sections[2].Header), own.substr(0, 16));
  EXPECT_EQ(pack(projectFiles), container);
}

// With an empty directory there is no block to cut out, so the header and the bytes behind it stay
// together and no offset needs a fixup.
TEST(FshContainer, WithoutImagesIsOneOpaqueSection) {
  const files projectFiles = extract(shpi({}, {}, "rest"));
  const resources::project manifest = manifestOf(projectFiles);
  ASSERT_EQ(manifest.Sections.size(), 1u);
  EXPECT_EQ(manifest.Sections[0].File, "opaque_00000000.bin");
  EXPECT_TRUE(manifest.Fixups.empty());
}

TEST(FshContainer, RefusesBrokenContainers) {
  const std::string pixels4 = std::string("\0\1\2\3", 4);
  // Builds a 2 x 2 image that uses the indices 0 to 3 and has a local palette. Code, stated count
  // and real bytes are set apart from each other, so a palette can promise more than it holds.
  const auto indexedWith = [&](std::uint8_t code, std::uint32_t count, std::size_t entryBytes) {
    return shpi({{"pal8", 0}}, {fshBlock(0x7B, 16 + 4, 2, 2, pixels4,
                                         fshPaletteBlock(code, count, filler(entryBytes)))});
  };
  std::string manyImages = shpi({{"img0", 0}}, {img32(1, 1)});
  // The word at 8 is the number of images. Four entries need 16 + 4 * 8 = 48 bytes, but the
  // container is only 16 + 8 + 20 = 44 bytes long.
  manyImages.replace(8, 4, le32(4));
  const std::string image = img32(2, 2);
  struct Case {
    std::string name;
    std::string container;
    std::string message;
  };
  // Most cases miss a limit by one step: a stated total of 57 for 56 bytes, a footer offset inside
  // the last pixel byte, four palette entries of four bytes in 15 bytes, index 3 in a palette of
  // three. An image of 65535 x 65535 pixels of four bytes needs about 17 billion bytes, so the
  // size must not be worked out in 32 bits. The image number in a message is the place in the
  // directory.
  const std::vector<Case> cases = {
      {"short", "SHPI" + le32(16), "expected SHPI texture container"},
      {"total below header", shpi({}, {}, "", 15), "invalid SHPI size/directory"},
      {"total beyond data", shpi({{"img0", 0}}, {image}, "", 16 + 8 + 32 + 1),
       "invalid SHPI size/directory"},
      {"directory beyond total", manyImages, "invalid SHPI size/directory"},
      {"offset into the directory",
       [&] {
         // The offset of the first entry is the word at 20. The directory ends at 24, so 23 points
         // at its last byte.
         std::string c = shpi({{"img0", 0}}, {image});
         c.replace(20, 4, le32(23));
         return c;
       }(),
       "SHPI image 0 points outside data pool"},
      {"offset without room for a header",
       [&] {
         std::string c = shpi({{"img0", 0}}, {image});
         // Fifteen bytes before the end is one too few for the 16-byte header of a block.
         c.replace(20, 4, le32(static_cast<std::uint32_t>(c.size() - 15)));
         return c;
       }(),
       "SHPI image 0 points outside data pool"},
      {"overlapping headers", shpi({{"img0", 0}, {"img1", 1}}, {"12345678", image}),
       "SHPI image 0 overlaps the next image header"},
      {"unknown format", shpi({{"img0", 0}}, {fshBlock(0x7C, 0, 1, 1, "abcd")}),
       "SHPI image 0: unsupported format 0x7c, invalid dimensions or truncated pixels"},
      {"zero width", shpi({{"img0", 0}}, {fshBlock(0x7D, 0, 0, 1, "abcd")}),
       "SHPI image 0: unsupported format 0x7d, invalid dimensions or truncated pixels"},
      {"truncated pixels", shpi({{"img0", 0}}, {fshBlock(0x7D, 0, 4, 4, filler(60))}),
       "SHPI image 0: unsupported format 0x7d, invalid dimensions or truncated pixels"},
      {"pixel bytes beyond 32 bits", shpi({{"img0", 0}}, {fshBlock(0x7D, 0, 65535, 65535, "ab")}),
       "SHPI image 0: unsupported format 0x7d, invalid dimensions or truncated pixels"},
      {"second image", shpi({{"img0", 0}, {"img1", 1}}, {image, fshBlock(0x78, 0, 2, 2, "ab")}),
       "SHPI image 1: unsupported format 0x78, invalid dimensions or truncated pixels"},
      {"footer inside the pixels",
       shpi({{"img0", 0}}, {fshBlock(0x7D, 16 + 15, 2, 2, filler(16), filler(16))}),
       "SHPI image 0: footer outside image"},
      {"footer past the block",
       shpi({{"img0", 0}}, {fshBlock(0x7D, 16 + 16 + 1, 2, 2, filler(16), filler(16))}),
       "SHPI image 0: footer outside image"},
      {"indexed without palette", shpi({{"pal8", 0}}, {fshBlock(0x7B, 0, 2, 2, pixels4)}),
       "SHPI image 0: indexed FSH needs a local palette"},
      {"palette of no entries", indexedWith(0x2A, 0, 0),
       "SHPI image 0: invalid or unsupported FSH palette"},
      {"palette of 257 entries", indexedWith(0x24, 257, 257 * 3),
       "SHPI image 0: invalid or unsupported FSH palette"},
      {"palette past the footer", indexedWith(0x2A, 4, 15),
       "SHPI image 0: invalid or unsupported FSH palette"},
      {"unknown palette code", indexedWith(0x23, 4, 12),
       "SHPI image 0: invalid or unsupported FSH palette"},
      {"index equal to the count", indexedWith(0x2D, 3, 6),
       "SHPI image 0: pixel index outside palette"},
      {"shared palette of no entries",
       shpi({{"pal8", 0}, {"!pal", 1}},
            {fshBlock(0x7B, 0, 2, 2, pixels4), fshBlock(0x24, 0, 0, 1, filler(768))}),
       "SHPI image 1: invalid or unsupported FSH palette"},
      {"shared palette of 257 entries",
       shpi({{"!pal", 0}, {"pal8", 1}},
            {fshBlock(0x22, 0, 257, 3, filler(257 * 3)), fshBlock(0x7B, 0, 2, 2, pixels4)}),
       "SHPI image 0: invalid or unsupported FSH palette"},
      {"shared palette shorter than its count",
       shpi({{"pal8", 0}, {"!pal", 1}},
            {fshBlock(0x7B, 0, 2, 2, pixels4), fshSharedPalette(0x22, filler(767))}),
       "SHPI image 1: invalid or unsupported FSH palette"},
      {"shared palette without room for its header",
       shpi({{"!pal", 0}, {"pal8", 1}}, {"\x24" + filler(7), fshBlock(0x7B, 0, 2, 2, pixels4)}),
       "SHPI image 0 overlaps the next image header"},
      {"two shared palettes",
       shpi({{"!pal", 0}, {"pal8", 1}, {"!pal", 2}},
            {fshSharedPalette(0x24, filler(768)), fshBlock(0x7B, 0, 2, 2, pixels4),
             fshSharedPalette(0x24, filler(768))}),
       "SHPI image 1: indexed image without its own palette, and more than one stand-alone "
       "palette: \"!pal\" (image 0), \"!pal\" (image 2)"},
      {"two stand-alone palettes of other names",
       shpi({{"!pal", 0}, {"pal8", 1}, {"0000", 2}, {"pal9", 1}},
            {fshSharedPalette(0x24, filler(768)), fshBlock(0x7B, 0, 2, 2, pixels4),
             fshBlock(0x2A, 0, 256, 1, filler(1024))}),
       "SHPI image 1: indexed image without its own palette, and more than one stand-alone "
       "palette: \"!pal\" (image 0), \"0000\" (image 2)"},
      {"stand-alone palette of another name and no entries",
       shpi({{"pal8", 0}, {"0000", 1}},
            {fshBlock(0x7B, 0, 2, 2, pixels4), fshBlock(0x2A, 0, 0, 1, filler(1024))}),
       "SHPI image 1: invalid or unsupported FSH palette"},
      {"index beyond the shared palette",
       shpi({{"pal8", 0}, {"!pal", 1}},
            {fshBlock(0x7B, 0, 2, 2, pixels4), fshBlock(0x2A, 0, 3, 1, filler(12))}),
       "SHPI image 0: pixel index outside palette"},
      {"attachment header cut short",
       shpi({{"pal8", 0}, {"!pal", 1}},
            {fshBlock(0x7B, 16 + 4, 2, 2, pixels4, std::string("\x7C\0\0", 3)),
             fshSharedPalette(0x24, filler(768))}),
       "SHPI image 0: footer outside image"},
      {"attachment without a shared palette",
       shpi({{"pal8", 0}}, {fshBlock(0x7B, 16 + 4, 2, 2, pixels4, fshAttachment())}),
       "SHPI image 0: indexed FSH needs a local palette"},
      {"short footer of another code",
       shpi({{"img0", 0}}, {fshBlock(0x7D, 16 + 16, 2, 2, filler(16), "\x7B" + filler(7))}),
       "SHPI image 0: footer outside image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways in must give the same reason; Extract puts the format's name in front of it and
    // Validate does not. ASSERT comes before each look at error(), which only a failed result has.
    const auto projectFiles = resources::Extract("fsh", bytesOf(c.container));
    ASSERT_FALSE(projectFiles);
    EXPECT_EQ(projectFiles.error().message, "fsh: " + c.message);
    const auto valid = resources::Validate("fsh", bytesOf(c.container), 0);
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.error().message, c.message);
  }
}

TEST(FshContainer, TextureSizeLimit) {
  const std::string container =
      shpi({{"big ", 0}}, {fshBlock(0x6D, 0, 512, 256, filler(512 * 256 * 2))});
  // The height of 256 just fits and the width of 512 does not, so one side over the limit is
  // enough. A limit of 512 allows an equal width, and 0 means no limit at all.
  const auto limited = resources::Validate("fsh", bytesOf(container), 256);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().message, "000_big_.tga: texture 512x256 exceeds 256x256");
  EXPECT_TRUE(resources::Validate("fsh", bytesOf(container), 512));
  EXPECT_TRUE(resources::Validate("fsh", bytesOf(container), 0));
}

// --- images as TGA files ----------------------------------------------------------

// Every format exports to a TGA that packs back to the same bytes; the 16-bit
// images hold every possible pixel value.
TEST(FshImage, EveryFormatComesBackThroughItsTGA) {
  // The 65536 possible values fill an image of 256 x 256 pixels exactly.
  std::string every16;
  for (std::uint32_t v = 0; v < 65536; ++v) every16 += le16s(v);
  struct Case {
    std::uint8_t code;
    std::uint32_t width;
    std::uint32_t height;
    std::string pixels;
  };
  // The sides of the last two images differ, and their rows of 9 and 20 bytes are short, so
  // swapped dimensions or padded rows would show.
  const std::vector<Case> cases = {
      {0x78, 256, 256, every16}, {0x7E, 256, 256, every16}, {0x6D, 256, 256, every16},
      {0x7F, 3, 5, filler(45)},  {0x7D, 5, 3, filler(60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A footer with bytes that no field names, as the game's mip data.
    const std::string block = fshBlock(c.code, 16 + static_cast<std::uint32_t>(c.pixels.size()) + 8,
                                       c.width, c.height, c.pixels, filler(24, 9));
    const std::string container = shpi({{"tex0", 0}}, {block});
    const files projectFiles = extract(container);
    const ByteVector& file = projectFiles.at("000_tex0.tga");
    const auto tga = resources::decodeTGA(file);
    ASSERT_TRUE(tga) << tga.error().message;
    EXPECT_EQ(tga->Width, static_cast<int>(c.width));
    EXPECT_EQ(tga->Height, static_cast<int>(c.height));
    EXPECT_FALSE(tga->colourMapped());
    // A TGA header takes 18 bytes. True-colour images are exported with four bytes a pixel
    // whatever their format, so a 16-bit image doubles in size and no channel loses bits.
    EXPECT_EQ(file.size(), 18 + c.width * c.height * 4);
    EXPECT_EQ(file[16], 32);
    // In a TGA descriptor 0x20 says that the top row comes first and the low bits count 8 bits of
    // alpha.
    EXPECT_EQ(file[17], 0x28);
    EXPECT_EQ(pack(projectFiles), container);
  }
}

TEST(FshImage, TrueColourPixelsLandInTheirPlaces) {
  // 2x1 5-6-5: red, then green; exported top row first, B, G, R, A.
  const std::string container =
      shpi({{"tex0", 0}}, {fshBlock(0x78, 0, 2, 1, le16(0xF800) + le16(0x07E0))});
  const files projectFiles = extract(container);
  EXPECT_EQ(text(projectFiles.at("000_tex0.tga")),
            tgaFile(2, 1, std::string("\0\0\xff\xff\0\xff\0\xff", 8)));
  // 24-bit B, G, R with A 255, and the alpha dropped on the way back.
  files edited = extract(shpi({{"tex0", 0}}, {fshBlock(0x7F, 0, 1, 1, "abc")}));
  EXPECT_EQ(text(edited.at("000_tex0.tga")), tgaFile(1, 1, "abc\xff"));
  edited["000_tex0.tga"] = bytesOf(tgaFile(1, 1, "xyz\x10"));
  EXPECT_EQ(pack(edited), shpi({{"tex0", 0}}, {fshBlock(0x7F, 0, 1, 1, "xyz")}));
}

TEST(FshImage, PalettesOfEveryKindExportAsColourMaps) {
  const std::string indices = std::string("\0\1\2\1", 4);
  struct Case {
    std::uint8_t code;
    std::string entries;
    std::string colourMap;
  };
  // Colour maps have four bytes an entry. Three-byte colours get alpha 255, and 16-bit ones are
  // widened like pixels: 0xFC00 in 1-5-5-5 is full red with its alpha bit set, 0xF800 is the same
  // red in 5-6-5. The literals are cut after \xff because a following b or 0 would be read as part
  // of the hex number.
  const std::vector<Case> cases = {
      {0x2A, "BGRAbgra0123", "BGRAbgra0123"},
      {0x24, "BGRbgr012",
       "BGR\xff"
       "bgr\xff"
       "012\xff"},
      {0x22, "BGRbgr012",
       "BGR\xff"
       "bgr\xff"
       "012\xff"},
      {0x2D, le16(0x8000) + le16(0x7FFF) + le16(0xFC00),
       std::string("\0\0\0\xff\xff\xff\xff\0\0\0\xff\xff", 12)},
      {0x29, le16(0xF800) + le16(0x07E0) + le16(0x001F),
       std::string("\0\0\xff\xff\0\xff\0\xff\xff\0\0\xff", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string palette = fshPaletteBlock(c.code, 3, c.entries);
    // The bytes of tail behind the last colour belong to no field, and still have to survive the
    // trip.
    const std::string container =
        shpi({{"pal8", 0}}, {fshBlock(0x7B, 16 + 4, 2, 2, indices, palette + "tail")});
    files projectFiles = extract(container);
    EXPECT_EQ(text(projectFiles.at("000_pal8.tga")), tgaFile(2, 2, indices, c.colourMap));
    EXPECT_EQ(pack(projectFiles), container);
  }

  // A changed colour map and changed indices are stored.
  const std::string palette = fshPaletteBlock(0x24, 3, "BGRbgr012");
  files projectFiles =
      extract(shpi({{"pal8", 0}}, {fshBlock(0x7B, 16 + 4, 2, 2, indices, palette)}));
  // The palette stores three bytes a colour, so the alphas 1, 2 and 3 of the new map are lost
  // while its colours and the new indices are written. The size of the palette stays at three
  // entries, as it must.
  projectFiles["000_pal8.tga"] = bytesOf(tgaFile(2, 2, std::string("\2\2\0\0", 4),
                                                 "xyz\x01XYZ\x02"
                                                 "789\x03"));
  EXPECT_EQ(pack(projectFiles),
            shpi({{"pal8", 0}}, {fshBlock(0x7B, 16 + 4, 2, 2, std::string("\2\2\0\0", 4),
                                          fshPaletteBlock(0x24, 3, "xyzXYZ789"))}));
}

TEST(FshImage, IndexedImagesKeepTheirFormatAndPaletteSize) {
  std::string entries;
  // Entry i repeats the byte i four times, so all 256 colours differ and none can be merged or
  // dropped unnoticed.
  for (int i = 0; i < 256; ++i) entries += le32(static_cast<std::uint32_t>(i) * 0x01010101u);
  const std::string container =
      shpi({{"pal8", 0}},
           {fshBlock(0x7B, 16 + 4, 2, 2, "\1\2\3\4", fshPaletteBlock(0x2A, 256, entries))});
  files projectFiles = extract(container);
  const std::string message =
      "000_pal8.tga: preserve indexed TGA format and its 256 palette entries";
  projectFiles["000_pal8.tga"] = bytesOf(tgaFile(2, 2, filler(16)));
  EXPECT_EQ(packError(projectFiles), message);
  // The size is right and every index is valid, so only the count of 255 colours can be at fault.
  // The true-colour file before it fails for its format, with the same message.
  projectFiles["000_pal8.tga"] = bytesOf(tgaFile(2, 2, std::string(4, '\0'), filler(255 * 4)));
  EXPECT_EQ(packError(projectFiles), message);
}

// A colour-mapped TGA can stand in for a true-colour image: its colours are
// packed in the image's format.
TEST(FshImage, ColourMappedTGAIntoATrueColourImage) {
  files projectFiles = extract(shpi({{"tex0", 0}}, {fshBlock(0x78, 0, 2, 1, "abcd")}));
  // Index 1 is red and comes first, index 0 is black. Each index is looked up and the colour
  // packed as 5-6-5, giving 0xF800 and 0; the alpha of 0 has no place in that format.
  projectFiles["000_tex0.tga"] =
      bytesOf(tgaFile(2, 1, std::string("\1\0", 2), std::string("\0\0\0\0\0\0\xff\xff", 8)));
  EXPECT_EQ(pack(projectFiles),
            shpi({{"tex0", 0}}, {fshBlock(0x78, 0, 2, 1, le16(0xF800) + le16(0))}));
}

TEST(FshImage, ResizesWhenNothingButTheFooterFollowsThePixels) {
  const std::string pixels = filler(32 * 32 * 2);
  const std::string bigger = tgaFile(64, 64, filler(64 * 64 * 4, 7));
  // The pixels grow from 2048 to 8192 bytes, so everything behind them moves by 6144.
  const std::uint32_t growth = 64 * 64 * 2 - 32 * 32 * 2;

  // Mip data between the pixels and the footer cannot follow a new size.
  files mipped = extract(
      shpi({{"mip0", 0}}, {fshBlock(0x78, 16 + 32 * 32 * 2 + 64, 32, 32, pixels, filler(80, 2))}));
  // The footer offset lies 64 bytes behind the old pixels. Those bytes belong to the old size, so
  // the image is refused rather than stored with data that no longer fits it.
  mipped["000_mip0.tga"] = bytesOf(bigger);
  EXPECT_EQ(packError(mipped),
            "000_mip0.tga: resizing an image with additional mip data is not supported");

  // A footer right behind the pixels moves with them, and so does its offset.
  const std::string footer = fshPaletteBlock(0x2A, 1, "ABCD");
  // Two directory entries point at this block, and both have to move when the image before it
  // grows.
  const std::string later = img32(1, 1, 4);
  files projectFiles =
      extract(shpi({{"img0", 0}, {"img1", 1}, {"img2", 1}},
                   {fshBlock(0x78, 16 + 32 * 32 * 2, 32, 32, pixels, footer), later}));
  projectFiles["000_img0.tga"] = bytesOf(bigger);
  const std::string packed = pack(projectFiles);
  const auto tga = resources::decodeTGA(bytesOf(bigger));
  ByteVector newPixels(64 * 64 * 2);
  // The expected pixels come from the same encoder that packing may use, so this test is about
  // places and offsets; the colours themselves are checked by the pixel tests.
  resources::encodePackedPixels(newPixels.data(), tga->Pixels.data(), 64 * 64, 2, 'x');
  const std::string expected =
      shpi({{"img0", 0}, {"img1", 1}, {"img2", 1}},
           {fshBlock(0x78, 16 + 32 * 32 * 2 + growth, 64, 64, text(newPixels), footer), later});
  // The footer offset goes from 16 + 2048 to 16 + 8192. The footer's own bytes and the later image
  // are unchanged, and the offsets in the directory point at their new places.
  EXPECT_EQ(packed, expected);

  // Without a footer offset the bytes behind the pixels follow the new pixels.
  files plain = extract(shpi({{"img0", 0}}, {fshBlock(0x78, 0, 32, 32, pixels, "trailing")}));
  plain["000_img0.tga"] = bytesOf(bigger);
  EXPECT_EQ(pack(plain),
            shpi({{"img0", 0}}, {fshBlock(0x78, 0, 64, 64, text(newPixels), "trailing")}));
}

TEST(FshImage, RefusesWhatItCannotStore) {
  resources::section s;
  s.File = "000_img0.tga";
  s.Encoding = "fsh-image";
  // Calls the import on a single section, without a container around it, so headers and footers
  // that extraction would refuse can be tried. The section is shared by all calls; each one sets
  // both header and footer, and so leaves nothing behind for the next.
  const auto importError = [&](const std::string& header, const std::string& tga,
                               const std::string& footer = {}) {
    s.Header = bytesOf(header);
    s.Footer = bytesOf(footer);
    const auto imported = resources::importFSHImage(bytesOf(tga), s);
    EXPECT_FALSE(imported);
    return imported ? std::string() : imported.error().message;
  };
  // With no pixels given this is the 16-byte header alone, the form in which a section keeps it.
  const std::string header32 = fshBlock(0x7D, 0, 2, 2, "");
  const std::string tga = tgaFile(2, 2, filler(16));
  EXPECT_EQ(importError(header32.substr(0, 15), tga), "invalid FSH image metadata");
  EXPECT_EQ(importError(fshBlock(0x70, 0, 2, 2, ""), tga), "invalid FSH image metadata");
  EXPECT_EQ(importError(fshBlock(0x7D, 16 + 15, 2, 2, ""), tga, filler(32)),
            "invalid FSH image metadata");
  EXPECT_EQ(importError(header32, tga.substr(0, 17)), "truncated TGA header");
  EXPECT_EQ(importError(header32, tga.substr(0, tga.size() - 1)), "truncated TGA pixels");
  // A footer right behind 2048 x 2047 pixels of four bytes moves beyond 24 bits
  // when the image grows by one row.
  EXPECT_EQ(importError(fshBlock(0x7D, 16 + 2048 * 2047 * 4, 2048, 2047, ""),
                        tgaFile(2048, 2048, std::string(2048 * 2048 * 4, '\0')), filler(16)),
            "FSH footer offset exceeds 24-bit format capacity");
  // A run-length colour-mapped TGA of 65535 x 2049 pixels would need four bytes
  // a pixel here: beyond the working-buffer limit.
  std::string runs = std::string("\0\1\x09\0\0\1\0\x20\0\0\0\0", 12) + le16(65535) + le16(2049) +
                     std::string("\x08\x20", 2) + "BGRA";
  // 65535 * 2049 pixels at four bytes are 537,124,860 bytes, just over the 536,870,912 of 512 MiB.
  // Each packet covers up to 128 pixels with two bytes, so a file of about 2 MB describes them
  // all.
  for (std::size_t left = std::size_t{65535} * 2049; left > 0;
       left -= std::min<std::size_t>(left, 128)) {
    // The top bit marks a run and the low seven bits hold its length less one: 0xFF for 128
    // pixels, and 0xFE for the last packet, which has 127 left.
    runs += static_cast<char>(0x80 | (std::min<std::size_t>(left, 128) - 1));
    runs += '\0';
  }
  EXPECT_EQ(importError(header32, runs), "TGA pixels exceed the 512 MiB working-buffer limit");

  // The export looks for a palette behind the section's header and in its footer. Here neither has
  // one.
  s.Header = bytesOf(fshBlock(0x7B, 0, 2, 2, ""));
  s.Footer = {};
  const auto exported = resources::exportFSHImage(bytesOf(fshBlock(0x7B, 0, 2, 2, "abcd")), s);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().message, "indexed FSH needs a local palette");
  s.Header = bytesOf(header32);
  // A 2 x 2 image of four bytes a pixel needs 16 bytes, and the block holds 15.
  const auto truncated = resources::exportFSHImage(bytesOf(fshBlock(0x7D, 0, 2, 2, filler(15))), s);
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error().message, "truncated FSH image pixels");
}

TEST(FshContainer, ResizedImagesMoveTheLaterOnes) {
  const std::string container =
      shpi({{"img0", 0}, {"img1", 1}, {"img2", 1}}, {img32(2, 2, 1), img32(1, 1, 2)});
  files projectFiles = extract(container);

  // The same size: every offset and the total size keep their bytes, even
  // where they were not what packing would write.
  std::string odd = container;
  // The word at 4 is the total size: 91 for a container of 92 bytes. The last byte lies outside
  // the stated total and has to be kept too.
  odd.replace(4, 4, le32(static_cast<std::uint32_t>(container.size() - 1)));
  files oddFiles = extract(odd);
  oddFiles["000_img0.tga"] = bytesOf(tgaFile(2, 2, filler(16, 5)));
  std::string expected = odd;
  // The first block starts behind the header and three directory entries, at 16 + 24 = 40, and its
  // pixels 16 bytes later. Only these 16 bytes may change; the odd total stays.
  expected.replace(16 + 24 + 16, 16, filler(16, 5));
  EXPECT_EQ(pack(oddFiles), expected);

  // The image grows from 16 to 24 bytes of pixels, so the second block moves from 72 to 80. Both
  // entries that point at it and the total size have to follow.
  projectFiles["000_img0.tga"] = bytesOf(tgaFile(3, 2, filler(24, 6)));
  const std::string packed = pack(projectFiles);
  EXPECT_EQ(packed, shpi({{"img0", 0}, {"img1", 1}, {"img2", 1}},
                         {fshBlock(0x7D, 0, 3, 2, filler(24, 6)), img32(1, 1, 2)}));
}

TEST(FshContainer, CompressedContainersPackBackAsTheyWere) {
  const std::string container = shpi({{"img0", 0}}, {img32(2, 2)});
  const auto compressed = resources::encodeRefPack(bytesOf(container));
  ASSERT_TRUE(compressed);
  files projectFiles = extract(text(*compressed));
  // The compressed bytes are kept beside the images, because compressing the same container again
  // need not give the same stream. While nothing is edited, packing answers with exactly these
  // bytes.
  EXPECT_EQ(projectFiles.at("original.refpack"), *compressed);
  EXPECT_TRUE(manifestOf(projectFiles).Compressed);
  EXPECT_EQ(pack(projectFiles), text(*compressed));

  // An edited image makes the kept stream useless, so the container is built and compressed anew.
  // The new stream is compared only after decoding, since its exact bytes are the encoder's
  // choice.
  projectFiles["000_img0.tga"] = bytesOf(tgaFile(1, 1, "abcd"));
  const std::string packed = pack(projectFiles);
  const auto decoded = resources::decodeRefPack(bytesOf(packed));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(text(*decoded), shpi({{"img0", 0}}, {fshBlock(0x7D, 0, 1, 1, "abcd")}));
}

}  // namespace
