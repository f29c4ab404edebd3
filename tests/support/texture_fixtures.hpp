#pragma once

// Texture files laid out by hand for the tests, without the code under test:
// FSH containers and their image blocks, TGA images, PNG files (stored
// deflate blocks, so that no compressor is needed) and ART textures.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tests/support/test_support.hpp"

namespace testing_support {

inline std::string le16s(std::uint32_t value) {
  return le16(static_cast<std::uint16_t>(value));
}

inline std::string le24(std::uint32_t value) {
  return le32(value).substr(0, 3);
}

// Bytes that no field names: a pattern that differs from byte to byte.
inline std::string filler(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 37 + seed * 101 + 11);
  return bytes;
}

// An FSH image block: format code, footer offset, width, height, eight header
// bytes that no field names, then the pixels and whatever follows them.
inline std::string fshBlock(std::uint8_t code, std::uint32_t footerOffset, std::uint32_t width,
                            std::uint32_t height, std::string_view pixels,
                            std::string_view rest = {}) {
  std::string block(1, static_cast<char>(code));
  block += le24(footerOffset) + le16s(width) + le16s(height) + "\x01\x02\x03\x04\x05\x06\x07\x08";
  block += pixels;
  block += rest;
  return block;
}

// A local palette: its code, three bytes, the entry count, ten bytes, entries.
inline std::string fshPaletteBlock(std::uint8_t code, std::uint32_t count,
                                   std::string_view entries) {
  std::string palette(1, static_cast<char>(code));
  palette +=
      "\x11\x12\x13" + le16s(count) + std::string("\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2a");
  palette += entries;
  return palette;
}

// The short attachment that follows the pixels of many indexed images: code
// 0x7C, a three-byte offset of 0, and four bytes.
inline std::string fshAttachment() {
  return std::string("\x7C\0\0\0\x20\0\x40\0", 8);
}

// A shared palette ("!pal"): a palette block of its own whose width is its
// entry count, 256, and whose height is 3 (code 0x22) or 1 (code 0x24), then
// 256 entries of B, G, R.
inline std::string fshSharedPalette(std::uint8_t code, std::string_view entries) {
  return fshBlock(code, 0, 256, code == 0x22 ? 3 : 1, entries);
}

struct FshEntry {
  std::string name;   // four bytes
  std::size_t block;  // index into the blocks
};

// An "SHPI" container: the directory names the blocks, which follow the
// directory (after gap bytes) in the order given. totalSize 0 means the length.
inline std::string shpi(const std::vector<FshEntry>& entries,
                        const std::vector<std::string>& blocks, std::string_view gap = {},
                        std::uint32_t totalSize = 0) {
  std::vector<std::size_t> offsets;
  std::size_t at = 16 + 8 * entries.size() + gap.size();
  for (const std::string& block : blocks) {
    offsets.push_back(at);
    at += block.size();
  }
  std::string file = "SHPI" + le32(totalSize == 0 ? static_cast<std::uint32_t>(at) : totalSize) +
                     le32(static_cast<std::uint32_t>(entries.size())) + "GIMX";
  for (const FshEntry& entry : entries) {
    file += entry.name + le32(static_cast<std::uint32_t>(offsets[entry.block]));
  }
  file += gap;
  for (const std::string& block : blocks) file += block;
  return file;
}

// An uncompressed top-to-bottom TGA: 32-bit true colour when palette is empty,
// else 8-bit colour-mapped with a 32-bit colour map.
inline std::string tgaFile(std::uint32_t width, std::uint32_t height, std::string_view pixels,
                           std::string_view palette = {}) {
  std::string file;
  if (palette.empty()) {
    file = std::string("\0\0\2", 3) + std::string(9, '\0');
  } else {
    file = std::string("\0\1\1\0\0", 5) + le16s(static_cast<std::uint32_t>(palette.size() / 4)) +
           std::string("\x20\0\0\0\0", 5);
  }
  file += le16s(width) + le16s(height);
  file += palette.empty() ? std::string("\x20\x28") : std::string("\x08\x20");
  file += palette;
  file += pixels;
  return file;
}

// An ART image: width and height, then the pixels as stored.
inline std::string artImage(std::uint32_t width, std::uint32_t height, std::string_view pixels) {
  return le32(width) + le32(height) + std::string(pixels);
}

