// One ART image as a PNG file and back. ART stores its rows bottom row first
// and each pixel as B, G, R, A; the PNG holds the same pixels top row first as
// R, G, B, A, every byte kept.
#include <algorithm>
#include <span>
#include <utility>

#include "resources/textures/art.hpp"
#include "resources/textures/png.hpp"

namespace resources {

namespace {

constexpr std::size_t kImageHeaderSize = 8;

// Rows in the other order and R swapped with B: the same conversion turns ART
// pixels into PNG pixels and back.
void flipRowsAndSwapRedBlue(std::uint8_t* out, const std::uint8_t* in, std::size_t width,
                            std::size_t height) {
  const std::size_t rowBytes = width * 4;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* from = in + (height - 1 - y) * rowBytes;
    std::uint8_t* to = out + y * rowBytes;
    for (std::size_t x = 0; x < rowBytes; x += 4) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
      to[x + 3] = from[x + 3];
    }
  }
}

// The same conversion within one buffer, so that a decoded image needs no
// second one.
void flipRowsAndSwapRedBlueInPlace(std::uint8_t* pixels, std::size_t width, std::size_t height) {
  const std::size_t rowBytes = width * 4;
  for (std::size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes,
                     pixels + bottom * rowBytes);
  }
  for (std::size_t at = 0; at < rowBytes * height; at += 4) std::swap(pixels[at], pixels[at + 2]);
}

}  // namespace

common::Result<common::ByteVector> decodeARTImage(common::ByteSpan data, const section& s) {
  const auto size = artDimensions(s);
  if (!size) return common::fail("invalid ART image metadata");
  if (data.size() < kImageHeaderSize) return common::fail("truncated ART image");
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  if ((data.size() - kImageHeaderSize) / 4 < pixels) return common::fail("truncated ART pixels");
  common::ByteVector rgba(static_cast<std::size_t>(pixels) * 4);
  flipRowsAndSwapRedBlue(rgba.data(), data.data() + kImageHeaderSize, size->width, size->height);
  return rgba;
}

common::Result<common::ByteVector> exportARTImage(common::ByteSpan data, const section& s) {
  const auto rgba = decodeARTImage(data, s);
  if (!rgba) return std::unexpected(rgba.error());
  const auto size = artDimensions(s);
  return encodePNG(size->width, size->height, *rgba);
}

common::Result<common::ByteVector> importARTImage(common::ByteSpan png) {
  auto decoder = pngDecoder::open(png);
  if (!decoder) return std::unexpected(common::wrap("expected a PNG image", decoder.error()));
  const std::uint32_t width = decoder->width();
  const std::uint32_t height = decoder->height();
  if (width == 0 || height == 0) return common::fail("PNG dimensions must be nonzero");
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > kMaxPNGPixels) {
    return common::failf("PNG pixels exceed the {} MiB working-buffer limit",
                         kMaxPNGPixels * 4 >> 20);
  }

  common::ByteVector image(kImageHeaderSize + static_cast<std::size_t>(pixels) * 4);
  common::writeLittleEndian32(&image[0], width);
  common::writeLittleEndian32(&image[4], height);
  const auto rgba = std::span(image).subspan(kImageHeaderSize);
  if (auto decoded = decoder->decodeRGBA(rgba); !decoded) return std::unexpected(decoded.error());
  flipRowsAndSwapRedBlueInPlace(rgba.data(), width, height);
  return image;
}

}  // namespace resources
