// "SHPI" texture containers: a 16-byte header (magic, total size, image count,
// directory identifier), a directory of four-byte names and block offsets, and
// the image blocks. Each distinct block becomes one "fsh-image" section; each
// directory entry's offset becomes a fixup, so that packing moves it with its
// block. The header and the directory stay as they are.
#include "resources/fsh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/utf8.hpp"
#include "resources/fsh_pixels.hpp"

namespace resources {

namespace {

constexpr std::size_t kContainerHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
// A footer holds at least a 16-byte header of its own.
constexpr std::size_t kMinFooterSize = 16;

struct directoryEntry {
  common::ByteSpan name;
  std::uint32_t offset = 0;
};

struct blockHeader {
  std::uint8_t code = 0;
  std::uint32_t footerOffset = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// "%03d_%s.tga": the directory index and the image's name, in which every
// character other than an ASCII letter, digit, "-" or "_" becomes one "_" (a
// byte that is not valid UTF-8 counts as one character).
std::string imageFileName(std::size_t index, common::ByteSpan name) {
  const std::string_view text = common::asText(name);
  std::string safe;
  for (std::size_t at = 0; at < text.size();) {
    const common::Rune rune = common::decodeRune(text, at);
    const char32_t c = rune.value;
    const bool kept = rune.valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                     (c >= '0' && c <= '9') || c == '-' || c == '_');
    safe += kept ? static_cast<char>(c) : '_';
    at += rune.size;
  }
  return fmt::format("{:03d}_{}.tga", index, safe);
}

// The directory, with every offset inside the data pool: behind the directory
// and room for a block header before the total size.
common::Result<std::vector<directoryEntry>> readDirectory(common::ByteSpan data) {
  common::ByteReader reader(data);
  if (data.size() < kContainerHeaderSize || common::asText(data.first(4)) != "SHPI") {
    return common::fail("expected SHPI texture container");
  }
  (void)reader.skip(4);
  const std::uint64_t total = *reader.u32le();
  const std::uint64_t count = *reader.u32le();
  if (total < kContainerHeaderSize || total > data.size() ||
      count > (total - kContainerHeaderSize) / kDirectoryEntrySize) {
    return common::fail("invalid SHPI size/directory");
  }
  (void)reader.skip(4);
  const std::uint64_t pool = kContainerHeaderSize + kDirectoryEntrySize * count;
  std::vector<directoryEntry> entries(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = *reader.bytes(4);
    entries[i].offset = *reader.u32le();
    if (entries[i].offset < pool || entries[i].offset > total - kBlockHeaderSize) {
      return common::failf("SHPI image {} points outside data pool", i);
    }
  }
  return entries;
}

blockHeader readBlockHeader(common::ByteSpan block) {
  common::ByteReader reader(block);
  return {.code = *reader.u8(),
          .footerOffset = *reader.u24le(),
          .width = *reader.u16le(),
          .height = *reader.u16le()};
}

// The section of the block that the directory's entry index names first.
common::Result<section> imageSection(common::ByteSpan data, std::size_t index,
                                     const directoryEntry& entry, std::size_t blockEnd) {
  const common::ByteSpan block = data.subspan(entry.offset, blockEnd - entry.offset);
  if (block.size() < kBlockHeaderSize) {
    return common::failf("SHPI image {} overlaps the next image header", index);
  }
  const blockHeader header = readBlockHeader(block);
  const std::uint64_t pixelBytes =
      std::uint64_t{header.width} * header.height * fshStride(header.code);
  if (pixelBytes == 0 || pixelBytes > block.size() - kBlockHeaderSize) {
    return common::failf(
        "SHPI image {}: unsupported format 0x{:02x}, invalid dimensions or truncated pixels", index,
        header.code);
  }
  const std::size_t pixelsEnd = kBlockHeaderSize + static_cast<std::size_t>(pixelBytes);
  if (header.footerOffset != 0 &&
      (header.footerOffset < pixelsEnd || header.footerOffset > block.size() - kMinFooterSize)) {
    return common::failf("SHPI image {}: footer outside image", index);
  }
  section s;
  s.File = imageFileName(index, entry.name);
  s.Offset = entry.offset;
  s.Size = static_cast<std::int64_t>(block.size());
  s.Encoding = "fsh-image";
  s.Header.assign(block.begin(), block.begin() + kBlockHeaderSize);
  s.Footer.assign(block.begin() + static_cast<std::ptrdiff_t>(pixelsEnd), block.end());
  return s;
}

// Every pixel of an 8-bit image names an entry of its local palette.
common::Status checkIndices(common::ByteSpan data, const section& s, std::size_t index) {
  const auto palette = fshPalette(s);
  if (!palette)
    return std::unexpected(common::wrap(fmt::format("SHPI image {}", index), palette.error()));
  const std::size_t count = palette->entries.size() / palette->entrySize;
  const std::size_t pixelBytes =
      static_cast<std::size_t>(s.Size) - kBlockHeaderSize - s.Footer.size();
  const common::ByteSpan pixels =
      data.subspan(static_cast<std::size_t>(s.Offset) + kBlockHeaderSize, pixelBytes);
  if (std::ranges::any_of(pixels, [count](std::uint8_t i) { return i >= count; })) {
    return common::failf("SHPI image {}: pixel index outside palette", index);
  }
  return {};
}

}  // namespace

common::Status project::parseFSH(common::ByteSpan data) {
  const auto directory = readDirectory(data);
  if (!directory) return std::unexpected(directory.error());

  // A block runs to the next greater offset that the directory names, the last
  // one to the end of the data.
  std::vector<std::size_t> ends;
  for (const directoryEntry& entry : *directory) ends.push_back(entry.offset);
  ends.push_back(data.size());
  std::ranges::sort(ends);

  std::vector<section> images;
  std::vector<fixup> offsets;
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < directory->size(); ++i) {
    const directoryEntry& entry = (*directory)[i];
    offsets.push_back(
        {.Position = static_cast<std::int64_t>(kContainerHeaderSize + kDirectoryEntrySize * i + 4),
         .Width = 4,
         .Endian = "little",
         .Target = entry.offset});
    if (!seen.insert(entry.offset).second) continue;
    const std::size_t end = *std::ranges::upper_bound(ends, std::size_t{entry.offset});
    auto image = imageSection(data, i, entry, end);
    if (!image) return std::unexpected(image.error());
    if (image->Header[0] == kFSHIndexed) {
      if (auto indices = checkIndices(data, *image, i); !indices) return indices;
    }
    images.push_back(std::move(*image));
  }
  std::ranges::move(images, std::back_inserter(Sections));
  std::ranges::move(offsets, std::back_inserter(Fixups));
  return {};
}

}  // namespace resources
