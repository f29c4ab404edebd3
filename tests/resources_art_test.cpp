// ART textures through the package's public functions: cutting a file into
// images, the images as PNG files and back with every byte kept, PNG files of
// other kinds, resized images, and hostile files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/project/project.hpp"
#include "resources/textures/art.hpp"
#include "tests/support/project_helpers.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using common::ByteVector;
using resources::files;
using namespace testing_support;

files extract(const std::string& art) {
  return extractProject("art", art);
}

// A failed import is recorded as a test failure and gives an empty string, so the caller's
// comparison fails too instead of reading a missing value.
std::string imported(const std::string& png) {
  const auto image = resources::importARTImage(bytesOf(png));
  EXPECT_TRUE(image) << image.error().message;
  return image ? text(*image) : std::string();
}

// The counterpart for images that must be refused: an unexpected success is the failure here.
std::string importError(const std::string& png) {
  const auto image = resources::importARTImage(bytesOf(png));
  EXPECT_FALSE(image);
  return image ? std::string() : image.error().message;
}

TEST(ArtTexture, CutsOneSectionPerImage) {
  // Each image is an 8-byte header plus four bytes per pixel: 8 + 16 = 24 bytes for the first and
  // 8 + 4 = 12 for the second, which therefore starts at 24.
  const std::string art = artImage(2, 2, filler(16, 1)) + artImage(1, 1, filler(4, 2));
  const files projectFiles = extract(art);
  const auto manifest = resources::readManifest(projectFiles.at(".zelkresource.json"));
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->Sections.size(), 2u);
  EXPECT_EQ(manifest->Sections[0].File, "image_000.png");
  EXPECT_EQ(manifest->Sections[0].Offset, 0);
  EXPECT_EQ(manifest->Sections[0].Size, 24);
  // The image's own header is kept in the manifest, and artDimensions reads the size from there.
  EXPECT_EQ(text(manifest->Sections[0].Header), art.substr(0, 8));
  EXPECT_EQ(manifest->Sections[1].File, "image_001.png");
  EXPECT_EQ(manifest->Sections[1].Offset, 24);
  EXPECT_EQ(manifest->Sections[1].Size, 12);
  EXPECT_EQ(manifest->Sections[1].Encoding, "art-image");
  EXPECT_TRUE(manifest->Fixups.empty());
  EXPECT_EQ(text(*resources::Pack("art", projectFiles)), art);

  const auto dimensions = resources::artDimensions(manifest->Sections[0]);
  ASSERT_TRUE(dimensions);
  EXPECT_EQ(dimensions->width, 2u);
  EXPECT_EQ(dimensions->height, 2u);
  // A section without a stored header has no dimensions to give.
  EXPECT_FALSE(resources::artDimensions(resources::section{}));
}

TEST(ArtTexture, RefusesBrokenFiles) {
  struct Case {
    std::string name;
    std::string art;
    std::string message;
  };
  // Images are numbered from 0 in the messages, and a file shorter than one header has a message
  // of its own. A 4x4 image needs 64 bytes of pixels, so 60 are too few.
  const std::vector<Case> cases = {
      {"short", "1234567", "truncated ART texture header"},
      {"second header", artImage(1, 1, "abcd") + "1234567", "ART image 1: truncated header"},
      {"zero width", artImage(0, 1, "abcd"), "ART image 0: dimensions must be nonzero"},
      {"zero height", artImage(1, 0, "abcd"), "ART image 0: dimensions must be nonzero"},
      {"truncated pixels", artImage(4, 4, filler(60)), "ART image 0: 4x4 pixels are truncated"},
      // 65536 x 65536 is 0 in 32 bits.
      {"pixels beyond 32 bits", artImage(65536, 65536, filler(64)),
       "ART image 0: 65536x65536 pixels are truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto projectFiles = resources::Extract("art", bytesOf(c.art));
    ASSERT_FALSE(projectFiles);
    // Extract puts the format name before the message; Validate, used in the next test, does not.
    EXPECT_EQ(projectFiles.error().message, "art: " + c.message);
  }
}

TEST(ArtTexture, TextureSizeLimit) {
  const std::string art = artImage(1, 1, "abcd") + artImage(3, 2, filler(24));
  // The limit applies to each side: 3x2 fails a limit of 2 by its width alone and passes a limit
  // of 3. The message names the image by the file it would be extracted to.
  const auto limited = resources::Validate("art", bytesOf(art), 2);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().message, "image_001.png: texture 3x2 exceeds 2x2");
  EXPECT_TRUE(resources::Validate("art", bytesOf(art), 3));
}

