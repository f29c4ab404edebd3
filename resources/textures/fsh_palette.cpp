// FSH palette blocks, and each stand-alone palette as a project section of its
// own.
// The 8-bit images that share a palette are exported with its colours, so a
// user may change them in any of those images or in the palette's own file;
// packing writes the changed palette once, into its own block, and refuses
// files that change it in two different ways.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "resources/textures/fsh.hpp"
#include "resources/textures/fsh_pixels.hpp"
#include "resources/textures/tga.hpp"

namespace resources {

namespace {

constexpr std::size_t kPaletteHeaderSize = 16;
constexpr std::size_t kMaxPaletteEntries = 256;

// The palette codes, the bytes of one entry and its pixel format.
struct paletteCode {
  std::uint8_t code;
  std::size_t entrySize;
  std::uint8_t kind;
};
constexpr std::array<paletteCode, 5> kPaletteCodes = {{
    {.code = 0x22, .entrySize = 3, .kind = kFSHBGR},
    {.code = 0x24, .entrySize = 3, .kind = kFSHBGR},
    {.code = 0x29, .entrySize = 2, .kind = kFSH565},
    {.code = 0x2A, .entrySize = 4, .kind = kFSHBGRA},
    {.code = 0x2D, .entrySize = 2, .kind = kFSH1555},
}};

const paletteCode* findPaletteCode(std::uint8_t code) {
  const auto found = std::ranges::find(kPaletteCodes, code, &paletteCode::code);
  return found == kPaletteCodes.end() ? nullptr : &*found;
}

// The palette's colours as four bytes B, G, R, A each.
common::ByteVector coloursOf(const fshPaletteEntries& palette) {
  common::ByteVector colours(palette.count() * 4);
  decodePackedPixels(colours.data(), palette.entries.data(), palette.count(), palette.entrySize,
                     palette.kind);
  return colours;
}

// The one-row TGA of a palette: pixel i shows entry i.
common::ByteVector paletteTGA(common::ByteVector colours) {
  const std::size_t count = colours.size() / 4;
  tgaImage image{.Width = static_cast<int>(count), .Height = 1, .Palette = std::move(colours)};
  image.Pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) image.Pixels[i] = static_cast<std::uint8_t>(i);
  return encodeTGA(image);
}

// The entries, as the palette block stores them, of a TGA file's colour map;
// nothing when the file does not decode or holds another number of colours.
std::optional<common::ByteVector> storedEntriesOf(common::ByteSpan file,
                                                  const fshPaletteEntries& palette) {
  common::ByteVector decoded;
  const auto tga = viewTGA(file, decoded);
  if (!tga || tga->Palette.size() != palette.count() * 4) return std::nullopt;
  common::ByteVector entries(palette.entries.size());
  encodePackedPixels(entries.data(), tga->Palette.data(), palette.count(), palette.entrySize,
                     palette.kind);
  return entries;
}

// The metadata of a palette section: its block's header and its entries as
// extracted.
common::Result<fshPaletteEntries> extractedPalette(const section& s) {
  const auto palette = fshPaletteBlock(s.Header);
  if (!palette || s.Header.size() != kPaletteHeaderSize + palette->entries.size()) {
    return common::fail("invalid FSH palette metadata");
  }
  return palette;
}

}  // namespace

std::size_t fshPaletteEntrySize(std::uint8_t code) {
  const paletteCode* found = findPaletteCode(code);
  return found == nullptr ? 0 : found->entrySize;
}

common::Result<fshPaletteEntries> fshPaletteBlock(common::ByteSpan block) {
  common::ByteReader reader(block);
  const auto code = reader.u8();
  const auto skipped = reader.skip(3);
  const auto count = reader.u16le();
  const auto rest = reader.skip(10);
  if (!code || !skipped || !count || !rest)
    return common::fail("invalid or unsupported FSH palette");
  const paletteCode* format = findPaletteCode(*code);
  if (format == nullptr || *count == 0 || *count > kMaxPaletteEntries) {
    return common::fail("invalid or unsupported FSH palette");
  }
  const auto entries = reader.bytes(*count * format->entrySize);
  if (!entries) return common::fail("invalid or unsupported FSH palette");
  return fshPaletteEntries{.entries = *entries,
                           .start = kPaletteHeaderSize,
                           .entrySize = format->entrySize,
                           .kind = format->kind};
}

common::Result<common::ByteVector> exportFSHPalette(common::ByteSpan data) {
  const auto palette = fshPaletteBlock(data);
  if (!palette) return std::unexpected(palette.error());
  return paletteTGA(coloursOf(*palette));
}

common::Status appendFSHPalette(common::ByteVector& out, common::ByteSpan data, const section& s) {
  const auto palette = extractedPalette(s);
  if (!palette) return std::unexpected(palette.error());
  const auto entries = storedEntriesOf(data, *palette);
  if (!entries) {
    // Say what is wrong with a file that does not decode.
    if (const auto tga = decodeTGA(data); !tga) return std::unexpected(tga.error());
    return common::failf("preserve indexed TGA format and its {} palette entries",
                         palette->count());
  }
  out.insert(out.end(), s.Header.begin(), s.Header.begin() + kPaletteHeaderSize);
  out.insert(out.end(), entries->begin(), entries->end());
  out.insert(out.end(), s.Footer.begin(), s.Footer.end());
  return {};
}

common::Result<files> sharedFSHPaletteFiles(const project& manifest,
                                            const fileViews& projectFiles) {
  files replaced;
  if (manifest.Format != "fsh") return replaced;
  std::vector<const section*> palettes;
  std::vector<const section*> users;
  for (const section& s : manifest.Sections) {
    if (s.Encoding == "fsh-palette") palettes.push_back(&s);
    if (s.Encoding == "fsh-image" && s.Header.size() > kBlockHeaderSize) users.push_back(&s);
  }
  if (users.empty()) return replaced;
  if (palettes.size() != 1) {
    return common::failf("{}: the project holds no single shared palette", users.front()->File);
  }
  const section& owner = *palettes.front();
  const auto palette = extractedPalette(owner);
  if (!palette) return std::unexpected(common::wrap(owner.File, palette.error()));

  // The files whose colours differ from the palette as extracted.
  struct change {
    const std::string* file;
    common::ByteVector entries;
  };
  std::vector<change> changes;
  const auto look = [&](const section& s) {
    const auto file = projectFiles.find(s.File);
    if (file == projectFiles.end()) return;
    auto entries = storedEntriesOf(file->second, *palette);
    if (!entries || std::ranges::equal(*entries, palette->entries)) return;
    changes.push_back({&s.File, std::move(*entries)});
  };
  look(owner);
  for (const section* user : users) look(*user);

  for (const change& other : changes) {
    if (other.entries != changes.front().entries) {
      return common::failf("{} and {} share one palette but come back with different palettes",
                           *changes.front().file, *other.file);
    }
  }
  if (changes.empty() || *changes.front().file == owner.File) return replaced;
  const fshPaletteEntries changed{.entries = changes.front().entries,
                                  .start = kPaletteHeaderSize,
                                  .entrySize = palette->entrySize,
                                  .kind = palette->kind};
  replaced.emplace(owner.File, paletteTGA(coloursOf(changed)));
  return replaced;
}

}  // namespace resources
