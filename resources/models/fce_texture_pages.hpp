#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.hpp"

// The images that the game shows on a model's texture pages, found among the
// entries of its archive as they are extracted beside the model's project.
namespace resources {

// An entry as an archive's extraction writes it: its name in the archive, its
// file (or, for a resource turned into a project, its folder) in the
// extraction folder, and its bytes.
struct extractedEntry {
  std::string_view name;
  std::string_view file;
  common::ByteSpan data;
};

// Where the image of a texture page is: an entry, and for a texture container
// the image's place among its images and its file in the container's project.
struct texturePageImage {
  std::size_t entry = 0;
  std::optional<std::size_t> image{};
  std::string imageFile{};
};

// The image of each texture page of the model entry named model that the
// entries hold. Page N is
// the TGA entry named after the model and N in two digits (car.fce: car00.tga,
// car01.tga; hel.fce: hel00.tga), the game's own naming. Without such a TGA,
// page 0 is an image named so in a texture container ("car0" or "car00"), or
// the only image of the container named after the model (car.fsh), as its
// project's TGA file. Pages that no entry names are left out.
std::map<std::uint32_t, texturePageImage> fceTexturePageImages(
    std::string_view model, std::span<const extractedEntry> entries);
// The same images as paths relative to the model's project folder.
std::map<std::uint32_t, std::string> fceTexturePages(std::string_view model,
                                                     std::span<const extractedEntry> entries);

}  // namespace resources
