// "SHPI" texture containers: a 16-byte header (magic, total size, image count,
// directory identifier), a directory of four-byte names and block offsets, and
// the image blocks. Each distinct block becomes one "fsh-image" section, and a
// stand-alone palette (a block whose code is a palette's, named "!pal" or
// otherwise) one "fsh-palette" section; each directory entry's offset becomes
// a fixup, so that packing moves it with its block. The header and the
// directory stay as they are.
#include "resources/textures/fsh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/textures/fsh_pixels.hpp"

namespace resources {

namespace {

constexpr std::size_t kContainerHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
// A footer holds at least a 16-byte header of its own, except a short
// attachment, which holds at least its 4-byte header.
constexpr std::size_t kMinFooterSize = 16;
constexpr std::uint8_t kShortAttachmentCode = 0x7C;
constexpr std::size_t kAttachmentHeaderSize = 4;

struct directoryEntry {
  common::ByteSpan name;
  std::uint32_t offset = 0;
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

// A block runs to the next greater offset that the directory names, the last
// one to the end of the data: ends holds those offsets and the data's length,
// sorted.
std::size_t blockEnd(const std::vector<std::size_t>& ends, std::uint32_t offset) {
  return *std::ranges::upper_bound(ends, std::size_t{offset});
}

// Whether a footer at footerOffset lies behind the pixels and inside the block,
// with room for its header.
bool footerFits(common::ByteSpan block, std::uint32_t footerOffset, std::size_t pixelsEnd) {
  if (footerOffset < pixelsEnd || footerOffset > block.size()) return false;
  const std::size_t length = block.size() - footerOffset;
  if (length >= kMinFooterSize) return true;
  return length >= kAttachmentHeaderSize && block[footerOffset] == kShortAttachmentCode;
}

// The section of the block that the directory's entry index names first.
common::Result<section> imageSection(common::ByteSpan data, std::size_t index,
                                     const directoryEntry& entry, std::size_t blockEnd) {
  const common::ByteSpan block = data.subspan(entry.offset, blockEnd - entry.offset);
  if (block.size() < kBlockHeaderSize) {
    return common::failf("SHPI image {} overlaps the next image header", index);
  }
  const fshBlockHeader header = *readFSHBlockHeader(block);
  const std::uint64_t pixelBytes =
      std::uint64_t{header.width} * header.height * fshStride(header.code);
  if (pixelBytes == 0 || pixelBytes > block.size() - kBlockHeaderSize) {
    return common::failf(
        "SHPI image {}: unsupported format 0x{:02x}, invalid dimensions or truncated pixels", index,
        header.code);
  }
  const std::size_t pixelsEnd = kBlockHeaderSize + static_cast<std::size_t>(pixelBytes);
  if (header.footerOffset != 0 && !footerFits(block, header.footerOffset, pixelsEnd)) {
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

// A block whose code is a palette's: a section of its own, with the palette's
// header and entries as extracted in Header.
common::Result<section> paletteSection(common::ByteSpan data, std::size_t index,
                                       const directoryEntry& entry, std::size_t blockEnd) {
  const common::ByteSpan block = data.subspan(entry.offset, blockEnd - entry.offset);
  if (block.size() < kBlockHeaderSize) {
    return common::failf("SHPI image {} overlaps the next image header", index);
  }
  const auto palette = fshPaletteBlock(block);
  if (!palette)
    return std::unexpected(common::wrap(fmt::format("SHPI image {}", index), palette.error()));
  const std::size_t kept = kBlockHeaderSize + palette->entries.size();
  section s;
  s.File = imageFileName(index, entry.name);
  s.Offset = entry.offset;
  s.Size = static_cast<std::int64_t>(block.size());
  s.Encoding = "fsh-palette";
  s.Header.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(kept));
  s.Footer.assign(block.begin() + static_cast<std::ptrdiff_t>(kept), block.end());
  return s;
}

// A stand-alone palette: the section of its block and the directory entry
// that names it first.
struct standAlonePalette {
  section block;
  std::size_t index = 0;
  common::ByteSpan name;
};

// The container's stand-alone palettes, each block once, in directory order:
// every block whose code is a palette's, whatever its name.
common::Result<std::vector<standAlonePalette>> standAlonePalettes(
    common::ByteSpan data, const std::vector<directoryEntry>& directory,
    const std::vector<std::size_t>& ends) {
  std::vector<standAlonePalette> palettes;
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < directory.size(); ++i) {
    const directoryEntry& entry = directory[i];
    if (fshPaletteEntrySize(data[entry.offset]) == 0 || !seen.insert(entry.offset).second) {
      continue;
    }
    auto found = paletteSection(data, i, entry, blockEnd(ends, entry.offset));
    if (!found) return std::unexpected(found.error());
    palettes.push_back({.block = std::move(*found), .index = i, .name = entry.name});
  }
  return palettes;
}

// The palette of the 8-bit images that have none of their own: the one
// stand-alone palette; none when there is none, and a refusal naming them all
// when there are more, as nothing says which one such an image takes.
common::Result<const section*> sharedPalette(const std::vector<standAlonePalette>& palettes,
                                             std::size_t index) {
  if (palettes.empty()) return nullptr;
  if (palettes.size() == 1) return &palettes.front().block;
  std::string names;
  for (const standAlonePalette& palette : palettes) {
    if (!names.empty()) names += ", ";
    names +=
        fmt::format("{} (image {})", common::quote(common::asText(palette.name)), palette.index);
  }
  return common::failf(
      "SHPI image {}: indexed image without its own palette, and more than one stand-alone "
      "palette: {}",
      index, names);
}

// An 8-bit image without a palette block at its footer offset (none, or an
// attachment there) takes the container's shared palette.
bool wantsSharedPalette(const section& s) {
  const fshBlockHeader header = *readFSHBlockHeader(s.Header);
  if (header.code != kFSHIndexed) return false;
  if (header.footerOffset == 0) return true;
  // The footer begins right behind the pixels.
  const std::size_t pixelsEnd = static_cast<std::size_t>(s.Size) - s.Footer.size();
  const std::size_t at = header.footerOffset - pixelsEnd;
  return at >= s.Footer.size() || fshPaletteEntrySize(s.Footer[at]) == 0;
}

// Every pixel of an 8-bit image names an entry of its palette.
common::Status checkIndices(common::ByteSpan data, const section& s, std::size_t index) {
  const auto palette = fshPalette(s);
  if (!palette)
    return std::unexpected(common::wrap(fmt::format("SHPI image {}", index), palette.error()));
  const std::size_t count = palette->count();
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

std::optional<fshBlockHeader> readFSHBlockHeader(common::ByteSpan header) {
  if (header.size() < kBlockHeaderSize) return std::nullopt;
  common::ByteReader reader(header);
  return fshBlockHeader{.code = *reader.u8(),
                        .footerOffset = *reader.u24le(),
                        .width = *reader.u16le(),
                        .height = *reader.u16le()};
}

common::Status project::parseFSH(common::ByteSpan data) {
  const auto directory = readDirectory(data);
  if (!directory) return std::unexpected(directory.error());

  std::vector<std::size_t> ends;
  for (const directoryEntry& entry : *directory) ends.push_back(entry.offset);
  ends.push_back(data.size());
  std::ranges::sort(ends);

  // The palettes come first, wherever the directory names them: the images
  // before them may need them too.
  const auto palettes = standAlonePalettes(data, *directory, ends);
  if (!palettes) return std::unexpected(palettes.error());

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
    const auto palette = std::ranges::find(*palettes, std::int64_t{entry.offset},
                                           [](const auto& p) { return p.block.Offset; });
    if (palette != palettes->end()) {
      images.push_back(palette->block);
      continue;
    }
    auto image = imageSection(data, i, entry, blockEnd(ends, entry.offset));
    if (!image) return std::unexpected(image.error());
    if (image->Header[0] == kFSHIndexed) {
      if (wantsSharedPalette(*image)) {
        const auto shared = sharedPalette(*palettes, i);
        if (!shared) return std::unexpected(shared.error());
        // The image's export needs the shared palette, which its header carries.
        if (*shared != nullptr) {
          image->Header.insert(image->Header.end(), (*shared)->Header.begin(),
                               (*shared)->Header.end());
        }
      }
      if (auto indices = checkIndices(data, *image, i); !indices) return indices;
    }
    images.push_back(std::move(*image));
  }
  std::ranges::move(images, std::back_inserter(Sections));
  std::ranges::move(offsets, std::back_inserter(Fixups));
  return {};
}

}  // namespace resources
