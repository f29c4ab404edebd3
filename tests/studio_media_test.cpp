// The studio's media of a car archive: its images listed and served as PNG,
// its models as meshes, its sounds as WAV, each through the public functions
// on archives built here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "resources/sound/wav.hpp"
#include "resources/textures/png.hpp"
#include "studio/media/car_media.hpp"
#include "studio/media/uploads.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/sound_fixtures.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace testing_support;
using nlohmann::json;

// Keeps the order of the list, which the tests rely on: an entry's position is the first number of
// the ids for its images, models and sounds. The bytes are copied, so the strings passed in may be
// temporaries.
viv::File archiveOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  viv::File archive;
  for (const auto& [name, data] : entries) {
    archive.Entries.push_back(
        {.Name = name,
         .Data = common::SharedBytes::own(common::ByteVector(data.begin(), data.end()))});
  }
  return archive;
}

// On an error the result is a null value. Looking up "textures" or the like in it gives null
// again, of size 0, so the size assertion in the calling test stops it before any row is read.
json parsed(const common::Result<std::string>& text) {
  EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message);
  return text ? json::parse(*text) : json();
}

// The RGBA pixels of a served PNG, after its content type is checked.
std::string pngPixels(const common::Result<studio::MediaFile>& file, std::uint32_t width,
                      std::uint32_t height) {
  // ASSERT macros need a function that returns void, so this one uses EXPECT and returns an empty
  // string by hand. The caller's comparison of pixels then fails too.
  EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().message);
  if (!file) return {};
  EXPECT_EQ(file->contentType, "image/png");
  auto decoder = resources::pngDecoder::open(common::asBytes(file->bytes));
  EXPECT_TRUE(decoder.has_value());
  if (!decoder) return {};
  EXPECT_EQ(decoder->width(), width);
  EXPECT_EQ(decoder->height(), height);
  // Sized by the decoder's own width and height, not by the expected ones, so a wrong size is
  // reported above without giving the decoder a buffer that does not fit. The width is widened
  // first to keep the product out of 32-bit arithmetic.
  std::string rgba(std::size_t{decoder->width()} * decoder->height() * 4, '\0');
  EXPECT_TRUE(
      decoder->decodeRGBA(std::span(reinterpret_cast<std::uint8_t*>(rgba.data()), rgba.size())));
  return rgba;
}

// B, G, R, A pixels as R, G, B, A.
std::string rgbaOf(std::string_view bgra) {
  std::string rgba(bgra);
  // Swaps the first and third byte of each group of four, 10 20 30 00 becoming 30 20 10 00. Bytes
  // behind the last whole pixel stay as they are.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  return rgba;
}

// --- Textures --------------------------------------------------------------

const std::string kBGRA = std::string("\x10\x20\x30\x00\x40\x50\x60\x80", 8);

