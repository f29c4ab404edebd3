// ART textures: 32-bit images one after another with no file header, each an
// 8-byte header (width and height) and its pixels. Each image becomes one
// "art-image" section; nothing points at image positions, so images may change
// size without fixups.
#include "resources/textures/art.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/byte_reader.hpp"

namespace resources {

namespace {

constexpr std::size_t kImageHeaderSize = 8;

}  // namespace

std::optional<artSize> artDimensions(const section& s) {
  if (s.Header.size() != kImageHeaderSize) return std::nullopt;
  const common::ByteReader header(s.Header);
  return artSize{header.from(0).u32le().value_or(0), header.from(4).u32le().value_or(0)};
}

common::Status project::parseART(common::ByteSpan data) {
  if (data.size() < kImageHeaderSize) return common::fail("truncated ART texture header");
  std::vector<section> images;
  common::ByteReader reader(data);
  for (std::size_t i = 0; !reader.atEnd(); ++i) {
    const std::size_t offset = reader.position();
    if (reader.remaining() < kImageHeaderSize) {
      return common::failf("ART image {}: truncated header", i);
    }
    const std::uint32_t width = *reader.u32le();
    const std::uint32_t height = *reader.u32le();
    if (width == 0 || height == 0)
      return common::failf("ART image {}: dimensions must be nonzero", i);
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (reader.remaining() / 4 < pixels) {
      return common::failf("ART image {}: {}x{} pixels are truncated", i, width, height);
    }
    (void)reader.skip(static_cast<std::size_t>(pixels * 4));
    section s;
    s.File = fmt::format("image_{:03d}.png", i);
    s.Offset = static_cast<std::int64_t>(offset);
    s.Size = static_cast<std::int64_t>(reader.position() - offset);
    s.Encoding = "art-image";
    s.Header.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                    data.begin() + static_cast<std::ptrdiff_t>(offset + kImageHeaderSize));
    images.push_back(std::move(s));
  }
  std::ranges::move(images, std::back_inserter(Sections));
  return {};
}

}  // namespace resources