inline std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// A zlib stream of stored blocks.
inline std::string storedZlib(std::string_view data) {
  std::string out("\x78\x01");
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : data) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
    const bool last = at + length == data.size();
    out += static_cast<char>(last ? 1 : 0);
    out += le16s(static_cast<std::uint32_t>(length)) +
           le16s(static_cast<std::uint32_t>(~length & 0xFFFF));
    out += data.substr(at, length);
    at += length;
  } while (at < data.size());
  return out + be32((b << 16) | a);
}

// A zlib stream that inflates to 1 + 258 × runs copies of byte: one fixed
// Huffman block of a literal and then back-references of length 258 at
// distance 1, about 13 bits each.
inline std::string repeatedByteZlib(std::uint8_t byte, std::size_t runs) {
  std::string out("\x78\x01");
  std::uint32_t bits = 0;
  int count = 0;
  const auto put = [&](std::uint32_t value, int width) {
    bits |= value << count;
    for (count += width; count >= 8; count -= 8, bits >>= 8) out += static_cast<char>(bits);
  };
  // Huffman codes go most significant bit first.
  const auto code = [&](std::uint32_t value, int width) {
    for (int bit = width - 1; bit >= 0; --bit) put((value >> bit) & 1, 1);
  };
  put(1, 1);             // last block
  put(1, 2);             // fixed Huffman codes
  code(0x30 + byte, 8);  // literal 0 to 143
  for (std::size_t i = 0; i < runs; ++i) {
    code(0xC5, 8);  // length code 285: 258
    code(0, 5);     // distance code 0: 1
  }
  code(0, 7);  // end of block
  if (count > 0) out += static_cast<char>(bits);
  const std::uint64_t n = 1 + 258 * std::uint64_t{runs};
  const std::uint64_t a = (1 + n * byte) % 65521;
  const std::uint64_t b = (n + byte * (n * (n + 1) / 2 % 65521)) % 65521;
  return out + be32(static_cast<std::uint32_t>(b << 16 | a));
}

inline std::string pngChunk(std::string_view type, std::string_view data) {
  const std::string typed = std::string(type) + std::string(data);
  return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc32(typed));
}

// A PNG of the given colour type and bit depth whose rows (each without its
// filter byte) are given; chunks go between the header and the image data.
inline std::string pngFile(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                           std::uint8_t colourType, const std::vector<std::string>& rows,
                           std::string_view chunks = {}) {
  std::string raw;
  for (const std::string& row : rows) raw += '\0' + row;
  std::string header = be32(width) + be32(height);
  header += static_cast<char>(bitDepth);
  header += static_cast<char>(colourType);
  header += std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1a\n") + pngChunk("IHDR", header) + std::string(chunks) +
         pngChunk("IDAT", storedZlib(raw)) + pngChunk("IEND", "");
}

// The 256 B, G, R entries of a shared palette.
inline std::string sharedEntries(unsigned seed = 9) {
  return filler(256 * 3, seed);
}

// The same entries as a TGA colour map: B, G, R, A = 255.
inline std::string tgaColours(const std::string& entries) {
  std::string colours;
  for (std::size_t i = 0; i < entries.size(); i += 3) colours += entries.substr(i, 3) + "\xff";
  return colours;
}

// A container of indexed images without palettes of their own, which share the
// stand-alone palette of the entry paletteName ("!pal" mostly): images named
// "i000", "i001", ... of width × height, with the short attachment behind the
// pixels when attached, and the palette first or last in the directory and the
// data.
struct SharedShape {
  std::string name;
  std::size_t images;
  std::uint32_t width;
  std::uint32_t height;
  bool attached;
  bool paletteFirst;
  std::uint8_t paletteCode;
  std::string paletteName = "!pal";
};

inline std::string imageIndices(const SharedShape& shape, std::size_t image) {
  return filler(std::size_t{shape.width} * shape.height, static_cast<unsigned>(image + 2));
}

inline std::string sharedPaletteContainer(const SharedShape& shape,
                                          const std::string& entries = sharedEntries()) {
  std::vector<FshEntry> directory;
  std::vector<std::string> blocks;
  const auto addPalette = [&] {
    directory.push_back({shape.paletteName, blocks.size()});
    blocks.push_back(fshSharedPalette(shape.paletteCode, entries));
  };
  if (shape.paletteFirst) addPalette();
  for (std::size_t i = 0; i < shape.images; ++i) {
    const std::uint32_t pixels = shape.width * shape.height;
    directory.push_back({fmt::format("i{:03d}", i), blocks.size()});
    blocks.push_back(shape.attached
                         ? fshBlock(0x7B, 16 + pixels, shape.width, shape.height,
                                    imageIndices(shape, i), fshAttachment())
                         : fshBlock(0x7B, 0, shape.width, shape.height, imageIndices(shape, i)));
  }
  if (!shape.paletteFirst) addPalette();
  return shpi(directory, blocks);
}