// A container of a 32-bit image named "body" (2x1, alpha 0 and 0x80), a
// 5-6-5 image named twice, and an 8-bit image with its local palette.
std::string carContainer() {
  // Two colours stored B, G, R, A: index 0 is 01 02 03 ff and index 1 is 04 05 06 07.
  const std::string palette = fshPaletteBlock(0x2A, 2, "\x01\x02\x03\xff\x04\x05\x06\x07");
  // The directory names block 1 twice, as "r565" and "dupe", and the listing must show that block
  // once, under the first name. In the indexed block, 16 + 2 is the distance to its attached
  // palette: a 16-byte block header and two index bytes.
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
  // The positions are part of the tests: 1 is the container, 2 the same one compressed, 3 the
  // broken one, 4 the TGA, 5 the shared palette and 6 the ART file. A new entry belongs at the
  // end, or the ids below change their meaning.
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
  // Three images each from car.fsh and dash.FSH, one error row, one TGA, two shared-palette images
  // and two ART images make 12. The text file has no row but keeps position 0, so the first id is
  // "1-0".
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0], row("1-0", "car.fsh", "body", 2, 1, "BGRA 32-bit"));
  EXPECT_EQ(list[1], row("1-1", "car.fsh", "r565", 1, 1, "5-6-5 16-bit"));
  // The third id goes to "pal8" although it is fourth in the directory, because "dupe" takes no
  // number.
  EXPECT_EQ(list[2], row("1-2", "car.fsh", "pal8", 2, 1, "indexed 8-bit"));
  EXPECT_EQ(list[3], row("2-0", "dash.FSH", "body", 2, 1, "BGRA 32-bit"));
  // One unreadable entry does not fail the whole list. Its row has an error in place of an id, so
  // there is nothing to ask for.
  EXPECT_EQ(list[6]["entry"], "broken.fsh");
  EXPECT_EQ(list[6]["error"], "expected SHPI texture container");
  EXPECT_FALSE(list[6].contains("id"));
  // A TGA gives no name for its image, so the entry's name stands in for it. The ART images below
  // are named by their position.
  EXPECT_EQ(list[7], row("4-0", "car00.tga", "car00.tga", 2, 1, "BGRA 32-bit"));
  EXPECT_EQ(list[8], row("5-0", "shared.fsh", "i000", 4, 2, "indexed 8-bit"));
  EXPECT_EQ(list[9], row("5-1", "shared.fsh", "i001", 4, 2, "indexed 8-bit"));
  EXPECT_EQ(list[10], row("6-0", "wheel.art", "image_000", 1, 2, "BGRA 32-bit"));
  EXPECT_EQ(list[11], row("6-1", "wheel.art", "image_001", 1, 1, "BGRA 32-bit"));
}

TEST(StudioTextures, ServesEachImageAsRGBAPngWithItsAlphaKept) {
  const viv::File archive = textureArchive();
  // The same two pixels are stored in a plain container, a compressed one and a TGA, so one
  // expectation serves all three.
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

  // Must match the shape in textureArchive, since the expected indices are computed from it.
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
    // The cast matters where char is signed: an index from 128 up would turn negative and then
    // into a huge offset for substr.
    expected += rgbaOf(colours.substr(4 * static_cast<std::uint8_t>(index), 4));
  }
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "5-1"), 4, 2), expected);
}

TEST(StudioTextures, RefusesIdsThatNameNoImage) {
  const viv::File archive = textureArchive();
  // Entry 0 is text, 1-3, 4-1 and 6-2 are one past the last image of their entries, and 7-0 is one
  // past the last entry. The twenty nines do not fit 64 bits and must not wrap round to a valid
  // number. Leading zeros and signs are refused, so "01-0" is no second name for "1-0".
  for (const std::string_view id : {"0-0", "1-3", "4-1", "6-2", "7-0", "99999999999999999999-0",
                                    "01-0", "1-", "-1", "1", "1-0-0", "", "x-y", "+1-0"}) {
    const auto file = studio::texturePNG(archive, id);
    ASSERT_FALSE(file.has_value()) << id;
    EXPECT_EQ(file.error().message, fmt::format("texture \"{}\" not found", id));
  }
  // The entry exists and is a texture by its name, so the answer is why it cannot be read, not
  // that it was not found.
  const auto broken = studio::texturePNG(archive, "3-0");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message, "broken.fsh: expected SHPI texture container");
}

TEST(StudioTextures, AHugeImageOfFewBytesIsRefusedUnread) {
  // A run-length TGA whose one packet claims 65535 × 65535 pixels.
  const std::string tga = std::string("\0\0\x0a", 3) + std::string(9, '\0') + le16(65535) +
                          le16(65535) + "\x20\x28" + "\xff" + "BGRA";
  // The file has 23 bytes, but its pixels as RGBA would take 65535 x 65535 x 4, about 17 GB. The
  // limit therefore has to be applied to the size in the header, before a buffer for the pixels is
  // made.
  const viv::File archive = archiveOf({{"huge.tga", tga}});
  const auto file = studio::texturePNG(archive, "0-0");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message, "huge.tga: image of 65535x65535 pixels is too large to show");
}

