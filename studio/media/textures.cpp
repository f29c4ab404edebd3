// The images of a car archive for the studio: every image of its FSH
// containers (".fsh" and ".qfs", RefPack-compressed ones too, 8-bit images
// through their local or shared palette), its TGA entries and the images of its ART entries, each
// listed with its size and pixel format and turned into an RGBA PNG through
// the same decoders that the extract commands use.
#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/json_writer.hpp"
#include "common/utf8.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/formats.hpp"
#include "resources/project/project.hpp"
#include "resources/textures/art.hpp"
#include "resources/textures/fsh.hpp"
#include "resources/textures/fsh_pixels.hpp"
#include "resources/textures/png.hpp"
#include "resources/textures/tga.hpp"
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
constexpr std::size_t kFSHDirectoryStart = 16;
constexpr std::size_t kFSHDirectoryEntrySize = 8;
constexpr std::size_t kTGAHeaderSize = 18;

// What the list shows of one image.
struct imageInfo {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string format;
};

// One image's pixels as R, G, B, A bytes, top row first.
struct rgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  common::ByteVector rgba;
};

common::Status checkShownSize(std::uint64_t width, std::uint64_t height) {
  if (width * height > kMaxShownPixels) {
    return common::failf("image of {}x{} pixels is too large to show", width, height);
  }
  return {};
}

std::string fshFormatName(std::uint8_t code) {
  switch (code) {
    case resources::kFSHIndexed:
      return "indexed 8-bit";
    case resources::kFSH565:
      return "5-6-5 16-bit";
    case resources::kFSH1555:
      return "1-5-5-5 16-bit";
    case resources::kFSH4444:
      return "4-4-4-4 16-bit";
    case resources::kFSHBGR:
      return "BGR 24-bit";
    case resources::kFSHBGRA:
      return "BGRA 32-bit";
    default:
      return fmt::format("0x{:02x}", code);
  }
}

// A decoded TGA as R, G, B, A: true colour with red and blue swapped, a
// colour-mapped image through its palette.
rgbaImage tgaPixels(const resources::tgaImage& image) {
  rgbaImage out{.width = static_cast<std::uint32_t>(image.Width),
                .height = static_cast<std::uint32_t>(image.Height),
                .rgba = {}};
  const std::size_t count = std::size_t{out.width} * out.height;
  out.rgba.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* bgra = image.colourMapped()
                                   ? &image.Palette[4 * std::size_t{image.Pixels[i]}]
                                   : &image.Pixels[4 * i];
    std::uint8_t* rgba = &out.rgba[4 * i];
    rgba[0] = bgra[2];
    rgba[1] = bgra[1];
    rgba[2] = bgra[0];
    rgba[3] = bgra[3];
  }
  return out;
}

// --- FSH containers --------------------------------------------------------

// A container as the extract command reads it: decompressed when stored as
// RefPack, its image sections in directory order (its stand-alone palettes
// left out), each image block once however many directory entries name it.
struct fshContainer {
  common::ByteVector decoded;
  common::ByteSpan data;
  std::vector<resources::section> images;
};

common::Result<fshContainer> readContainer(common::ByteSpan stored) {
  fshContainer container;
  container.data = stored;
  const std::string_view magic = resources::findFormat("fsh")->plainMagic;
  if (stored.size() < magic.size() || common::asText(stored.first(magic.size())) != magic) {
    auto decoded = resources::decompress(stored);
    if (!decoded) return std::unexpected(decoded.error());
    container.decoded = std::move(decoded->bytes);
    container.data = container.decoded;
  }
  resources::project parsed;
  parsed.Format = "fsh";
  if (auto read = parsed.parse(container.data); !read) return std::unexpected(read.error());
  for (resources::section& s : parsed.Sections) {
    if (s.Encoding == "fsh-image") container.images.push_back(std::move(s));
  }
  return container;
}

// The name in the directory of an image: the section's file name begins with
// the index of the directory entry that names its block first.
std::string fshImageName(common::ByteSpan data, const resources::section& s) {
  std::size_t index = 0;
  std::from_chars(s.File.data(), s.File.data() + s.File.size(), index);
  const auto name =
      common::ByteReader(data).sub(kFSHDirectoryStart + kFSHDirectoryEntrySize * index, 4);
  if (!name) return {};
  const std::string_view text = common::asText(name->span());
  return std::string(text.substr(0, text.find('\0')));
}

