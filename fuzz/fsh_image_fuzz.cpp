// FSH images: the input is split into an image section (a 16-byte header and
// a footer whose length the low seven bits of the next byte give; with its top
// bit set, those bytes are a shared palette behind the header instead) and a
// payload, which is exported as an image block and imported as a TGA file. Neither crashes on
// any bytes; an exported image imports back to the block it came from, its
// palette of any code (0x22, 0x24, 0x29, 0x2A, 0x2D) opaque where the entries
// hold no alpha; an imported image has the header's format and the TGA's size.
#include <algorithm>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/textures/fsh.hpp"
#include "resources/textures/fsh_pixels.hpp"
#include "resources/textures/tga.hpp"

namespace {

std::size_t pixelCount(const resources::section& s) {
  common::ByteReader header(s.Header);
  (void)header.skip(4);
  const std::size_t width = *header.u16le();
  return width * *header.u16le();
}

// The block that export read: the header, the pixels of the block, the footer.
common::ByteVector blockOf(const resources::section& s, common::ByteSpan block) {
  const std::size_t pixelBytes = pixelCount(s) * resources::fshStride(s.Header[0]);
  common::ByteVector expected(s.Header.begin(), s.Header.begin() + 16);
  expected.insert(expected.end(), block.begin() + 16,
                  block.begin() + static_cast<std::ptrdiff_t>(16 + pixelBytes));
  expected.insert(expected.end(), s.Footer.begin(), s.Footer.end());
  return expected;
}

bool indicesInPalette(const resources::section& s, common::ByteSpan block) {
  if (s.Header[0] != resources::kFSHIndexed) return true;
  const auto palette = resources::fshPalette(s);
  if (!palette) return false;
  const std::size_t count = palette->count();
  const std::size_t pixels = pixelCount(s);
  return std::all_of(block.begin() + 16, block.begin() + static_cast<std::ptrdiff_t>(16 + pixels),
                     [count](std::uint8_t index) { return index < count; });
}

// A palette whose entries hold no alpha (B, G, R or 5-6-5) gives opaque colours.
bool opaqueWhereNoAlpha(const resources::section& s, const resources::tgaImage& image) {
  const auto palette = resources::fshPalette(s);
  if (!palette || (palette->entrySize != 3 && palette->kind != resources::kFSH565)) return true;
  for (std::size_t i = 3; i < image.Palette.size(); i += 4) {
    if (image.Palette[i] != 0xFF) return false;
  }
  return true;
}

void checkExport(const resources::section& s, common::ByteSpan block) {
  const auto tga = resources::exportFSHImage(block, s);
  if (!tga) return;
  const auto image = resources::decodeTGA(*tga);
  fuzz::require(image.has_value() || !indicesInPalette(s, block),
                "an exported image is a TGA that decodeTGA reads");
  if (!image) return;
  fuzz::require(s.Header[0] != resources::kFSHIndexed || opaqueWhereNoAlpha(s, *image),
                "a palette without alpha exports opaque colours");
  const auto imported = resources::importFSHImage(*tga, s);
  fuzz::require(imported.has_value(), "an exported image imports");
  fuzz::require(*imported == blockOf(s, block), "an exported image imports back to its block");
}

void checkImport(const resources::section& s, common::ByteSpan file) {
  const auto imported = resources::importFSHImage(file, s);
  if (!imported) return;
  const auto image = resources::decodeTGA(file);
  fuzz::require(image.has_value(), "only a TGA imports");
  const std::size_t stride = resources::fshStride(s.Header[0]);
  fuzz::require(imported->size() == 16 +
                                        static_cast<std::size_t>(image->Width) *
                                            static_cast<std::size_t>(image->Height) * stride +
                                        s.Footer.size(),
                "an imported block holds the header, the TGA's pixels and the footer");
  common::ByteReader block(*imported);
  const auto code = block.u8();
  (void)block.skip(3);
  const auto width = block.u16le();
  const auto height = block.u16le();
  fuzz::require(*code == s.Header[0] && *width == image->Width && *height == image->Height,
                "an imported block keeps its format and takes the TGA's size");
  fuzz::require(std::equal(s.Footer.begin(), s.Footer.end(),
                           imported->end() - static_cast<std::ptrdiff_t>(s.Footer.size())) ||
                    s.Header[0] == resources::kFSHIndexed,
                "the footer follows the pixels unchanged");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 17) return;
  resources::section s;
  s.Encoding = "fsh-image";
  s.Header.assign(data, data + 16);
  const std::size_t footer = std::min<std::size_t>(data[16] & 0x7F, size - 17);
  const bool shared = (data[16] & 0x80) != 0;
  common::ByteVector& behind = shared ? s.Header : s.Footer;
  behind.insert(behind.end(), data + 17, data + 17 + footer);
  const common::ByteSpan payload = fuzz::bytes(data + 17 + footer, size - 17 - footer);

  // The payload as the whole block behind the section's header.
  common::ByteVector block(s.Header.begin(), s.Header.begin() + 16);
  block.insert(block.end(), payload.begin(), payload.end());
  checkExport(s, block);
  checkImport(s, payload);
}
