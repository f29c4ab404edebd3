// One FSH image block as a TGA file and back. An 8-bit image becomes a
// colour-mapped TGA whose colour map is its local or the shared palette; every
// other format
// becomes 32-bit true colour. On the way back the pixels take the header's
// format again, and an image may change size when nothing but its footer
// follows the pixels.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "common/byte_reader.hpp"
#include "resources/textures/fsh.hpp"
#include "resources/textures/fsh_pixels.hpp"
#include "resources/textures/tga.hpp"

namespace resources {

namespace {

constexpr std::size_t kPaletteHeaderSize = 16;
constexpr std::uint32_t kMaxFooterOffset = 0xFFFFFF;

struct imageHeader {
  std::uint8_t code = 0;
  std::uint32_t footerOffset = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::size_t stride = 0;

  std::uint64_t pixelCount() const { return std::uint64_t{width} * height; }
  std::uint64_t pixelBytes() const { return pixelCount() * stride; }
};

// header holds at least kBlockHeaderSize bytes.
imageHeader readHeader(common::ByteSpan header) {
  const fshBlockHeader block = *readFSHBlockHeader(header);
  return {.code = block.code,
          .footerOffset = block.footerOffset,
          .width = block.width,
          .height = block.height,
          .stride = fshStride(block.code)};
}

// The header of a section that parseFSH could have made: 16 bytes (an 8-bit
// image may carry its shared palette behind them), a supported format, and a
// footer offset of 0 or one that lies behind the pixels.
common::Result<imageHeader> sectionHeader(const section& s) {
  if (s.Header.size() < kBlockHeaderSize) return common::fail("invalid FSH image metadata");
  const imageHeader header = readHeader(s.Header);
  if (header.stride == 0 || (s.Header.size() > kBlockHeaderSize && header.code != kFSHIndexed) ||
      (header.footerOffset != 0 && header.footerOffset < kBlockHeaderSize + header.pixelBytes())) {
    return common::fail("invalid FSH image metadata");
  }
  return header;
}

// The pixels of a TGA in an FSH format, appended to block; a colour-mapped TGA
// gives the colours of its palette, looked up a slice at a time.
void appendPixels(common::ByteVector& block, const tgaView& tga, std::size_t stride,
                  std::uint8_t code) {
  if (!tga.colourMapped()) {
    appendEncodedPixels(block, tga.Pixels.data(), tga.Pixels.size() / 4, stride, code);
    return;
  }
  constexpr std::size_t kSlice = 1024;
  std::array<std::uint8_t, kSlice * 4> colours;
  for (std::size_t done = 0; done < tga.Pixels.size();) {
    const std::size_t n = std::min(kSlice, tga.Pixels.size() - done);
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(&colours[4 * i], &tga.Palette[4 * std::size_t{tga.Pixels[done + i]}], 4);
    }
    appendEncodedPixels(block, colours.data(), n, stride, code);
    done += n;
  }
}

}  // namespace

common::Result<fshPaletteEntries> fshPalette(const section& s) {
  if (s.Header.size() < kBlockHeaderSize) return common::fail("invalid FSH image header");
  const common::ByteSpan header(s.Header);
  if (header.size() > kBlockHeaderSize) {
    auto shared = fshPaletteBlock(header.subspan(kBlockHeaderSize));
    if (shared) shared->shared = true;
    return shared;
  }
  const imageHeader image = readHeader(header);
  // The palette block lies at the footer offset, behind the one-byte pixels;
  // start is where its entries begin within the footer.
  const std::int64_t start =
      std::int64_t{image.footerOffset} - static_cast<std::int64_t>(image.pixelCount());
  if (start < static_cast<std::int64_t>(kPaletteHeaderSize) ||
      static_cast<std::uint64_t>(start) > s.Footer.size()) {
    return common::fail("indexed FSH needs a local palette");
  }
  auto local = fshPaletteBlock(
      common::ByteSpan(s.Footer).subspan(static_cast<std::size_t>(start) - kPaletteHeaderSize));
  if (local) local->start = static_cast<std::size_t>(start);
  return local;
}

