// TGA images: decodeTGA and validateCarTGA take any bytes without a crash; an
// image that decodes has the shape its type promises and comes back unchanged
// through encodeTGA and decodeTGA; the car texture check agrees with the decoder;
// only an image beyond the working buffer is refused for its size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/textures/tga.hpp"

namespace {

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", property);
  std::abort();
}

bool wellFormed(const resources::tgaImage& image) {
  if (image.Width < 1 || image.Width > 65535 || image.Height < 1 || image.Height > 65535) {
    return false;
  }
  const auto count = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
  if (!image.colourMapped()) return image.Pixels.size() == count * 4;
  const std::size_t entries = image.Palette.size() / 4;
  if (image.Palette.size() % 4 != 0 || entries > 256 || image.Pixels.size() != count) return false;
  for (const std::uint8_t index : image.Pixels) {
    if (index >= entries) return false;
  }
  return true;
}

// A refusal for size names the size: only an image whose pixels would pass the
// working buffer is refused so, and one that is only short is called truncated.
void checkSizeRefusal(common::ByteSpan bytes, const common::Error& error) {
  if (error.message != "TGA pixels exceed the 512 MiB working-buffer limit") return;
  common::ByteReader header(bytes);
  (void)header.skip(2);
  const auto type = header.u8();
  (void)header.skip(9);
  const auto width = header.u16le();
  const auto height = header.u16le();
  require(type && width && height, "a size refusal has a header");
  const std::uint64_t perPixel = (*type == 1 || *type == 9) ? 1 : 4;
  require(std::uint64_t{*width} * *height * perPixel > resources::kMaxTGAPixelBytes,
          "only pixels beyond the working buffer are refused for their size");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan bytes(data, size);
  const auto anySize = resources::validateCarTGA(bytes, 0);
  const auto limited = resources::validateCarTGA(bytes, 256);
  require(!limited || anySize, "a size limit only adds a failure");
  require(!anySize || limited || limited.error().message.starts_with("texture "),
          "with a limit, a texture that passes without one fails only on its size");

  const auto image = resources::decodeTGA(bytes);
  // What the car check passes is a complete 32-bit image; only one beyond the
  // decoder's working buffer, which a file of this size cannot hold, is refused.
  if (anySize && size <= resources::kMaxTGAPixelBytes) {
    require(image.has_value(), "a texture that passes the car check decodes");
  }
  if (!image) {
    checkSizeRefusal(bytes, image.error());
    return;
  }
  require(wellFormed(*image), "a decoded image has the size, palette and indices its type allows");

  const common::ByteVector encoded = resources::encodeTGA(*image);
  require(encoded.size() == 18 + image->Palette.size() + image->Pixels.size(),
          "encodeTGA writes the header, the palette and the pixels, no more");
  const auto again = resources::decodeTGA(encoded);
  require(again.has_value(), "decodeTGA reads what encodeTGA wrote");
  require(*again == *image, "decodeTGA(encodeTGA(image)) gives the same image");
  if (!image->colourMapped()) {
    require(resources::validateCarTGA(encoded, 0).has_value(),
            "an encoded true-colour image passes the car check");
  }
}