// Rows flipped, B and R swapped, and every byte of every pixel kept, fully
// transparent ones too.
TEST(ArtImage, PixelsComeBackByteForByte) {
  // ART stores pixels as B, G, R, A with the bottom row first, so 01 02 03 00 is red 3, green 2,
  // blue 1, fully transparent, at the bottom left. The explicit lengths keep the NUL bytes in the
  // literals.
  const std::string pixels = std::string("\x01\x02\x03\x00\x04\x05\x06\x80", 8) +
                             std::string("\x07\x08\x09\xff\xfe\xfd\xfc\x00", 8);
  const std::string art = artImage(2, 2, pixels);
  const files projectFiles = extract(art);
  const ByteVector& png = projectFiles.at("image_000.png");
  // The PNG read back through a reader that knows nothing of ART: R, G, B, A,
  // top row first.
  EXPECT_EQ(imported(text(png)), art);
  // The same picture built by hand as a PNG: its top row is the second ART row, where 07 08 09 FF
  // turns into 09 08 07 FF.
  const std::string expected = pngFile(2, 2, 8, 6,
                                       {std::string("\x09\x08\x07\xff\xfc\xfd\xfe\x00", 8),
                                        std::string("\x03\x02\x01\x00\x06\x05\x04\x80", 8)});
  EXPECT_EQ(imported(expected), art);
  EXPECT_EQ(text(*resources::Pack("art", projectFiles)), art);
}