imageInfo fshInfo(common::ByteSpan data, const resources::section& s) {
  const common::ByteReader header(s.Header);
  return {.name = fshImageName(data, s),
          .width = header.from(4).u16le().value_or(0),
          .height = header.from(6).u16le().value_or(0),
          .format = fshFormatName(s.Header[0])};
}

common::Result<rgbaImage> fshPixels(const fshContainer& container, const resources::section& s) {
  const imageInfo info = fshInfo(container.data, s);
  if (auto shown = checkShownSize(info.width, info.height); !shown) {
    return std::unexpected(shown.error());
  }
  const common::ByteSpan block =
      container.data.subspan(static_cast<std::size_t>(s.Offset), static_cast<std::size_t>(s.Size));
  // The image goes the way of the extract command, through its TGA file.
  const auto tga = resources::exportFSHImage(block, s);
  if (!tga) return std::unexpected(tga.error());
  const auto image = resources::decodeTGA(*tga);
  if (!image) return std::unexpected(image.error());
  return tgaPixels(*image);
}

// --- TGA images ------------------------------------------------------------

common::Result<imageInfo> tgaInfo(const viv::Entry& entry) {
  const common::ByteReader header(entry.Data.span());
  if (entry.Data.size() < kTGAHeaderSize) return common::fail("truncated TGA header");
  const std::uint8_t type = header.from(2).u8().value_or(0);
  const std::uint8_t bits = header.from(16).u8().value_or(0);
  const bool mapped = type == 1 || type == 9;
  const bool runLength = type == 9 || type == 10;
  std::string format = mapped       ? fmt::format("indexed {}-bit", bits)
                       : bits == 32 ? "BGRA 32-bit"
                       : bits == 24 ? "BGR 24-bit"
                       : bits == 16 ? "1-5-5-5 16-bit"
                                    : fmt::format("{}-bit", bits);
  if (runLength) format += " RLE";
  return imageInfo{.name = entry.Name,
                   .width = header.from(12).u16le().value_or(0),
                   .height = header.from(14).u16le().value_or(0),
                   .format = std::move(format)};
}

common::Result<rgbaImage> tgaEntryPixels(const viv::Entry& entry) {
  const auto info = tgaInfo(entry);
  if (!info) return std::unexpected(info.error());
  if (auto shown = checkShownSize(info->width, info->height); !shown) {
    return std::unexpected(shown.error());
  }
  const auto image = resources::decodeTGA(entry.Data.span());
  if (!image) return std::unexpected(image.error());
  return tgaPixels(*image);
}

// --- ART textures ----------------------------------------------------------

common::Result<std::vector<resources::section>> artImages(common::ByteSpan data) {
  resources::project parsed;
  parsed.Format = "art";
  if (auto read = parsed.parse(data); !read) return std::unexpected(read.error());
  return std::move(parsed.Sections);
}

imageInfo artInfo(const resources::section& s) {
  const auto size = resources::artDimensions(s);
  std::string name = s.File.substr(0, s.File.rfind('.'));
  return {.name = std::move(name),
          .width = size ? size->width : 0,
          .height = size ? size->height : 0,
          .format = "BGRA 32-bit"};
}

common::Result<rgbaImage> artPixels(common::ByteSpan data, const resources::section& s) {
  const imageInfo info = artInfo(s);
  if (auto shown = checkShownSize(info.width, info.height); !shown) {
    return std::unexpected(shown.error());
  }
  auto rgba = resources::decodeARTImage(
      data.subspan(static_cast<std::size_t>(s.Offset), static_cast<std::size_t>(s.Size)), s);
  if (!rgba) return std::unexpected(rgba.error());
  return rgbaImage{.width = info.width, .height = info.height, .rgba = std::move(*rgba)};
}

// --- The listing -----------------------------------------------------------

// The images of one entry, or the error that keeps them from being read.
common::Result<std::vector<imageInfo>> entryImages(const viv::Entry& entry,
                                                   std::string_view format) {
  std::vector<imageInfo> images;
  if (format == "fsh") {
    const auto container = readContainer(entry.Data.span());
    if (!container) return std::unexpected(container.error());
    for (const resources::section& s : container->images) {
      images.push_back(fshInfo(container->data, s));
    }
  } else if (format == "tga") {
    auto info = tgaInfo(entry);
    if (!info) return std::unexpected(info.error());
    common::ByteVector decoded;
    if (auto read = resources::viewTGA(entry.Data.span(), decoded); !read) {
      return std::unexpected(read.error());
    }
    images.push_back(std::move(*info));
  } else {
    const auto sections = artImages(entry.Data.span());
    if (!sections) return std::unexpected(sections.error());
    for (const resources::section& s : *sections) images.push_back(artInfo(s));
  }
  return images;
}

