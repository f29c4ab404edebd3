// A TGA file's one image as plain pixels and back, the file written anew as
// the uncompressed 32-bit true colour that the car profile asks of a car's
// textures.
#include <fmt/format.h>

#include "resources/textures/tga.hpp"

namespace resources {

namespace {

// The TGA header stores width and height in 16 bits each, so 65535 is the longest side it can
// express.
constexpr std::uint32_t kMaxSide = 0xFFFF;

// Colour mapping is tested first, since PixelBits is then the size of an index and not of a
// colour. An 8-bit mapped image with run lengths gives "indexed 8-bit RLE".
std::string formatName(const tgaHeaderFacts& header) {
  std::string format = header.colourMapped()    ? fmt::format("indexed {}-bit", header.PixelBits)
                       : header.PixelBits == 32 ? "BGRA 32-bit"
                       : header.PixelBits == 24 ? "BGR 24-bit"
                       : header.PixelBits == 16 ? "1-5-5-5 16-bit"
                                                : fmt::format("{}-bit", header.PixelBits);
  if (header.runLength()) format += " RLE";
  return format;
}

// Reading and replacing share this check, so both refuse an index other than 0 with the same
// message.
common::Status onlyImage(std::size_t index) {
  if (index != 0) return common::failf("no TGA image {}", index);
  return {};
}

}  // namespace

rgbaImage tgaRGBA(const tgaImage& image) {
  rgbaImage out{.width = static_cast<std::uint32_t>(image.Width),
                .height = static_cast<std::uint32_t>(image.Height),
                .rgba = {}};
  // Widened to size_t before multiplying: at 65535 by 65535 the four bytes per pixel no longer fit
  // in 32 bits.
  const std::size_t count = std::size_t{out.width} * out.height;
  out.rgba.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    // A mapped pixel is one byte that picks a four-byte palette colour, so index 5 reads palette
    // bytes 20 to 23. Both sources lie in BGRA order, so the same copy below serves both.
    const std::uint8_t* bgra = image.colourMapped()
                                   ? &image.Palette[4 * std::size_t{image.Pixels[i]}]
                                   : &image.Pixels[4 * i];
    std::uint8_t* rgba = &out.rgba[4 * i];
    rgba[0] = bgra[2];
    rgba[1] = bgra[1];
    rgba[2] = bgra[0];
    rgba[3] = bgra[3];
  }
  return out;
}

common::ByteVector bgraOf(const rgbaImage& image) {
  common::ByteVector bgra(image.rgba);
  // Swapping the first and third byte of each pixel turns 10 20 30 255 into 30 20 10 255. The
  // loop's bound leaves a trailing group of fewer than four bytes alone.
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  return bgra;
}

common::Result<std::vector<imageListing>> listTGAImages(std::string_view entryName,
                                                        common::ByteSpan data) {
  // From the header alone: an image too large to decode is still listed.
  const auto header = readTGAHeader(data);
  if (!header) return std::unexpected(header.error());
  return std::vector<imageListing>{{.name = std::string(entryName),
                                    .width = static_cast<std::uint32_t>(header->Width),
                                    .height = static_cast<std::uint32_t>(header->Height),
                                    .format = formatName(*header)}};
}

common::Result<rgbaImage> tgaImageRGBA(common::ByteSpan data, std::size_t index) {
  if (auto only = onlyImage(index); !only) return std::unexpected(only.error());
  const auto image = decodeTGA(data);
  if (!image) return std::unexpected(image.error());
  return tgaRGBA(*image);
}

// The old file's bytes are not used, so its palette and run lengths do not carry over.
common::Result<common::ByteVector> replaceTGAImage(common::ByteSpan, std::size_t index,
                                                   const rgbaImage& image) {
  if (auto only = onlyImage(index); !only) return std::unexpected(only.error());
  // Checked while the sides are still unsigned, ahead of the casts to int below.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    return common::failf("a TGA image is 1 to {} pixels wide and high, not {}x{}", kMaxSide,
                         image.width, image.height);
  }
  return encodeTGA({.Width = static_cast<int>(image.width),
                    .Height = static_cast<int>(image.height),
                    .Pixels = bgraOf(image)});
}

}  // namespace resources