// New paint in each entry's own form: the pixel format of an FSH image (an
// 8-bit one through its palette's nearest colours), a RefPack-compressed
// container compressed again, an ART image at a new size before the next one.
TEST(StudioTextures, AnUploadTakesTheFormOfTheImageItReplaces) {
  const viv::File archive = textureArchive();
  // dropped is the uploaded picture and stored what reads back afterwards, both as R, G, B, A
  // bytes. They differ where the image's own format cannot hold the upload.
  struct Case {
    std::string id;
    std::uint32_t width;
    std::uint32_t height;
    std::string dropped;
    std::string stored;
    // An image of the same entry that stays as it was; empty for none.
    std::string other = {};
  };
  const std::string exact = std::string("\x06\x05\x04\x07\x03\x02\x01\xff", 8);
  // The second upload for "1-2" shows the palette at work: 05 05 05 08 lies nearest to 06 05 04 07
  // and 02 02 02 f0 to 03 02 01 ff, so both snap to colours already there. The second upload for
  // "1-1" doubles the width of a 1x1 image. The ART case grows from 8 to 12 bytes of pixels, which
  // moves the image behind it.
  const std::vector<Case> cases = {
      {"1-0", 2, 1, "\x01\x02\x03\x04\x05\x06\x07\x08", "\x01\x02\x03\x04\x05\x06\x07\x08", "1-1"},
      {"1-1", 1, 1, std::string("\xff\0\0\xff", 4), std::string("\xff\0\0\xff", 4), "1-0"},
      // 5-6-5 has no alpha.
      {"1-1", 2, 1, std::string("\0\xff\0\x10\0\0\xff\xff", 8),
       std::string("\0\xff\0\xff\0\0\xff\xff", 8), "1-2"},
      {"1-2", 2, 1, exact, exact, "1-0"},
      {"1-2", 2, 1, std::string("\x05\x05\x05\x08\x02\x02\x02\xf0", 8), exact, "1-1"},
      {"2-0", 2, 1, "abcdefgh", "abcdefgh", "2-1"},
      {"6-0", 3, 1, "abcdefghijkl", "abcdefghijkl", "6-1"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + " " + std::to_string(c.width));
    const auto png = resources::encodePNG(c.width, c.height, common::asBytes(c.dropped));
    ASSERT_TRUE(png.has_value());
    const auto change = studio::textureUpload(archive, c.id, *png, false);
    ASSERT_TRUE(change.has_value()) << change.error().message;
    // The change goes into a copy, so each case starts from the same archive and the untouched
    // original is there for the comparison below.
    viv::File after = archive;
    // The upload returns the new bytes of the whole entry and its position, and does not alter the
    // archive itself. change is declared before after, so the borrowed bytes outlive the archive
    // that refers to them.
    after.Entries[change->entry].Data = common::SharedBytes::borrow(change->data);
    const auto stored = studio::textureRGBA(after, c.id);
    ASSERT_TRUE(stored.has_value()) << stored.error().message;
    EXPECT_EQ(stored->width, c.width);
    EXPECT_EQ(stored->height, c.height);
    EXPECT_EQ(std::string(stored->rgba.begin(), stored->rgba.end()), c.stored);
    // The entry's other images are as they were.
    EXPECT_EQ(studio::textureRGBA(after, c.other)->rgba,
              studio::textureRGBA(archive, c.other)->rgba);
  }
}

