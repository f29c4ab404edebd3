// The studio's media of a car archive: its images listed and served as PNG,
// its models as meshes, its sounds as WAV, each through the public functions
// on archives built here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "resources/textures/png.hpp"
#include "studio/media/car_media.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace testing_support;
using nlohmann::json;

viv::File archiveOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  viv::File archive;
  for (const auto& [name, data] : entries) {
    archive.Entries.push_back(
        {.Name = name,
         .Data = common::SharedBytes::own(common::ByteVector(data.begin(), data.end()))});
  }
  return archive;
}

json parsed(const common::Result<std::string>& text) {
  EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message);
  return text ? json::parse(*text) : json();
}

// The RGBA pixels of a served PNG, after its content type is checked.
std::string pngPixels(const common::Result<studio::MediaFile>& file, std::uint32_t width,
                      std::uint32_t height) {
  EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().message);
  if (!file) return {};
  EXPECT_EQ(file->contentType, "image/png");
  auto decoder = resources::pngDecoder::open(common::asBytes(file->bytes));
  EXPECT_TRUE(decoder.has_value());
  if (!decoder) return {};
  EXPECT_EQ(decoder->width(), width);
  EXPECT_EQ(decoder->height(), height);
  std::string rgba(std::size_t{decoder->width()} * decoder->height() * 4, '\0');
  EXPECT_TRUE(
      decoder->decodeRGBA(std::span(reinterpret_cast<std::uint8_t*>(rgba.data()), rgba.size())));
  return rgba;
}

// B, G, R, A pixels as R, G, B, A.
std::string rgbaOf(std::string_view bgra) {
  std::string rgba(bgra);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  return rgba;
}

// --- Textures --------------------------------------------------------------

const std::string kBGRA = std::string("\x10\x20\x30\x00\x40\x50\x60\x80", 8);

// A container of a 32-bit image named "body" (2x1, alpha 0 and 0x80), a
// 5-6-5 image named twice, and an 8-bit image with its local palette.
std::string carContainer() {
  const std::string palette = fshPaletteBlock(0x2A, 2, "\x01\x02\x03\xff\x04\x05\x06\x07");
  return shpi({{"body", 0}, {"r565", 1}, {"dupe", 1}, {"pal8", 2}},
              {fshBlock(0x7D, 0, 2, 1, kBGRA), fshBlock(0x78, 0, 1, 1, std::string("\x1f\x00", 2)),
               fshBlock(0x7B, 16 + 2, 2, 1, std::string("\x01\x00", 2), palette)});
}

viv::File textureArchive() {
  const SharedShape shape{.name = "shared",
                          .images = 2,
                          .width = 4,
                          .height = 2,
                          .attached = true,
                          .paletteFirst = false,
                          .paletteCode = 0x24};
  return archiveOf({
      {"carp.txt", "mass(kg)=1230\n"},
      {"car.fsh", carContainer()},
      {"dash.FSH", refPackLiterals(carContainer())},
      {"broken.fsh", "SHPI not really"},
      {"car00.tga", tgaFile(2, 1, kBGRA)},
      {"shared.fsh", sharedPaletteContainer(shape)},
      {"wheel.art",
       artImage(1, 2, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)) + artImage(1, 1, "abcd")},
  });
}

TEST(StudioTextures, ListsEveryImageOfEveryTextureEntryAndTheErrorOfABrokenOne) {
  const json list = parsed(studio::textureListJSON(textureArchive()))["textures"];
  const auto row = [](std::string id, std::string entry, std::string name, int width, int height,
                      std::string format) {
    return json{{"id", id},       {"entry", entry},   {"name", name},
                {"width", width}, {"height", height}, {"format", format}};
  };
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0], row("1-0", "car.fsh", "body", 2, 1, "BGRA 32-bit"));
  EXPECT_EQ(list[1], row("1-1", "car.fsh", "r565", 1, 1, "5-6-5 16-bit"));
  EXPECT_EQ(list[2], row("1-2", "car.fsh", "pal8", 2, 1, "indexed 8-bit"));
  EXPECT_EQ(list[3], row("2-0", "dash.FSH", "body", 2, 1, "BGRA 32-bit"));
  EXPECT_EQ(list[6]["entry"], "broken.fsh");
  EXPECT_EQ(list[6]["error"], "expected SHPI texture container");
  EXPECT_FALSE(list[6].contains("id"));
  EXPECT_EQ(list[7], row("4-0", "car00.tga", "car00.tga", 2, 1, "BGRA 32-bit"));
  EXPECT_EQ(list[8], row("5-0", "shared.fsh", "i000", 4, 2, "indexed 8-bit"));
  EXPECT_EQ(list[9], row("5-1", "shared.fsh", "i001", 4, 2, "indexed 8-bit"));
  EXPECT_EQ(list[10], row("6-0", "wheel.art", "image_000", 1, 2, "BGRA 32-bit"));
  EXPECT_EQ(list[11], row("6-1", "wheel.art", "image_001", 1, 1, "BGRA 32-bit"));
}

TEST(StudioTextures, ServesEachImageAsRGBAPngWithItsAlphaKept) {
  const viv::File archive = textureArchive();
  const std::string body = rgbaOf(kBGRA);
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "1-0"), 2, 1), body);
  // 5-6-5 blue at full: B 255, G 0, R 0.
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "1-1"), 1, 1), std::string("\0\0\xff\xff", 4));
  // Indices 1 and 0 of the palette B, G, R, A 01 02 03 ff and 04 05 06 07.
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "1-2"), 2, 1),
            std::string("\x06\x05\x04\x07\x03\x02\x01\xff", 8));
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "2-0"), 2, 1), body);
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "4-0"), 2, 1), body);
  // ART stores the bottom row first.
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "6-0"), 1, 2),
            std::string("\x07\x06\x05\x08\x03\x02\x01\x04", 8));

  const SharedShape shape{.name = "shared",
                          .images = 2,
                          .width = 4,
                          .height = 2,
                          .attached = true,
                          .paletteFirst = false,
                          .paletteCode = 0x24};
  const std::string colours = tgaColours(sharedEntries());
  std::string expected;
  for (const char index : imageIndices(shape, 1)) {
    expected += rgbaOf(colours.substr(4 * static_cast<std::uint8_t>(index), 4));
  }
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "5-1"), 4, 2), expected);
}

TEST(StudioTextures, RefusesIdsThatNameNoImage) {
  const viv::File archive = textureArchive();
  for (const std::string_view id : {"0-0", "1-3", "4-1", "6-2", "7-0", "99999999999999999999-0",
                                    "01-0", "1-", "-1", "1", "1-0-0", "", "x-y", "+1-0"}) {
    const auto file = studio::texturePNG(archive, id);
    ASSERT_FALSE(file.has_value()) << id;
    EXPECT_EQ(file.error().message, fmt::format("texture \"{}\" not found", id));
  }
  const auto broken = studio::texturePNG(archive, "3-0");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message, "broken.fsh: expected SHPI texture container");
}

TEST(StudioTextures, AHugeImageOfFewBytesIsRefusedUnread) {
  // A run-length TGA whose one packet claims 65535 × 65535 pixels.
  const std::string tga = std::string("\0\0\x0a", 3) + std::string(9, '\0') + le16(65535) +
                          le16(65535) + "\x20\x28" + "\xff" + "BGRA";
  const viv::File archive = archiveOf({{"huge.tga", tga}});
  const auto file = studio::texturePNG(archive, "0-0");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message, "huge.tga: image of 65535x65535 pixels is too large to show");
}

}  // namespace
