// The images of a car archive for the studio: every image of each entry whose
// format has an image face in the format table (FSH containers, RefPack-
// compressed ones too, TGA and ART files), each listed with its size and pixel
// format and turned into an RGBA PNG through the same decoders that the
// extract commands use.
#include <fmt/format.h>

#include <vector>

#include "common/json_writer.hpp"
#include "resources/models/fce_texture_pages.hpp"
#include "resources/project/formats.hpp"
#include "resources/textures/png.hpp"
#include "studio/media/car_media.hpp"
#include "studio/media/media_ids.hpp"
#include "studio/media/texture_pages.hpp"

namespace studio {

namespace {

constexpr std::string_view kKind = "texture";
// The most pixels an image may have to be shown: the largest textures of the
// game are far smaller, and a run-length TGA of a few bytes may claim 65535²
// pixels, which would cost 16 GiB.
constexpr std::uint64_t kMaxShownPixels = 4096 * 4096;

common::Status checkShownSize(std::uint64_t width, std::uint64_t height) {
  if (width * height > kMaxShownPixels) {
    return common::failf("image of {}x{} pixels is too large to show", width, height);
  }
  return {};
}

bool holdsImages(const resources::Format& format) {
  return format.images != nullptr;
}

const resources::imageFace* imagesOf(const viv::Entry& entry) {
  const resources::Format* format = formatOfEntry(entry);
  return format == nullptr ? nullptr : format->images;
}

// The images of one entry, or the error that keeps them from being read.
common::Result<std::vector<resources::imageListing>> entryImages(const viv::Entry& entry) {
  const resources::imageFace* face = imagesOf(entry);
  if (face == nullptr) return common::fail("holds no images");
  return face->list(entry.Name, entry.Data.span());
}

}  // namespace

std::map<std::uint32_t, std::string> pageTextures(const viv::File& archive, std::string_view model,
                                                  const std::set<std::uint32_t>& pages) {
  std::vector<resources::extractedEntry> entries;
  entries.reserve(archive.Entries.size());
  for (const viv::Entry& entry : archive.Entries) {
    entries.push_back({.name = entry.Name, .file = entry.Name, .data = entry.Data.span()});
  }
  std::map<std::uint32_t, std::string> named;
  for (const auto& [page, image] : resources::fceTexturePageImages(model, entries)) {
    // Only images that read are named; any other page is left unnamed. A
    // container's image was read to be found, so only a TGA page is read here.
    if (!pages.contains(page)) continue;
    if (!image.image && !entryImages(archive.Entries[image.entry])) continue;
    named.emplace(page, formatMediaId(image.entry, image.image.value_or(0)));
  }
  return named;
}

common::Result<std::string> textureListJSON(const viv::File& archive) {
  common::JsonWriter json;
  json.beginObject();
  json.key("textures");
  json.beginArray();
  for (std::size_t index = 0; index < archive.Entries.size(); ++index) {
    const viv::Entry& entry = archive.Entries[index];
    if (imagesOf(entry) == nullptr) continue;
    const auto images = entryImages(entry);
    if (!images) {
      json.beginObject();
      json.key("entry");
      json.string(entry.Name);
      json.key("error");
      json.string(images.error().message);
      json.endObject();
      continue;
    }
    for (std::size_t item = 0; item < images->size(); ++item) {
      const resources::imageListing& image = (*images)[item];
      json.beginObject();
      json.key("id");
      json.string(formatMediaId(index, item));
      json.key("entry");
      json.string(entry.Name);
      json.key("name");
      json.string(image.name);
      json.key("width");
      json.unsignedNumber(image.width);
      json.key("height");
      json.unsignedNumber(image.height);
      json.key("format");
      json.string(image.format);
      json.endObject();
    }
  }
  json.endArray();
  json.endObject();
  return json.finish();
}

common::Result<resources::rgbaImage> textureRGBA(const viv::File& archive, std::string_view id) {
  const auto found = findMediaEntry(archive, id, kKind, holdsImages);
  if (!found) return std::unexpected(found.error());
  const viv::Entry& entry = *found->entry;
  const auto images = entryImages(entry);
  if (!images) return std::unexpected(common::wrap(entry.Name, images.error()));
  if (found->item >= images->size()) return std::unexpected(notFound(kKind, id));
  const resources::imageListing& listed = (*images)[found->item];
  if (auto shown = checkShownSize(listed.width, listed.height); !shown) {
    return std::unexpected(common::wrap(entry.Name, shown.error()));
  }
  auto image = imagesOf(entry)->decode(entry.Data.span(), found->item);
  if (!image) return std::unexpected(common::wrap(entry.Name, image.error()));
  return image;
}

common::Result<MediaFile> pngFile(const resources::rgbaImage& image) {
  auto png =
      resources::encodePNG(image.width, image.height, image.rgba, resources::pngCompression::fast);
  if (!png) return std::unexpected(png.error());
  return MediaFile{.contentType = "image/png", .bytes = std::string(png->begin(), png->end())};
}

common::Result<MediaFile> texturePNG(const viv::File& archive, std::string_view id) {
  const auto image = textureRGBA(archive, id);
  if (!image) return std::unexpected(image.error());
  return pngFile(*image);
}

}  // namespace studio
