#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "common/bytes.hpp"
#include "common/error.hpp"

struct spng_ctx;

// PNG files through libspng: 8-bit RGBA images, non-premultiplied, top row
// first. Errors carry libspng's own message.
namespace resources {

// The most pixels a PNG may have to be decoded: 512 MiB as four-byte pixels.
inline constexpr std::uint64_t kMaxPNGPixels = 0x8000000;

// A PNG whose header has been read; its pixels are decoded on request. The
// bytes it reads must outlive it.
class pngDecoder {
 public:
  // Reads the signature and the header chunk only.
  static common::Result<pngDecoder> open(common::ByteSpan png);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // Decodes into out, which holds exactly width × height × 4 bytes R, G, B, A.
  // Every colour type is converted as PNG defines it (transparency applied,
  // 16-bit channels keeping their high byte, no gamma correction); an RGBA
  // file with 8-bit channels keeps every byte, fully transparent pixels too.
  common::Status decodeRGBA(std::span<std::uint8_t> out);

 private:
  explicit pngDecoder(std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx) : ctx_(std::move(ctx)) {}

  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// How hard encodePNG compresses: zlib's default, or its fastest level for an
// image that is shown at once and not kept.
enum class pngCompression { standard, fast };

// An 8-bit RGBA PNG of rgba (width × height × 4 bytes, top row first).
common::Result<common::ByteVector> encodePNG(std::uint32_t width, std::uint32_t height,
                                             common::ByteSpan rgba,
                                             pngCompression compression = pngCompression::standard);

}  // namespace resources
