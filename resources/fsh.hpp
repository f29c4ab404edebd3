#pragma once

#include <cstddef>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project.hpp"

// The images of an "SHPI" texture container as TGA files. A section of
// encoding "fsh-image" holds one image block: its 16-byte header (format code,
// footer offset, width, height) in Header, the pixels, and whatever follows
// them in the block (mip data, a footer such as a local palette) in Footer.
namespace resources {

// The header of every image block: format code, footer offset, width, height.
inline constexpr std::size_t kBlockHeaderSize = 16;

// The local palette of an 8-bit image, which lies in its section's Footer.
struct fshPaletteEntries {
  // count × entrySize bytes.
  common::ByteSpan entries;
  // Where the first entry lies within the section's Footer.
  std::size_t start = 0;
  // 3 (B, G, R), 4 (B, G, R, A) or 2 (1-5-5-5).
  std::size_t entrySize = 0;
};

// The palette of an 8-bit image section; the entries borrow s.Footer.
common::Result<fshPaletteEntries> fshPalette(const section& s);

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

}  // namespace resources
