// PNG files imported as ART images: any bytes (with their chunk checksums made
// right) fail or give an image of the size the header states, within the pixel
// limit; that image exports to a PNG that imports back to the same bytes.
#include <algorithm>

#include "common/byte_reader.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/textures/art.hpp"
#include "resources/textures/png.hpp"

namespace {

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// The input with the checksum of every whole chunk made right, so that a
// changed byte reaches the decoder instead of failing the chunk's check.
common::ByteVector withChunkChecksums(common::ByteSpan input) {
  common::ByteVector png(input.begin(), input.end());
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = common::ByteReader(png).from(at).u32be().value_or(0);
    if (length > png.size() - at - 12) break;
    common::writeBigEndian32(&png[at + 8 + length], crc32(&png[at + 4], 4 + std::size_t{length}));
    at += 12 + std::size_t{length};
  }
  return png;
}

// Images beyond this are only checked against the limit: decoding them first
// fills a buffer of up to 512 MiB, which would slow the search to a crawl.
constexpr std::uint64_t kLargestDecoded = std::uint64_t{1} << 20;

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteVector png = withChunkChecksums(fuzz::bytes(data, size));
  const common::ByteSpan input = png;
  if (const auto header = resources::pngDecoder::open(input)) {
    const std::uint64_t pixels = std::uint64_t{header->width()} * header->height();
    if (pixels > resources::kMaxPNGPixels) {
      const auto refused = resources::importARTImage(input);
      fuzz::require(!refused && refused.error().message ==
                                    "PNG pixels exceed the 512 MiB working-buffer limit",
                    "a PNG of too many pixels is refused by its header");
      return;
    }
    if (pixels > kLargestDecoded) return;
  }
  const auto image = resources::importARTImage(input);
  if (!image) {
    fuzz::require(!image.error().message.empty(), "an error has a message");
    return;
  }
  fuzz::require(image->size() >= 12, "an image holds its header and a pixel");
  resources::section s;
  s.Header.assign(image->begin(), image->begin() + 8);
  const auto dimensions = resources::artDimensions(s);
  fuzz::require(dimensions && dimensions->width > 0 && dimensions->height > 0 &&
                    image->size() == 8 + std::size_t{dimensions->width} * dimensions->height * 4,
                "an image is as large as its header states");
  const auto exported = resources::exportARTImage(*image, s);
  fuzz::require(exported.has_value(), "an imported image exports");
  const auto again = resources::importARTImage(*exported);
  fuzz::require(again.has_value() && *again == *image, "an exported image imports back unchanged");
}