// Containers stored as ".qfs" (any letter case, RefPack-compressed) are FSH
// containers, and a palette found by its code under the name "0000" gives the
// indexed images their colours; it is no image of its own.
TEST(StudioTextures, ListsAndServesQfsContainersAndPalettesFoundByTheirCode) {
  const std::string dash = dashContainer(dashContainerSize());
  const std::string qfs = dashQfs();
  const SharedShape shape = zeroPaletteShape();
  const std::string entries = paletteEntries(0x2A);
  // Three names that differ only in letter case are still three entries, because ids go by
  // position and not by name.
  const viv::File archive = archiveOf({{"dash.qfs", qfs},
                                       {"DASH.QFS", qfs},
                                       {"dash.qFS", qfs},
                                       {"zero.fsh", sharedPaletteContainer(shape, entries)}});

  const json list = parsed(studio::textureListJSON(archive))["textures"];
  // Two images in each of the three .qfs entries and nine in zero.fsh, 15 rows. The palette would
  // make a sixteenth if it were taken for an image.
  ASSERT_EQ(list.size(), 3 * 2 + 9u);
  for (std::size_t entry = 0; entry < 3; ++entry) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(list[2 * entry]["id"], fmt::format("{}-0", entry));
    EXPECT_EQ(list[2 * entry]["name"], "dash");
    EXPECT_EQ(list[2 * entry]["width"], 512);
    EXPECT_EQ(list[2 * entry]["format"], "BGRA 32-bit");
    EXPECT_EQ(list[2 * entry + 1]["name"], "need");
    EXPECT_EQ(list[2 * entry + 1]["format"], "5-6-5 16-bit");
    // The first image's pixels begin at byte 48 of the uncompressed container: a 16-byte header,
    // two directory rows of 8 bytes and a 16-byte block header. They run for 512 x 256 x 4 bytes.
    EXPECT_EQ(pngPixels(studio::texturePNG(archive, fmt::format("{}-0", entry)), 512, 256),
              rgbaOf(dash.substr(32 + 16, 512 * 256 * 4)));
  }
  // Rows 0 to 5 belong to the .qfs entries, so the nine images start at row 6 with ids 3-0 to 3-8.
  for (std::size_t image = 0; image < 9; ++image) {
    EXPECT_EQ(list[6 + image]["id"], fmt::format("3-{}", image));
    EXPECT_EQ(list[6 + image]["name"], fmt::format("i{:03d}", image));
    EXPECT_EQ(list[6 + image]["format"], "indexed 8-bit");
  }
  std::string expected;
  for (const char index : imageIndices(shape, 4)) {
    expected += rgbaOf(entries.substr(4 * static_cast<std::uint8_t>(index), 4));
  }
  EXPECT_EQ(pngPixels(studio::texturePNG(archive, "3-4"), 64, 64), expected);
  // Nine images end at 3-8. An answer here would mean that the palette had been given an id.
  EXPECT_FALSE(studio::texturePNG(archive, "3-9").has_value());
}

// --- Models ----------------------------------------------------------------

std::vector<float> floats(const json& numbers) {
  std::vector<float> values;
  // JSON numbers are parsed as doubles, and the double 0.1 is not equal to 0.1f. Reading them as
  // float allows exact comparisons with float constants.
  for (const json& number : numbers) values.push_back(number.get<float>());
  return values;
}

viv::File modelArchive() {
  // Texture ids in the tests below name positions here: 1 for car00.tga and 2 for CAR02.TGA. The
  // unreadable model stands at 4.
  return archiveOf({{"car.fce", fceModel(carModel())},
                    {"car00.tga", tgaFile(2, 1, kBGRA)},
                    {"CAR02.TGA", tgaFile(2, 1, kBGRA)},
                    {"car03.tga", "not an image"},
                    {"dash.fce", "FCE but not really"}});
}

TEST(StudioModels, ListsEveryModelWithItsPartsAndCounts) {
  const json list = parsed(studio::modelListJSON(modelArchive()))["models"];
  ASSERT_EQ(list.size(), 2u);
  // The counts are those of the model, not the sum over its parts: the parts claim three triangles
  // and the fourth is counted all the same. Part names keep their trailing spaces.
  EXPECT_EQ(list[0], (json{{"entry", "car.fce"},
                           {"id", "0-0"},
                           {"parts", {":HB", "Wheel FL  ", ":HLFW"}},
                           {"vertices", 8},
                           {"triangles", 4}}));
  EXPECT_EQ(list[1],
            (json{{"entry", "dash.fce"}, {"error", "truncated FCE4 header (need 0x2038 bytes)"}}));
}

