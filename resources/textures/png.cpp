#include "resources/textures/png.hpp"

#include <spng.h>

#include <cstdlib>

namespace resources {

namespace {

// libspng's own limits, so that nothing in a PNG makes it allocate more than
// the 512 MiB that the decoded pixels may take. It holds up to three scanlines
// of the stored format, at most 8 bytes a pixel (16-bit RGBA): a width of 2^24
// keeps them within 384 MiB. A taller image than the pixel limit is refused
// anyway. One chunk, stored or inflated (compressed texts and profiles), may
// take 64 MiB, and so may all the ancillary chunks it keeps together. The
// number of chunks kept stays at libspng's default of 1000: version 0.7.3
// refuses every other value but 0, which would refuse every text chunk.
constexpr std::uint32_t kMaxWidth = 1u << 24;
constexpr std::uint32_t kMaxHeight = static_cast<std::uint32_t>(kMaxPNGPixels);
constexpr std::size_t kMaxChunkBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxCachedChunkBytes = std::size_t{64} << 20;

using contextPointer = std::unique_ptr<spng_ctx, void (*)(spng_ctx*)>;

std::unexpected<common::Error> spngError(int code) {
  return common::fail(spng_strerror(code));
}

contextPointer newContext(int flags) {
  return contextPointer(spng_ctx_new(flags), spng_ctx_free);
}

}  // namespace

common::Result<pngDecoder> pngDecoder::open(common::ByteSpan png) {
  contextPointer ctx = newContext(0);
  if (!ctx) return spngError(SPNG_EMEM);
  // libspng refuses an empty buffer as an argument error; to a reader it is a
  // file that ends before its signature.
  if (png.empty()) return spngError(SPNG_IO_EOF);
  int code = spng_set_image_limits(ctx.get(), kMaxWidth, kMaxHeight);
  if (code == 0) code = spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxCachedChunkBytes);
  if (code == 0) code = spng_set_png_buffer(ctx.get(), png.data(), png.size());
  spng_ihdr header{};
  if (code == 0) code = spng_get_ihdr(ctx.get(), &header);
  if (code != 0) return spngError(code);
  pngDecoder decoder(std::move(ctx));
  decoder.width_ = header.width;
  decoder.height_ = header.height;
  return decoder;
}

common::Status pngDecoder::decodeRGBA(std::span<std::uint8_t> out) {
  std::size_t size = 0;
  if (const int code = spng_decoded_image_size(ctx_.get(), SPNG_FMT_RGBA8, &size); code != 0) {
    return spngError(code);
  }
  if (size != out.size()) return spngError(SPNG_EBUFSIZ);
  const int code =
      spng_decode_image(ctx_.get(), out.data(), out.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (code != 0) return spngError(code);
  return {};
}

common::Result<common::ByteVector> encodePNG(std::uint32_t width, std::uint32_t height,
                                             common::ByteSpan rgba, pngCompression compression) {
  contextPointer ctx = newContext(SPNG_CTX_ENCODER);
  if (!ctx) return spngError(SPNG_EMEM);
  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int code = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (code == 0 && compression == pngCompression::fast) {
    code = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  }
  if (code == 0) code = spng_set_ihdr(ctx.get(), &header);
  if (code == 0) {
    code =
        spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  if (code != 0) return spngError(code);
  std::size_t length = 0;
  const std::unique_ptr<void, void (*)(void*)> buffer(
      spng_get_png_buffer(ctx.get(), &length, &code), std::free);
  if (!buffer) return spngError(code);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
  return common::ByteVector(bytes, bytes + length);
}

}  // namespace resources
