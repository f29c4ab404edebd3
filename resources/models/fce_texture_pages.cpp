// The images of a model's texture pages among the extracted entries of its
// archive, named as the game names them.
#include "resources/models/fce_texture_pages.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/utf8.hpp"
#include "resources/project/formats.hpp"
#include "resources/textures/fsh.hpp"

namespace resources {

namespace {

// The lower-cased name without its folder and extension: "car" of car.fce.
std::string lowerStem(std::string_view name) {
  const std::size_t folder = name.find_last_of("/\\");
  if (folder != std::string_view::npos) name.remove_prefix(folder + 1);
  const std::size_t dot = name.rfind('.');
  return common::toLower(name.substr(0, dot == std::string_view::npos ? name.size() : dot));
}

// The page of an entry "<stem>NN.tga", any letter case; none for any other name.
std::optional<std::uint32_t> tgaPage(std::string_view stem, std::string_view entry) {
  const std::string name = common::toLower(entry);
  if (name.size() != stem.size() + 6 || !name.starts_with(stem) || !name.ends_with(".tga")) {
    return std::nullopt;
  }
  const char tens = name[stem.size()];
  const char ones = name[stem.size() + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
  return static_cast<std::uint32_t>((tens - '0') * 10 + (ones - '0'));
}

// The project files of a container's images, in directory order: what its
// extraction writes as "%03d_%s.tga". Nothing when the container does not read.
std::vector<std::string> containerImages(common::ByteSpan data) {
  const auto container = readFSHContainer(data);
  if (!container) return {};
  std::vector<std::string> images;
  for (const section& s : container->images) images.push_back(s.File);
  return images;
}

// The name an image file "NNN_name.tga" carries.
std::string_view imageName(std::string_view file) {
  const std::size_t underscore = file.find('_');
  const std::string_view name = underscore == file.npos ? file : file.substr(underscore + 1);
  return name.substr(0, name.rfind('.'));
}

std::optional<texturePageImage> containerSkin(std::string_view stem,
                                              std::span<const extractedEntry> entries) {
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const extractedEntry& entry = entries[index];
    if (formatOfFile(entry.name) != "fsh") continue;
    const std::vector<std::string> images = containerImages(entry.data);
    for (std::size_t image = 0; image < images.size(); ++image) {
      const std::string name = common::toLower(imageName(images[image]));
      if (name == fmt::format("{}0", stem) || name == fmt::format("{}00", stem)) {
        return texturePageImage{.entry = index, .image = image, .imageFile = images[image]};
      }
    }
    if (images.size() == 1 && lowerStem(entry.name) == stem) {
      return texturePageImage{.entry = index, .image = 0, .imageFile = images.front()};
    }
  }
  return std::nullopt;
}

}  // namespace

std::map<std::uint32_t, texturePageImage> fceTexturePageImages(
    std::string_view model, std::span<const extractedEntry> entries) {
  const std::string stem = lowerStem(model);
  std::map<std::uint32_t, texturePageImage> pages;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto page = tgaPage(stem, entries[index].name);
    if (page) pages.emplace(*page, texturePageImage{.entry = index});
  }
  if (!pages.contains(0)) {
    if (auto skin = containerSkin(stem, entries)) pages.emplace(0, std::move(*skin));
  }
  return pages;
}

std::map<std::uint32_t, std::string> fceTexturePages(std::string_view model,
                                                     std::span<const extractedEntry> entries) {
  std::map<std::uint32_t, std::string> paths;
  for (const auto& [page, image] : fceTexturePageImages(model, entries)) {
    const std::string_view file = entries[image.entry].file;
    paths.emplace(page, image.image ? fmt::format("../{}/{}", file, image.imageFile)
                                    : fmt::format("../{}", file));
  }
  return paths;
}

}  // namespace resources