TEST(StudioModels, GivesEachPartsTrianglesInModelSpaceWithDummiesAndTexturePages) {
  const auto file = studio::modelMeshJSON(modelArchive(), "0-0");
  ASSERT_TRUE(file.has_value()) << file.error().message;
  EXPECT_EQ(file->contentType, "application/json");
  const json mesh = json::parse(file->bytes);
  EXPECT_EQ(mesh["entry"], "car.fce");
  ASSERT_EQ(mesh["parts"].size(), 3u);

  const json& body = mesh["parts"][0];
  EXPECT_EQ(body["name"], ":HB");
  // Nine numbers a triangle, three corners of x, y and z. Corners are written out and not shared,
  // so the point 0, 0.5, 1 appears three times in these two triangles.
  EXPECT_EQ(floats(body["positions"]), (std::vector<float>{1, 0.5f, 0, 0, 0.5f, 1, 0, 0.5f, 1,  //
                                                           0, 0.5f, 1, -1, 0.5f, 0, 0, 1.5f, 0}));
  // The corners stand in the same order as in the intact positions, so the two can be exchanged
  // number for number. The repeated point has moved to 0, 0.25, 0.75 at all three of its places.
  EXPECT_EQ(floats(body["damaged"]),
            (std::vector<float>{1, 0.5f, 0, 0, 0.25f, 0.75f, 0, 0.25f, 0.75f,  //
                                0, 0.25f, 0.75f, -1, 0.5f, 0, 0, 1.5f, 0}));
  // A pair for each corner, so 12 numbers for two triangles, while pages and flags below have one
  // value for each triangle.
  EXPECT_EQ(floats(body["uvs"]),
            (std::vector<float>{0, 0, 1, 0, 0.5f, 1, 0.25f, 0.1f, 0.1f, 0.75f, 0, 0.5f}));
  EXPECT_EQ(body["pages"], json({0, 0}));
  EXPECT_EQ(body["flags"], json({1, 1}));

  const json& wheel = mesh["parts"][1];
  EXPECT_EQ(wheel["name"], "Wheel FL  ");
  // The part's origin -1, 0.25, 1.5 is added to each vertex, which lies 0.1 out along one axis.
  // The sums are written as float arithmetic to round as the mesh does.
  EXPECT_EQ(
      floats(wheel["positions"]),
      (std::vector<float>{-1 + 0.1f, 0.25f, 1.5f, -1, 0.25f + 0.1f, 1.5f, -1, 0.25f, 1.5f + 0.1f}));
  // Number 4 is the y of the second corner: 0.05 above the origin when damaged, against 0.1 when
  // intact.
  EXPECT_EQ(floats(wheel["damaged"])[4], 0.25f + 0.05f);
  EXPECT_EQ(wheel["pages"], json({2}));
  EXPECT_EQ(wheel["flags"], json({0x105}));

  // A part without triangles keeps its place with empty lists, so the parts of the mesh line up
  // with the names in the model list.
  const json& empty = mesh["parts"][2];
  EXPECT_EQ(empty["name"], ":HLFW");
  EXPECT_TRUE(empty["positions"].empty());
  EXPECT_TRUE(empty["uvs"].empty());

  ASSERT_EQ(mesh["dummies"].size(), 2u);
  EXPECT_EQ(mesh["dummies"][0]["name"], "FRONT_LIGHT");
  EXPECT_EQ(floats(mesh["dummies"][0]["position"]), (std::vector<float>{0.75f, 0.5f, -2}));
  EXPECT_EQ(mesh["dummies"][1]["name"], "R_TAIL");
  // Pages 0 and 2 are used, and named by car00.tga and CAR02.TGA; page 3
  // belongs to a triangle that no part claims.
  EXPECT_EQ(mesh["textures"], (json{{"0", "1-0"}, {"2", "2-0"}}));
}

