#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/media.hpp"

namespace resources {

// A decoded TGA image. Pixels hold the rows top row first, each row left to
// right: four bytes B, G, R, A per pixel for a true-colour image, one palette
// index per pixel for a colour-mapped one. Palette holds four bytes B, G, R, A
// per entry and is empty for a true-colour image: a TGA colour map has at least
// one entry, so an image is colour-mapped exactly when it has a palette.
struct tgaImage {
  int Width = 0;
  int Height = 0;
  common::ByteVector Pixels{};
  common::ByteVector Palette{};

  bool colourMapped() const { return !Palette.empty(); }
  bool operator==(const tgaImage&) const = default;
};

// The largest pixel buffer decodeTGA allocates: 512 MiB.
inline constexpr std::size_t kMaxTGAPixelBytes = 0x20000000;

// An uncompressed top-to-bottom TGA without image ID or footer: type 2 with 32
// bits per pixel, or, for a colour-mapped image, type 1 with 8-bit indices and
// a 32-bit colour map. The image must be one that decodeTGA can return: width
// and height 1 to 65535, Pixels and Palette sized as above, at most 256 palette
// entries.
common::ByteVector encodeTGA(const tgaImage& image);
// What encodeTGA writes before the pixels: the header and the palette, in a
// buffer with room reserved for the pixels, which the caller appends. Pixels
// is not read.
common::ByteVector encodeTGAHeader(const tgaImage& image);

// Reads colour-mapped and true-colour TGA images (types 1, 2, 9 and 10), stored
// top-to-bottom or bottom-up, left-to-right or right-to-left, uncompressed or
// run-length encoded. Bytes behind the pixels (a TGA 2.0 footer) are ignored.
common::Result<tgaImage> decodeTGA(common::ByteSpan data);

// What decodeTGA reads, with the pixels as a view: of the file's own bytes when
// it stores them as tgaImage holds them (uncompressed 32 bits, top row first,
// left to right), else of the buffer they were decoded into.
struct tgaView {
  int Width = 0;
  int Height = 0;
  common::ByteSpan Pixels{};
  common::ByteVector Palette{};

  bool colourMapped() const { return !Palette.empty(); }
};
// decodeTGA without copying pixels that need no decoding; decoded holds the
// pixels that do, and must live as long as the view.
common::Result<tgaView> viewTGA(common::ByteSpan data, common::ByteVector& decoded);

// The stricter rule for a car's texture: uncompressed 32-bit true colour with
// every pixel present, no interleave, 0 or 8 alpha bits, and, when limit is
// above 0, width and height at most limit. The pixel values are not read.
common::Status validateCarTGA(common::ByteSpan data, int limit);

// What the 18-byte header of a TGA file states of its image.
struct tgaHeaderFacts {
  int Width = 0;
  int Height = 0;
  // 1 colour-mapped, 2 true colour, 9 and 10 the same run-length encoded.
  int ImageType = 0;
  int PixelBits = 0;
  bool colourMapped() const { return ImageType == 1 || ImageType == 9; }
  bool runLength() const { return ImageType == 9 || ImageType == 10; }
};
// The header alone, its fields not checked: "truncated TGA header" when the
// file is shorter.
common::Result<tgaHeaderFacts> readTGAHeader(common::ByteSpan data);

// A decoded image as R, G, B, A (a colour-mapped one through its palette),
// and R, G, B, A pixels as the B, G, R, A that a true-colour TGA holds.
rgbaImage tgaRGBA(const tgaImage& image);
common::ByteVector bgraOf(const rgbaImage& image);

// The media face of a TGA file: its one image, named entryName; replaced as
// an uncompressed 32-bit true-colour TGA, the form a car's textures take.
common::Result<std::vector<imageListing>> listTGAImages(std::string_view entryName,
                                                        common::ByteSpan data);
common::Result<rgbaImage> tgaImageRGBA(common::ByteSpan data, std::size_t index);
common::Result<common::ByteVector> replaceTGAImage(common::ByteSpan data, std::size_t index,
                                                   const rgbaImage& image);

}  // namespace resources