// Bytes per entry of a palette code.
inline std::size_t paletteEntrySize(std::uint8_t code) {
  return code == 0x2A ? 4 : code == 0x29 || code == 0x2D ? 2 : 3;
}

// 256 entries of a palette of that code: B, G, R (0x22, 0x24), B, G, R, A
// (0x2A), 5-6-5 (0x29) or 1-5-5-5 (0x2D).
inline std::string paletteEntries(std::uint8_t code, unsigned seed = 9) {
  return filler(256 * paletteEntrySize(code), seed);
}

// The same entries as a TGA colour map of B, G, R, A: three bytes gain
// A = 255, 16-bit entries are widened channel by channel.
inline std::string paletteColours(std::uint8_t code, const std::string& entries) {
  if (code == 0x2A) return entries;
  if (code == 0x22 || code == 0x24) return tgaColours(entries);
  const auto wide = [](std::uint32_t v, int bits) {
    return static_cast<char>(bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4));
  };
  std::string colours;
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
    const std::uint32_t v = static_cast<std::uint8_t>(entries[i]) |
                            static_cast<std::uint32_t>(static_cast<std::uint8_t>(entries[i + 1]))
                                << 8;
    if (code == 0x29) {
      colours += {wide(v & 0x1F, 5), wide(v >> 5 & 0x3F, 6), wide(v >> 11 & 0x1F, 5), '\xff'};
    } else {
      colours += {wide(v & 0x1F, 5), wide(v >> 5 & 0x1F, 5), wide(v >> 10 & 0x1F, 5),
                  static_cast<char>(v >> 15 ? 0xFF : 0)};
    }
  }
  return colours;
}

// A container like the cars' 24,280-byte "0x32FB" one, unpacked: ten entries,
// the stand-alone palette "0000" first (code 0x2A, 256 x 1, 32 bits an entry)
// and nine 64 x 64 indexed images without palettes of their own.
inline SharedShape zeroPaletteShape() {
  return {.name = "palette 0000 of 10",
          .images = 9,
          .width = 64,
          .height = 64,
          .attached = false,
          .paletteFirst = true,
          .paletteCode = 0x2A,
          .paletteName = "0000"};
}

// A RefPack stream of literal runs only, laid out by hand.
inline std::string refPackLiterals(const std::string& data) {
  std::string stream = "\x10\xFB" + be32(static_cast<std::uint32_t>(data.size())).substr(1);
  std::size_t at = 0;
  while (data.size() - at >= 4) {
    const std::size_t run = std::min<std::size_t>((data.size() - at) / 4 * 4, 112);
    stream += static_cast<char>(0xE0 + run / 4 - 1);
    stream += data.substr(at, run);
    at += run;
  }
  stream += static_cast<char>(0xFC + data.size() - at);
  return stream + data.substr(at);
}

// The length of refPackLiterals of size bytes: the header, the bytes, a
// command for every run of up to 112 and the closing one.
inline std::size_t refPackLiteralsSize(std::size_t size) {
  return 5 + size + (size / 4 * 4 + 111) / 112 + 1;
}

// A dashboard container like the older cars' "dash.qfs": two images, "dash",
// 32-bit 512 x 256, and "need", 5-6-5 128 x 128, whose block holds mip data
// behind its pixels, as many bytes as make the container size bytes long.
inline std::string dashContainer(std::size_t size) {
  const std::string dash = fshBlock(0x7D, 0, 512, 256, filler(512 * 256 * 4, 3));
  const std::size_t mips = size - 16 - 2 * 8 - dash.size() - 16 - 128 * 128 * 2;
  const std::string need = fshBlock(0x78, 0, 128, 128, filler(128 * 128 * 2, 4), filler(mips, 5));
  return shpi({{"dash", 0}, {"need", 1}}, {dash, need});
}

// That container stored as "dash.qfs" is: a RefPack stream (0x10 0xFB) of
// 575,300 bytes, here one of literal runs.
inline constexpr std::size_t kDashQfsSize = 575300;

inline std::size_t dashContainerSize() {
  std::size_t size = kDashQfsSize;
  while (refPackLiteralsSize(size) > kDashQfsSize) --size;
  return size;
}

inline std::string dashQfs() {
  return refPackLiterals(dashContainer(dashContainerSize()));
}

}  // namespace testing_support