TEST(StudioModels, NamesOnlyTexturePagesThatTheArchiveHoldsAsReadableImages) {
  // The parts now use pages 0, 3 and 12. Page 12 checks that a number of two digits finds
  // car12.tga.
  testing_support::Model model = carModel();
  model.triangles[1].texture = 3;  // car03.tga does not read
  model.triangles[2].texture = 12;
  const auto pages = [&](const std::vector<std::pair<std::string, std::string>>& entries) {
    auto all = entries;
    // The model goes in front, so the entries passed to the lambda start at position 1 in the
    // expected ids.
    all.insert(all.begin(), {"car.fce", fceModel(model)});
    const auto file = studio::modelMeshJSON(archiveOf(all), "0-0");
    EXPECT_TRUE(file.has_value());
    return file ? json::parse(file->bytes)["textures"] : json();
  };
  const std::string oneImage = shpi({{"skin", 0}}, {fshBlock(0x7D, 0, 2, 1, kBGRA)});
  const std::string twoImages = shpi(
      {{"dash", 0}, {"CAR0", 1}}, {fshBlock(0x7D, 0, 2, 1, kBGRA), fshBlock(0x7D, 0, 2, 1, kBGRA)});
  // Page 3 has a file that does not read and page 0 has none, so both are left out. The mesh
  // itself is still served.
  EXPECT_EQ(pages({{"car03.tga", "not an image"}, {"car12.tga", tgaFile(2, 1, kBGRA)}}),
            (json{{"12", "2-0"}}));
  // Without car00.tga, the skin is the FSH image named so, or the only image of car.fsh.
  EXPECT_EQ(pages({{"dash.fsh", oneImage}, {"other.fsh", twoImages}}), (json{{"0", "2-1"}}));
  // Letter case does not matter, and neither does the image's name, "skin", since it is the only
  // one in the container.
  EXPECT_EQ(pages({{"CAR.FSH", oneImage}}), (json{{"0", "1-0"}}));
  // A lone image in some other container is not taken for the skin, so the result is an empty
  // object and not null.
  EXPECT_EQ(pages({{"dash.fsh", oneImage}}), json::object());
  // With both present, the page's own TGA goes before car.fsh.
  EXPECT_EQ(pages({{"car00.tga", tgaFile(2, 1, kBGRA)}, {"car.fsh", oneImage}}),
            (json{{"0", "1-0"}}));
}

TEST(StudioModels, RefusesIdsThatNameNoModelAndModelsThatDoNotRead) {
  const viv::File archive = modelArchive();
  // 0-1 asks for a second model in a file of one, 1-0 is a TGA, and 5-0 is one past the last
  // entry.
  for (const std::string_view id : {"0-1", "1-0", "5-0", "x", ""}) {
    const auto file = studio::modelMeshJSON(archive, id);
    ASSERT_FALSE(file.has_value()) << id;
    EXPECT_EQ(file.error().message, fmt::format("model \"{}\" not found", id));
  }
  // The name makes this entry a model, so its reading error is given with the entry's name in
  // front.
  const auto broken = studio::modelMeshJSON(archive, "4-0");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message, "dash.fce: truncated FCE4 header (need 0x2038 bytes)");
}

TEST(StudioModels, PartsThatClaimTheSameTrianglesOverAndOverAreRefused) {
  testing_support::Model model;
  model.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  model.normals = model.damagedVertices = model.damagedNormals = model.vertices;
  model.triangles.assign(2100, {0, {0, 1, 2}, {0, 0, 0}, 0, {0, 0, 0}, {0, 0, 0}});
  // Each of 64 parts claims all 2100 triangles, so a small file would expand to 64 x 2100 =
  // 134400. The limit has to look at the sum over the parts, because the model's own count of 2100
  // is modest.
  model.parts.assign(64, {":HB", {0, 0, 0}, 0, 3, 0, 2100});
  const auto file = studio::modelMeshJSON(archiveOf({{"car.fce", fceModel(model)}}), "0-0");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message, "car.fce: 134400 triangles are too many to show");
}

// --- Sounds ----------------------------------------------------------------

// Slot 0: mono 16-bit 22050 Hz, 8 frames looped from frame 2 to frame 6; slot 1
// empty; slot 2: stereo 8-bit 11025 Hz, 4 frames, and an EA ADPCM alternate.
const std::string kPoolData = filler(36, 3);

