#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/media.hpp"
#include "resources/project/project.hpp"

// The images of an "SHPI" texture container as TGA files. A section of
// encoding "fsh-image" holds one image block: its 16-byte header (format code,
// footer offset, width, height) in Header, the pixels, and whatever follows
// them in the block (mip data, a footer such as a local palette) in Footer.
namespace resources {

// The header of every image block: format code, footer offset, width, height.
inline constexpr std::size_t kBlockHeaderSize = 16;

// What the 16-byte header of an image block states.
struct fshBlockHeader {
  std::uint8_t code = 0;
  // From the start of the block; 0 for none.
  std::uint32_t footerOffset = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};
// The header at the start of header, which must hold kBlockHeaderSize bytes;
// none when it is shorter.
std::optional<fshBlockHeader> readFSHBlockHeader(common::ByteSpan header);

// The palette of an 8-bit image: a local one in its section's Footer, or the
// container's shared palette, whose block the section's Header carries behind
// the 16-byte image header. The shared palette is the container's one
// stand-alone palette: a block of its own whose code is a palette's, whatever
// the directory names it ("!pal" mostly, "0000" in some containers).
struct fshPaletteEntries {
  // count × entrySize bytes.
  common::ByteSpan entries;
  // Where the first entry lies within the section's Footer (local palettes).
  std::size_t start = 0;
  // 3 (B, G, R), 4 (B, G, R, A) or 2 (5-6-5 or 1-5-5-5).
  std::size_t entrySize = 0;
  // The pixel format of an entry, as the pixel converters take it.
  std::uint8_t kind = 0;
  // The shared palette, which the image's block does not hold.
  bool shared = false;

  std::size_t count() const { return entries.size() / entrySize; }
};

// The palette of an 8-bit image section; the entries borrow s.Header or s.Footer.
common::Result<fshPaletteEntries> fshPalette(const section& s);
// A palette block: its 16-byte header (code, three bytes, entry count, ten
// bytes) and the entries; the entries borrow block.
common::Result<fshPaletteEntries> fshPaletteBlock(common::ByteSpan block);
// Bytes per entry of a palette code (0x22, 0x24: 3; 0x29: 2, 5-6-5; 0x2A: 4;
// 0x2D: 2, 1-5-5-5); 0 for a code that is not a palette.
std::size_t fshPaletteEntrySize(std::uint8_t code);

// A stand-alone palette block as a section of encoding "fsh-palette": Header holds
// the block's header and its entries as extracted, Footer the bytes behind
// them. Its file is a one-row colour-mapped TGA whose pixels are the entries
// in order and whose colour map is the palette.
common::Result<common::ByteVector> exportFSHPalette(common::ByteSpan data);
common::Status appendFSHPalette(common::ByteVector& out, common::ByteSpan data, const section& s);

// The palette files that a project's shared-palette images ask for: when
// images or the palette file come back with a palette other than the one
// extracted, and all of them with the same one, the palette file that holds
// it, by file name; two that differ are refused. Files that are missing or
// do not decode are left to the section imports to report.
common::Result<files> sharedFSHPaletteFiles(const project& manifest, const fileViews& projectFiles);

// The TGA file for one image block (data is the whole block): 8-bit
// colour-mapped for an indexed image, 32-bit true colour for every other format.
common::Result<common::ByteVector> exportFSHImage(common::ByteSpan data, const section& s);
// The same file as pieces, the pixels of an indexed or 32-bit image a part of
// data itself.
common::Result<filePieces> exportFSHImagePieces(const common::SharedBytes& data, const section& s);
// The block bytes for a TGA file, in the format of the section's header.
common::Result<common::ByteVector> importFSHImage(common::ByteSpan data, const section& s);
// The same appended to out; on failure out may hold part of the block.
common::Status appendFSHImage(common::ByteVector& out, common::ByteSpan data, const section& s);

// A container as the extract command reads it: decompressed when stored
// compressed (data then points into decoded), its image sections in directory
// order.
struct fshContainer {
  common::ByteVector decoded;
  common::ByteSpan data;
  std::vector<section> images;
};
common::Result<fshContainer> readFSHContainer(common::ByteSpan stored);

// The media face of a container, stored plain or RefPack-compressed: its
// images in directory order, each block once however many entries name it,
// its stand-alone palettes left out, each listed under its directory name.
common::Result<std::vector<imageListing>> listFSHImages(std::string_view entryName,
                                                        common::ByteSpan data);
common::Result<rgbaImage> fshImageRGBA(common::ByteSpan data, std::size_t index);
// An 8-bit image keeps its palette: each pixel takes the palette's nearest
// colour.
common::Result<common::ByteVector> replaceFSHImage(common::ByteSpan data, std::size_t index,
                                                   const rgbaImage& image);

}  // namespace resources
