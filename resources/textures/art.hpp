#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/media.hpp"
#include "resources/project/project.hpp"

// The images of an ART texture as PNG files. A section of encoding "art-image"
// holds one whole image, its 8-byte header (width and height) included, and
// keeps that header in Header.
namespace resources {

struct artSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The width and height of an 8-byte ART image header; nothing for a header of
// any other length.
std::optional<artSize> artDimensions(const section& s);

// The pixels of one image (data is the whole image, header included) as
// width × height × 4 bytes R, G, B, A, top row first.
common::Result<common::ByteVector> decodeARTImage(common::ByteSpan data, const section& s);
// The PNG file for one image (data is the whole image, header included).
common::Result<common::ByteVector> exportARTImage(common::ByteSpan data, const section& s);
// The image bytes, header and pixels, for a PNG file.
common::Result<common::ByteVector> importARTImage(common::ByteSpan png);

// The media face of an ART file: its images in file order, named after their
// project files ("image_000"); a replaced image takes the new size, the images
// behind it following it directly.
common::Result<std::vector<imageListing>> listARTImages(std::string_view entryName,
                                                        common::ByteSpan data);
common::Result<rgbaImage> artImageRGBA(common::ByteSpan data, std::size_t index);
common::Result<common::ByteVector> replaceARTImage(common::ByteSpan data, std::size_t index,
                                                   const rgbaImage& image);

}  // namespace resources