std::string carBank() {
  // Slot 0 is given loop start 2 and loop end 6 and no rate, channel count or width. It reads as
  // 22050 Hz, mono and 16-bit, which are the defaults.
  const std::string looped =
      ptHeader(ptAudio(256, 8, ptProperty(0x86, 2, 1) + ptProperty(0x87, 6, 2)));
  // Offsets count from the start of the file, with the pool at 256. Slot 0 takes 8 x 2 = 16 bytes,
  // so this sample starts at 272; its 4 frames of 2 bytes end at 280, where the alternate begins.
  // Behind the 0xFE, property 0x83 gives the alternate its codec, 7.
  const std::string stereo = ptHeader(
      ptAudio(272, 4,
              ptProperty(0x82, 2, 1) + ptProperty(0x92, 1, 1) + ptProperty(0x84, 11025, 2)) +
      "\xFE" + ptAudio(280, 10, ptProperty(0x83, 7, 1)));
  return bnkFile({looped, "", stereo}, 256, kPoolData);
}

viv::File soundArchive() {
  return archiveOf(
      {{"car.fce", fceModel(carModel())}, {"ocar.bnk", carBank()}, {"broken.BNK", "BNKl"}});
}

TEST(StudioSounds, ListsEverySampleStreamWithItsFormatLengthAndLoop) {
  const json list = parsed(studio::soundListJSON(soundArchive()))["sounds"];
  // One row for each stream and one for the broken bank. The empty slot has no row, so ids and
  // slots drift apart: "1-1" is sample_002.
  ASSERT_EQ(list.size(), 4u);
  // The length is compared as a float and then taken out of the row, which leaves only values that
  // can be compared exactly as JSON.
  EXPECT_EQ(list[0]["seconds"].get<float>(), 8.0f / 22050);
  json first = list[0];
  first.erase("seconds");
  EXPECT_EQ(first, (json{{"id", "1-0"},
                         {"entry", "ocar.bnk"},
                         {"index", 0},
                         {"name", "sample_000"},
                         {"rate", 22050},
                         {"channels", 1},
                         {"bits", 16},
                         {"frames", 8},
                         {"loop", {{"start", 2}, {"end", 6}}},
                         {"playable", true}}));
  EXPECT_EQ(list[1]["id"], "1-1");
  EXPECT_EQ(list[1]["name"], "sample_002");
  EXPECT_EQ(list[1]["rate"], 11025);
  EXPECT_EQ(list[1]["channels"], 2);
  EXPECT_EQ(list[1]["bits"], 8);
  // The key is present with a null value when there is no loop. The list is const, so looking up a
  // missing key would not be allowed.
  EXPECT_EQ(list[1]["loop"], nullptr);
  EXPECT_EQ(list[1]["playable"], true);
  EXPECT_EQ(list[2]["id"], "1-2");
  EXPECT_EQ(list[2]["name"], "sample_002_alt1");
  EXPECT_EQ(list[2]["frames"], 10);
  // A stream that cannot be played is still listed with its length. soundWAV refuses this same id
  // in the next test.
  EXPECT_EQ(list[2]["playable"], false);
  EXPECT_EQ(list[3],
            (json{{"entry", "broken.BNK"}, {"error", "expected little-endian BNKl version 4"}}));
}

