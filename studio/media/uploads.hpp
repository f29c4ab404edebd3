#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/media.hpp"
#include "studio/media/car_media.hpp"
#include "viv/viv.hpp"

// New paint and new sounds for a car archive: a file that the page dropped on
// one of its images or samples, decoded by the tool's own checked decoders and
// converted into the form that entry holds. Nothing here writes; the studio
// stores an entry change in one archive write.
namespace studio {

// The largest image an upload may hold, as the studio shows them.
inline constexpr std::uint32_t kMaxUploadSide = 4096;

// A PNG file (by its signature) or else a TGA file as R, G, B, A: refused when
// it is neither, damaged, or larger than 4096 × 4096 pixels, before its
// pixels are decoded.
common::Result<resources::rgbaImage> decodeUploadedImage(common::ByteSpan file);

// One entry of the archive with new data, and what was converted on the way.
struct EntryChange {
  std::size_t entry = 0;
  common::ByteVector data;
  std::string conversion;
};

// The entry of the texture id with that image replaced by the uploaded one,
// its alpha kept or, when opaque, every pixel made opaque.
common::Result<EntryChange> textureUpload(const viv::File& archive, std::string_view id,
                                          common::ByteSpan file, bool opaque);
// The entry of the sound id with that sample replaced by the uploaded WAV,
// converted to the sample's format.
common::Result<EntryChange> soundUpload(const viv::File& archive, std::string_view id,
                                        common::ByteSpan file);

// What the image or the sample would be once stored, as the page shows it
// before anything is written: the PNG of the converted image, the WAV of the
// converted sample.
common::Result<MediaFile> texturePreview(const viv::File& archive, std::string_view id,
                                         common::ByteSpan file, bool opaque);
common::Result<MediaFile> soundPreview(const viv::File& archive, std::string_view id,
                                       common::ByteSpan file);

}  // namespace studio
