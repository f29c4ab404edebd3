// The studio lists and serves the images of texture containers stored in
// every compression of the series, found through the table of compressions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "resources/project/compression.hpp"
#include "resources/textures/png.hpp"
#include "studio/media/car_media.hpp"
#include "tests/support/compression_fixtures.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace testing_support;
using nlohmann::json;

// Two pixels with alpha 0 and 0x80. The length is given because the zero byte would otherwise end
// the string after three bytes.
const std::string kBGRA = std::string("\x10\x20\x30\x00\x40\x50\x60\x80", 8);

TEST(StudioCompressions, ListsAndServesTheImagesOfEveryCompression) {
  const std::string container = shpi({{"body", 0}}, {fshBlock(0x7D, 0, 2, 1, kBGRA)});
  const std::vector<std::uint16_t> types = {0x30FB, 0x32FB, 0x35FB, 0x46FB, 0x47FB, 0x11FB, 0x90FB};
  viv::File archive;
  for (const std::uint16_t type : types) {
    const std::string stream = compressed(container, type);
    // The entry gets its own copy, since stream ends with this pass of the loop. The name carries
    // the type in hex, such as car30fb.fsh.
    archive.Entries.push_back(
        {.Name = fmt::format("car{:04x}.fsh", type),
         .Data = common::SharedBytes::own(common::ByteVector(stream.begin(), stream.end()))});
  }
  const auto list = studio::textureListJSON(archive);
  ASSERT_TRUE(list) << list.error().message;
  const json textures = json::parse(*list)["textures"];
  // One image for each entry, so i picks the type, the row of the list and the id "i-0" alike.
  ASSERT_EQ(textures.size(), types.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(types[i]);
    EXPECT_EQ(textures[i]["name"], "body");
    EXPECT_FALSE(textures[i].contains("error"));
    const auto png = studio::texturePNG(archive, fmt::format("{}-0", i));
    ASSERT_TRUE(png) << png.error().message;
    auto decoder = resources::pngDecoder::open(common::asBytes(png->bytes));
    ASSERT_TRUE(decoder);
    std::string rgba(8, '\0');
    ASSERT_TRUE(
        decoder->decodeRGBA(std::span(reinterpret_cast<std::uint8_t*>(rgba.data()), rgba.size())));
    // Blue and red change places, 10 20 30 becoming 30 20 10, and the colour of the pixel with
    // alpha 0 survives.
    EXPECT_EQ(rgba, std::string("\x30\x20\x10\x00\x60\x50\x40\x80", 8));
  }
}

}  // namespace