// Entries are chosen by their format as the format table names it from their
// extension: ".qfs" is an FSH container too.
bool isTextureFormat(std::string_view format) {
  return format == "fsh" || format == "tga" || format == "art";
}

// The images of the skin and its further pages: page N is the entry
// "carNN.tga" (car00.tga, car01.tga, ..., car10.tga), as the game names them.
// Without car00.tga the skin may come as an FSH image: one named "car0" or
// "car00", or the only image of an entry "car.fsh". Only images that read are
// named; any other page is left unnamed rather than guessed.
constexpr std::uint32_t kLastNamedPage = 99;

std::optional<std::string> pageTGA(const viv::File& archive, std::uint32_t page) {
  const auto index = archive.Find(fmt::format("car{:02d}.tga", page));
  if (!index || !entryImages(archive.Entries[*index], "tga")) return std::nullopt;
  return formatMediaId(*index, 0);
}

std::optional<std::string> skinFSHImage(const viv::File& archive) {
  for (std::size_t index = 0; index < archive.Entries.size(); ++index) {
    const viv::Entry& entry = archive.Entries[index];
    if (resources::formatOfFile(entry.Name) != "fsh") continue;
    const auto images = entryImages(entry, "fsh");
    if (!images) continue;
    for (std::size_t item = 0; item < images->size(); ++item) {
      if (common::equalFold((*images)[item].name, "car0") ||
          common::equalFold((*images)[item].name, "car00")) {
        return formatMediaId(index, item);
      }
    }
    if (images->size() == 1 && common::equalFold(entry.Name, "car.fsh")) {
      return formatMediaId(index, 0);
    }
  }
  return std::nullopt;
}

}  // namespace

std::map<std::uint32_t, std::string> pageTextures(const viv::File& archive,
                                                  const std::set<std::uint32_t>& pages) {
  std::map<std::uint32_t, std::string> named;
  for (const std::uint32_t page : pages) {
    if (page > kLastNamedPage) break;
    auto texture = pageTGA(archive, page);
    if (!texture && page == 0) texture = skinFSHImage(archive);
    if (texture) named.emplace(page, std::move(*texture));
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
    const std::string format = resources::formatOfFile(entry.Name);
    if (!isTextureFormat(format)) continue;
    const auto images = entryImages(entry, format);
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
      const imageInfo& image = (*images)[item];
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

common::Result<MediaFile> texturePNG(const viv::File& archive, std::string_view id) {
  const auto found = findMediaEntry(archive, id, kKind, {"fsh", "tga", "art"});
  if (!found) return std::unexpected(found.error());
  const viv::Entry& entry = *found->entry;
  const std::string format = resources::formatOfFile(entry.Name);
  common::Result<rgbaImage> image = common::fail("");
  if (format == "fsh") {
    const auto container = readContainer(entry.Data.span());
    if (!container) return std::unexpected(common::wrap(entry.Name, container.error()));
    if (found->item >= container->images.size()) return std::unexpected(notFound(kKind, id));
    image = fshPixels(*container, container->images[found->item]);
  } else if (format == "tga") {
    if (found->item != 0) return std::unexpected(notFound(kKind, id));
    image = tgaEntryPixels(entry);
  } else {
    const auto sections = artImages(entry.Data.span());
    if (!sections) return std::unexpected(common::wrap(entry.Name, sections.error()));
    if (found->item >= sections->size()) return std::unexpected(notFound(kKind, id));
    image = artPixels(entry.Data.span(), (*sections)[found->item]);
  }
  if (!image) return std::unexpected(common::wrap(entry.Name, image.error()));
  auto png = resources::encodePNG(image->width, image->height, image->rgba,
                                  resources::pngCompression::fast);
  if (!png) return std::unexpected(common::wrap(entry.Name, png.error()));
  return MediaFile{.contentType = "image/png", .bytes = std::string(png->begin(), png->end())};
}

}  // namespace studio