common::Result<filePieces> exportFSHImagePieces(const common::SharedBytes& data, const section& s) {
  const auto header = sectionHeader(s);
  if (!header) return std::unexpected(header.error());
  if (header->width == 0 || header->height == 0) return common::fail("invalid FSH image metadata");
  if (data.size() < kBlockHeaderSize || header->pixelBytes() > data.size() - kBlockHeaderSize) {
    return common::fail("truncated FSH image pixels");
  }
  const auto count = static_cast<std::size_t>(header->pixelCount());
  const std::uint8_t* const pixels = data.data() + kBlockHeaderSize;
  tgaImage image{.Width = header->width, .Height = header->height};

  if (header->code == kFSHIndexed) {
    const auto palette = fshPalette(s);
    if (!palette) return std::unexpected(palette.error());
    const std::size_t entries = palette->count();
    image.Palette.resize(entries * 4);
    decodePackedPixels(image.Palette.data(), palette->entries.data(), entries, palette->entrySize,
                       palette->kind);
    return filePieces{common::SharedBytes::own(encodeTGAHeader(image)),
                      *data.slice(kBlockHeaderSize, count)};
  }
  // B, G, R, A pixels are already what the TGA holds.
  if (header->stride == 4) {
    return filePieces{common::SharedBytes::own(encodeTGAHeader(image)),
                      *data.slice(kBlockHeaderSize, count * 4)};
  }
  common::ByteVector file = encodeTGAHeader(image);
  appendDecodedPixels(file, pixels, count, header->stride, header->code);
  return filePieces{common::SharedBytes::own(std::move(file))};
}

common::Result<common::ByteVector> exportFSHImage(common::ByteSpan data, const section& s) {
  const auto pieces = exportFSHImagePieces(common::SharedBytes::borrow(data), s);
  if (!pieces) return std::unexpected(pieces.error());
  return common::joinBytes(*pieces);
}

common::Status appendFSHImage(common::ByteVector& out, common::ByteSpan data, const section& s) {
  const auto header = sectionHeader(s);
  if (!header) return std::unexpected(header.error());
  common::ByteVector decoded;
  const auto tga = viewTGA(data, decoded);
  if (!tga) return std::unexpected(tga.error());

  const bool resized = tga->Width != header->width || tga->Height != header->height;
  if (resized && header->footerOffset > kBlockHeaderSize + header->pixelBytes()) {
    return common::fail("resizing an image with additional mip data is not supported");
  }
  const auto count = static_cast<std::size_t>(tga->Width) * static_cast<std::size_t>(tga->Height);
  const std::size_t pixelBytes = count * header->stride;
  // An indexed TGA within the decoder's limit may still give four bytes a pixel.
  if (pixelBytes > kMaxTGAPixelBytes) {
    return common::fail("TGA pixels exceed the 512 MiB working-buffer limit");
  }

  const std::size_t start = out.size();
  const std::size_t end = start + kBlockHeaderSize + pixelBytes + s.Footer.size();
  if (end > out.capacity()) out.reserve(std::max(end, 2 * out.capacity()));
  out.insert(out.end(), s.Header.begin(), s.Header.begin() + kBlockHeaderSize);
  if (header->code == kFSHIndexed) {
    const auto palette = fshPalette(s);
    if (!palette) return std::unexpected(palette.error());
    const std::size_t entries = palette->count();
    if (tga->Palette.size() != entries * 4) {
      return common::failf("preserve indexed TGA format and its {} palette entries", entries);
    }
    out.insert(out.end(), tga->Pixels.begin(), tga->Pixels.end());
    out.insert(out.end(), s.Footer.begin(), s.Footer.end());
    // A shared palette is its own section, which takes the colours back.
    if (!palette->shared) {
      std::uint8_t* const footer = out.data() + start + kBlockHeaderSize + pixelBytes;
      encodePackedPixels(footer + palette->start, tga->Palette.data(), entries, palette->entrySize,
                         palette->kind);
    }
  } else {
    appendPixels(out, *tga, header->stride, header->code);
    out.insert(out.end(), s.Footer.begin(), s.Footer.end());
  }

  std::uint8_t* const block = out.data() + start;
  common::writeLittleEndian16(&block[4], static_cast<std::uint16_t>(tga->Width));
  common::writeLittleEndian16(&block[6], static_cast<std::uint16_t>(tga->Height));
  if (header->footerOffset != 0) {
    const std::uint64_t moved = header->footerOffset - header->pixelBytes() + pixelBytes;
    if (moved > kMaxFooterOffset) {
      return common::fail("FSH footer offset exceeds 24-bit format capacity");
    }
    block[1] = static_cast<std::uint8_t>(moved);
    block[2] = static_cast<std::uint8_t>(moved >> 8);
    block[3] = static_cast<std::uint8_t>(moved >> 16);
  }
  return {};
}

common::Result<common::ByteVector> importFSHImage(common::ByteSpan data, const section& s) {
  common::ByteVector block;
  if (auto appended = appendFSHImage(block, data, s); !appended) {
    return std::unexpected(appended.error());
  }
  return block;
}

}  // namespace resources
