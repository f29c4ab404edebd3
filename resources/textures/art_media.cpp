// The images of an ART file as plain pixels and back, through the sections
// of its project, as the extract and pack commands see them.
#include "common/bytes.hpp"
#include "resources/project/formats.hpp"
#include "resources/textures/art.hpp"
#include "resources/textures/png.hpp"

namespace resources {

namespace {

// Parses the whole file anew on each call. The sections come back in file order, and each Offset
// and Size counts bytes of this same data.
common::Result<std::vector<section>> artImages(common::ByteSpan data) {
  project parsed;
  parsed.Format = "art";
  if (auto read = parsed.parse(data); !read) return std::unexpected(read.error());
  return std::move(parsed.Sections);
}

common::Result<section> artImage(common::ByteSpan data, std::size_t index) {
  auto sections = artImages(data);
  if (!sections) return std::unexpected(sections.error());
  // The index counts images from 0, so a file of three images accepts 0 to 2.
  if (index >= sections->size()) return common::failf("no ART image {}", index);
  return std::move((*sections)[index]);
}

}  // namespace

common::Result<std::vector<imageListing>> listARTImages(std::string_view, common::ByteSpan data) {
  const auto sections = artImages(data);
  if (!sections) return std::unexpected(sections.error());
  std::vector<imageListing> images;
  for (const section& s : *sections) {
    const auto size = artDimensions(s);
    // Cuts the extension from the section's file name: "image_000.png" is listed as "image_000".
    images.push_back({.name = s.File.substr(0, s.File.rfind('.')),
                      .width = size ? size->width : 0,
                      .height = size ? size->height : 0,
                      .format = "BGRA 32-bit"});
  }
  return images;
}

common::Result<rgbaImage> artImageRGBA(common::ByteSpan data, std::size_t index) {
  const auto s = artImage(data, index);
  if (!s) return std::unexpected(s.error());
  const auto size = artDimensions(*s);
  // Offset and Size take in the 8-byte header as well as the pixels, as decodeARTImage expects: a
  // 2x2 image spans 8 + 16 = 24 bytes.
  auto rgba = decodeARTImage(
      data.subspan(static_cast<std::size_t>(s->Offset), static_cast<std::size_t>(s->Size)), *s);
  // rgba.error() may be read only when decoding failed, so a missing size gets an error of its
  // own.
  if (!rgba || !size)
    return std::unexpected(rgba ? common::Error{"invalid ART image"} : rgba.error());
  return rgbaImage{.width = size->width, .height = size->height, .rgba = std::move(*rgba)};
}

common::Result<common::ByteVector> replaceARTImage(common::ByteSpan data, std::size_t index,
                                                   const rgbaImage& image) {
  // Refuses a bad index before any encoding, and supplies the file name under which the new image
  // is packed, such as "image_002.png" for index 2.
  const auto s = artImage(data, index);
  if (!s) return std::unexpected(s.error());
  auto png = encodePNG(image.width, image.height, image.rgba);
  if (!png) return std::unexpected(png.error());
  auto extracted = extractProject("art", data);
  if (!extracted) return std::unexpected(extracted.error());
  auto packed = packWithFile("art", std::move(*extracted), s->File, std::move(*png));
  if (!packed) return std::unexpected(packed.error());
  return std::move(packed->bytes);
}

}  // namespace resources