// Every kind of PNG ends up as 8-bit pixels with alpha. Where the file gives no transparency the
// alpha is FF, and text chunks leave no trace in the result.
TEST(ArtImage, OtherKindsOfPNGBecomeRGBA) {
  struct Case {
    std::string name;
    std::string png;
    std::string art;
  };
  // Of each 16-bit sample the first byte survives, so 12 34 becomes 12. The tRNS chunk names the
  // colour 1, 2, 3 in 16-bit samples, which clears the alpha of the first pixel only. Palette
  // index 1 is "def", stored as "fed". The grey image has its rows swapped, 20 before 10. The
  // palette result is split into two literals because the c after the escape is a hex digit.
  const std::vector<Case> cases = {
      {"16-bit RGBA keeps the high bytes",
       pngFile(1, 1, 16, 6, {"\x12\x34\x56\x78\x9a\xbc\xde\xf0"}),
       artImage(1, 1, "\x9a\x56\x12\xde")},
      {"RGB with a transparent colour",
       pngFile(2, 1, 8, 2, {"\x01\x02\x03\x04\x05\x06"},
               pngChunk("tRNS", std::string("\0\1\0\2\0\3", 6))),
       artImage(2, 1, std::string("\x03\x02\x01\x00\x06\x05\x04\xff", 8))},
      {"grey", pngFile(1, 2, 8, 0, {"\x10", "\x20"}),
       artImage(1, 2, "\x20\x20\x20\xff\x10\x10\x10\xff")},
      {"palette", pngFile(2, 1, 8, 3, {std::string("\1\0", 2)}, pngChunk("PLTE", "abcdef")),
       artImage(2, 1,
                "fed\xff"
                "cba\xff")},
      {"texts beside the pixels",
       pngFile(1, 1, 8, 6, {"RGBA"},
               pngChunk("tEXt", std::string("Title\0x", 7)) +
                   pngChunk("zTXt", std::string("Comment\0\0", 9) + repeatedByteZlib('z', 100))),
       artImage(1, 1, "BGRA")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(imported(c.png), c.art);
  }
}

TEST(ArtImage, LargerImagesPushTheLaterOnesBack) {
  const std::string second = artImage(1, 1, "wxyz");
  files projectFiles = extract(artImage(1, 1, "abcd") + second);
  // The replacement is twice as wide, so the first image grows from 12 to 16 bytes and the second
  // must follow at 16 with its own bytes unchanged.
  projectFiles["image_000.png"] = bytesOf(pngFile(2, 1, 8, 6, {"RGBArgba"}));
  const auto packed = resources::Pack("art", projectFiles);
  ASSERT_TRUE(packed) << packed.error().message;
  EXPECT_EQ(text(*packed), artImage(2, 1, "BGRAbgra") + second);
}

TEST(ArtImage, RefusesHostilePNGs) {
  // A valid one-pixel image that several of the broken ones are cut from or modelled on.
  const std::string good = pngFile(1, 1, 8, 6, {"RGBA"});
  // Header and end only: claims 16384 x 16384 pixels without holding any.
  const std::string huge =
      std::string("\x89PNG\r\n\x1a\n") +
      pngChunk("IHDR", be32(16384) + be32(16384) + std::string("\x08\x06\0\0\0", 5)) +
      pngChunk("IEND", "");
  // One pixel wider than 2^24, in a single row of 16-bit RGBA. At 8 bytes a pixel that is about
  // 128 MiB, below the 512 MiB limit, so the width itself has to be what is refused.
  const std::string wide =
      std::string("\x89PNG\r\n\x1a\n") +
      pngChunk("IHDR", be32((1u << 24) + 1) + be32(1) + std::string("\x10\x06\0\0\0", 5)) +
      pngChunk("IEND", "");
  // A text chunk that claims 2 GiB within a file of a few dozen bytes; one
  // that inflates to 64 MiB and a byte; more text chunks than are kept.
  const std::string hugeChunk = good.substr(0, 33) + be32(0x7FFFFFFF) + "tEXtkey";
  // A deflate match covers at most 258 bytes, so 64 MiB takes 260112 of them, which come to
  // 67108896 bytes. The image itself is valid; only its text chunk is too large once inflated.
  const std::string bomb =
      pngFile(1, 1, 8, 6, {"RGBA"},
              pngChunk("zTXt", std::string("Comment\0\0", 9) +
                                   repeatedByteZlib('z', (64 << 20) / 258 + 1)));
  std::string texts;
  for (int i = 0; i < 1001; ++i) texts += pngChunk("tEXt", std::string("k\0v", 3));
  const std::string manyTexts = pngFile(1, 1, 8, 6, {"RGBA"}, texts);
  struct Case {
    std::string name;
    std::string png;
    std::string message;
  };
  // Faults in the signature or the header chunk are reported as "expected a PNG image", while
  // later ones carry the decoder's message alone. That is why the cut after 20 bytes and the cut
  // 20 bytes before the end read differently. The huge image claims 16384 * 16384 * 4 bytes, 1
  // GiB, and is refused by its size before missing pixels can matter.
  const std::vector<Case> cases = {
      {"not a PNG", "GIF89a" + filler(60), "expected a PNG image: invalid signature"},
      {"empty", "", "expected a PNG image: end of stream"},
      {"zero width", pngFile(0, 1, 8, 6, {""}), "expected a PNG image: invalid image width"},
      {"too many pixels", huge, "PNG pixels exceed the 512 MiB working-buffer limit"},
      {"too wide for the decoder", wide, "expected a PNG image: image width exceeds user limit"},
      {"huge chunk", hugeChunk, "end of stream"},
      {"text that inflates beyond the cache", bomb, "reached chunk/cache limits"},
      {"too many texts", manyTexts, "reached chunk/cache limits"},
      {"truncated header", good.substr(0, 20), "expected a PNG image: end of stream"},
      {"truncated pixels", good.substr(0, good.size() - 20), "end of stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(importError(c.png), c.message);
  }
}

TEST(ArtImage, ExportRefusesWhatItCannotRead) {
  resources::section s;
  s.Header = bytesOf(le32(2) + le32(2));
  // Without a header in its section the export fails, even though the image bytes carry a complete
  // header themselves.
  const auto noHeader = resources::exportARTImage(bytesOf(artImage(1, 1, "abcd")), {});
  ASSERT_FALSE(noHeader);
  EXPECT_EQ(noHeader.error().message, "invalid ART image metadata");
  const auto shortImage = resources::exportARTImage(bytesOf("1234567"), s);
  ASSERT_FALSE(shortImage);
  EXPECT_EQ(shortImage.error().message, "truncated ART image");
  // A 2x2 image needs 16 bytes of pixels, and one is missing.
  const auto shortPixels = resources::exportARTImage(bytesOf(artImage(2, 2, filler(15))), s);
  ASSERT_FALSE(shortPixels);
  EXPECT_EQ(shortPixels.error().message, "truncated ART pixels");
}

}  // namespace
