// The images of an FSH container as plain pixels and back: read through the
// export path of the container's project (its TGA files), replaced through
// its pack path, so that a viewer and the extract and pack commands see the
// same images.
#include <fmt/format.h>

#include <charconv>
#include <unordered_map>

#include "common/byte_reader.hpp"
#include "common/utf8.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/formats.hpp"
#include "resources/textures/fsh.hpp"
#include "resources/textures/fsh_pixels.hpp"
#include "resources/textures/tga.hpp"

namespace resources {

namespace {

// These four bytes at the start decide whether a container counts as plain; anything else goes to
// decompress.
constexpr std::string_view kMagic = "SHPI";
constexpr std::size_t kDirectoryStart = 16;
// The first four bytes of an entry are its name, so entry 2 has its name at 16 + 8 * 2 = 32.
constexpr std::size_t kDirectoryEntrySize = 8;
// The block header stores width and height in 16 bits each.
constexpr std::uint32_t kMaxSide = 0xFFFF;

}  // namespace

// For a plain container, data borrows stored, so the caller's bytes must outlive the result. For a
// compressed one it points into decoded: moving the container keeps that buffer, but a copy's data
// would still refer to the original's.
common::Result<fshContainer> readFSHContainer(common::ByteSpan stored) {
  fshContainer container;
  container.data = stored;
  // The size test comes first because first() needs that many bytes to be there.
  if (stored.size() < kMagic.size() || common::asText(stored.first(kMagic.size())) != kMagic) {
    auto decoded = decompress(stored);
    if (!decoded) return std::unexpected(decoded.error());
    container.decoded = std::move(decoded->bytes);
    // Taken only after the move, so that the span refers to the buffer the container keeps.
    container.data = container.decoded;
  }
  project parsed;
  parsed.Format = "fsh";
  if (auto read = parsed.parse(container.data); !read) return std::unexpected(read.error());
  for (section& s : parsed.Sections) {
    // Palette sections are dropped here, so an image index counts positions in this list, not
    // directory entries or project sections.
    if (s.Encoding == "fsh-image") container.images.push_back(std::move(s));
  }
  return container;
}

namespace {

// The pointer borrows from container, which must stay alive while the section is in use.
common::Result<const section*> imageOf(const fshContainer& container, std::size_t index) {
  if (index >= container.images.size()) return common::failf("no FSH image {}", index);
  return &container.images[index];
}

std::string formatName(std::uint8_t code) {
  switch (code) {
    case kFSHIndexed:
      return "indexed 8-bit";
    case kFSH565:
      return "5-6-5 16-bit";
    case kFSH1555:
      return "1-5-5-5 16-bit";
    case kFSH4444:
      return "4-4-4-4 16-bit";
    case kFSHBGR:
      return "BGR 24-bit";
    case kFSHBGRA:
      return "BGRA 32-bit";
    default:
      return fmt::format("0x{:02x}", code);
  }
}

// The directory's name of an image: its file name begins with the index of
// the directory entry that names its block first.
std::string directoryName(common::ByteSpan data, const section& s) {
  // from_chars stops at the first character that is not a digit, and index stays 0 if the name
  // starts with none.
  std::size_t index = 0;
  std::from_chars(s.File.data(), s.File.data() + s.File.size(), index);
  const auto name = common::ByteReader(data).sub(kDirectoryStart + kDirectoryEntrySize * index, 4);
  if (!name) return {};
  const std::string_view text = common::asText(name->span());
  // A name shorter than four characters ends at its first NUL; without one, find gives npos and
  // substr keeps all four.
  return std::string(text.substr(0, text.find('\0')));
}

// The palette of an 8-bit image as B, G, R, A entries.
common::Result<common::ByteVector> paletteColours(const section& s) {
  const auto palette = fshPalette(s);
  if (!palette) return std::unexpected(palette.error());
  common::ByteVector colours(palette->count() * 4);
  decodePackedPixels(colours.data(), palette->entries.data(), palette->count(), palette->entrySize,
                     palette->kind);
  return colours;
}

// Each pixel as the index of the palette colour nearest to it.
common::ByteVector nearestIndices(const rgbaImage& image, common::ByteSpan bgraPalette) {
  // Remembers the index found for each distinct colour, so the palette is searched once per colour
  // rather than once per pixel.
  std::unordered_map<std::uint32_t, std::uint8_t> chosen;
  const std::size_t entries = bgraPalette.size() / 4;
  common::ByteVector indices(image.rgba.size() / 4);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint8_t* p = &image.rgba[4 * i];
    const std::uint32_t colour = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                 std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    const auto [known, added] = chosen.try_emplace(colour, 0);
    if (added) {
      std::uint32_t best = UINT32_MAX;
      for (std::size_t e = 0; e < entries; ++e) {
        const std::uint8_t* q = &bgraPalette[4 * e];
        // The pixel is R, G, B, A but the palette B, G, R, A, hence the crossed indices. Pixel 10,
        // 20, 30, 255 against entry bytes 28, 20, 13, 255 gives differences -3, 0, 2, 0 and a
        // distance of 13.
        const int d[4] = {p[0] - q[2], p[1] - q[1], p[2] - q[0], p[3] - q[3]};
        // Alpha weighs as much as a colour channel. The largest sum, 4 * 255 * 255 = 260100, fits
        // an int.
        const auto distance =
            static_cast<std::uint32_t>(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
        // Strictly less, so the lowest index wins when several entries are equally near,
        // duplicates included.
        if (distance < best) {
          best = distance;
          // The index fits a byte because fshPaletteBlock refuses more than 256 entries.
          known->second = static_cast<std::uint8_t>(e);
        }
      }
    }
    indices[i] = known->second;
  }
  return indices;
}

}  // namespace

common::Result<std::vector<imageListing>> listFSHImages(std::string_view, common::ByteSpan data) {
  const auto container = readFSHContainer(data);
  if (!container) return std::unexpected(container.error());
  std::vector<imageListing> images;
  for (const section& s : container->images) {
    const fshBlockHeader header = *readFSHBlockHeader(s.Header);
    // The directory is read from the container's own data, since the bytes passed in may still be
    // compressed.
    images.push_back({.name = directoryName(container->data, s),
                      .width = header.width,
                      .height = header.height,
                      .format = formatName(header.code)});
  }
  return images;
}

common::Result<rgbaImage> fshImageRGBA(common::ByteSpan data, std::size_t index) {
  const auto container = readFSHContainer(data);
  if (!container) return std::unexpected(container.error());
  const auto s = imageOf(*container, index);
  if (!s) return std::unexpected(s.error());
  // Offset and Size count within the decompressed container, so the block must be cut from
  // container->data.
  const common::ByteSpan block = container->data.subspan(static_cast<std::size_t>((*s)->Offset),
                                                         static_cast<std::size_t>((*s)->Size));
  // The image goes the way of the extract command, through its TGA file.
  const auto tga = exportFSHImage(block, **s);
  if (!tga) return std::unexpected(tga.error());
  const auto image = decodeTGA(*tga);
  if (!image) return std::unexpected(image.error());
  return tgaRGBA(*image);
}

common::Result<common::ByteVector> replaceFSHImage(common::ByteSpan data, std::size_t index,
                                                   const rgbaImage& image) {
  // Checked before the sides are narrowed to int for the TGA and later to the header's 16-bit
  // fields.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    return common::failf("an FSH image is 1 to {} pixels wide and high, not {}x{}", kMaxSide,
                         image.width, image.height);
  }
  const auto container = readFSHContainer(data);
  if (!container) return std::unexpected(container.error());
  const auto s = imageOf(*container, index);
  if (!s) return std::unexpected(s.error());
  tgaImage file{.Width = static_cast<int>(image.width), .Height = static_cast<int>(image.height)};
  if (readFSHBlockHeader((*s)->Header)->code == kFSHIndexed) {
    auto palette = paletteColours(**s);
    if (!palette) return std::unexpected(palette.error());
    // The indices are computed before the palette is moved into the file. It goes in with its
    // entry count unchanged, which appendFSHImage requires of an indexed image.
    file.Pixels = nearestIndices(image, *palette);
    file.Palette = std::move(*palette);
  } else {
    file.Pixels = bgraOf(image);
  }
  // Extraction starts from the bytes as passed in, not from container->data. The container is
  // still needed afterwards, because s points into it.
  auto extracted = extractProject("fsh", data);
  if (!extracted) return std::unexpected(extracted.error());
  // The section's file name selects which extracted file the new TGA replaces.
  auto packed = packWithFile("fsh", std::move(*extracted), (*s)->File, encodeTGA(file));
  if (!packed) return std::unexpected(packed.error());
  // The move is explicit because a member of a local result is not moved implicitly on return.
  return std::move(packed->bytes);
}

}  // namespace resources