TEST(StudioSounds, ServesPCMSamplesAsWavWithTheirBytesUnchanged) {
  const viv::File archive = soundArchive();
  // Decodes the served file again and returns its format and samples. After a failure it returns
  // an empty pair, which matches none of the expected ones.
  const auto served = [&](std::string_view id) {
    const auto file = studio::soundWAV(archive, id);
    EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().message);
    if (!file) return std::pair<resources::pcm, std::string>{};
    EXPECT_EQ(file->contentType, "audio/wav");
    const auto wav = resources::decodeWAV(common::asBytes(file->bytes));
    EXPECT_TRUE(wav.has_value());
    if (!wav) return std::pair<resources::pcm, std::string>{};
    return std::pair{wav->format, std::string(common::asText(wav->samples))};
  };
  // The first 16 bytes of the pool, 8 frames of 2 bytes. The stereo sample below takes the 8 bytes
  // behind them.
  EXPECT_EQ(served("1-0"), std::pair(resources::pcm{.Channels = 1, .Bits = 16, .Rate = 22050},
                                     kPoolData.substr(0, 16)));
  // The loop plays in the page as the game plays it.
  const auto looped = studio::soundWAV(archive, "1-0");
  ASSERT_TRUE(looped.has_value());
  const auto loop = resources::decodeWAV(common::asBytes(looped->bytes))->loop;
  EXPECT_EQ(loop, (resources::sampleLoop{.start = 2, .end = 6}));
  EXPECT_EQ(served("1-1"), std::pair(resources::pcm{.Channels = 2, .Bits = 8, .Rate = 11025},
                                     kPoolData.substr(16, 8)));

  // The message names the entry, the stream and the codec, so the user learns why this one row is
  // silent.
  const auto adpcm = studio::soundWAV(archive, "1-2");
  ASSERT_FALSE(adpcm.has_value());
  EXPECT_EQ(adpcm.error().message,
            "ocar.bnk: sample_002_alt1: only PCM samples are playable, not codec 0x7");
  // The bank has three streams, so 1-3 is one too many. 0-0 is a model, 3-0 is past the last
  // entry, and 1-00 must not pass for 1-0. 2-0 is a bank by its name and gets its reading error.
  for (const std::string_view id : {"1-3", "0-0", "2-0", "3-0", "1-00"}) {
    const auto file = studio::soundWAV(archive, id);
    ASSERT_FALSE(file.has_value()) << id;
    if (id == "2-0") {
      EXPECT_EQ(file.error().message, "broken.BNK: expected little-endian BNKl version 4");
    } else {
      EXPECT_EQ(file.error().message, fmt::format("sound \"{}\" not found", id));
    }
  }
}

}  // namespace

namespace {

// A model of the previous game is listed with its parts named by role and
// served as a mesh in model space with the texture of its page.
TEST(StudioModels, ShowsAModelOfThePreviousGameWithItsTexture) {
  const viv::File archive =
      archiveOf({{"car.fce", fce3Model(realFCE3Model())}, {"car00.tga", tgaFile(2, 1, kBGRA)}});
  const json list = parsed(studio::modelListJSON(archive))["models"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["parts"], json({":HB", ":HLFW", ":HRFW", ":HLRW", ":HRRW", ":MB", ":MLFW",
                                    ":MLRW", ":MRFW", ":MRRW", ":LB", ":TB"}));
  EXPECT_EQ(list[0]["vertices"], 890);
  EXPECT_EQ(list[0]["triangles"], 1228);

  const auto file = studio::modelMeshJSON(archive, "0-0");
  ASSERT_TRUE(file.has_value()) << file.error().message;
  const json mesh = json::parse(file->bytes);
  ASSERT_EQ(mesh["parts"].size(), 12u);
  // Part 6 in the order listed above, chosen because its origin is not zero, so a missing offset
  // would show.
  const json& wheel = mesh["parts"][6];
  EXPECT_EQ(wheel["name"], ":MLFW");
  EXPECT_EQ(wheel["pages"].size(), 40u);
  // The first corner of its first triangle: vertex 0 of the part plus its origin.
  const std::vector<float> positions = floats(wheel["positions"]);
  // 40 triangles of three corners with three coordinates each, 360 numbers.
  ASSERT_EQ(positions.size(), 40u * 9);
  EXPECT_EQ(positions[0], -0.76f);
  EXPECT_EQ(positions[2], -0.1f + 1.615f);
  // No separate damaged shape appears for this wheel: the damaged positions repeat the intact
  // ones, so a viewer can read both lists in the same way.
  EXPECT_EQ(floats(wheel["damaged"]), positions);
  ASSERT_EQ(mesh["dummies"].size(), 4u);
  EXPECT_EQ(mesh["dummies"][3]["name"], "TRRN");
  EXPECT_EQ(mesh["textures"], (json{{"0", "1-0"}}));
}

}  // namespace
