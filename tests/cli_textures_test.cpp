// fsh and art extract and pack through the real binary, on texture files laid
// out by hand: every pixel format, palettes (stand-alone ones found by their
// code), shared blocks, footers, resized images, RefPack-compressed containers,
// ".qfs" containers in archives and broken files.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The folder is passed as the place to run in, so the tests name their files relative to it:
// "car.fsh" in args is the file written to dir.path() / "car.fsh".
RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// A container as the game's cars carry them: an 8-bit image with its palette
// right behind the pixels, one image of each 16-bit format, 24 and 32 bits with
// bytes behind the pixels, two directory entries sharing a block, and padding
// between the directory and the first block.
std::string carContainer() {
  // The top byte of a palette entry follows the lowest bit of i, so entry 0 is 0x00000000 and
  // entry 1 is 0x01010203. A round trip that dropped the fourth byte of the entries would change
  // the container.
  std::string palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette += le32(0x01000000u * (i & 1) + i * 0x010203u);
  std::string indices;
  // The 128 indices go up in steps of 7 and wrap at 256, so pixel 37 holds 259 - 256 = 3. As 7 is
  // odd, no two pixels share an index, and a swapped pixel or row shows up in a comparison.
  for (std::uint32_t i = 0; i < 16 * 8; ++i) indices += static_cast<char>(i * 7);
  // The second argument is a distance from the start of the block. For 0x7B it is 144, 16 header
  // bytes and 128 indices, exactly where the palette begins. For 0x7D it is 112, which lies 32
  // bytes into the 48 bytes behind the pixels, and 0x6D has 0 although 6 bytes follow its pixels.
  // Packing has to keep all three arrangements.
  const std::vector<std::string> blocks = {
      fshBlock(0x7B, 16 + 16 * 8, 16, 8, indices, fshPaletteBlock(0x2A, 256, palette)),
      fshBlock(0x78, 0, 2, 1, le16(0xF800) + le16(0x07E0)),
      fshBlock(0x7E, 0, 4, 4, filler(32, 2)),
      fshBlock(0x6D, 0, 3, 3, filler(18, 3), filler(6, 4)),
      fshBlock(0x7F, 0, 5, 2, filler(30, 5)),
      fshBlock(0x7D, 16 + 64 + 32, 4, 4, filler(64, 6), filler(48, 7)),
  };
  // The number beside a name is an index into blocks, so "r565" and "dupe" both point at block 1:
  // seven entries for six blocks. The eight zero bytes are the padding behind the directory.
  return shpi(
      {{"pal8", 0}, {"r565", 1}, {"a155", 2}, {"m444", 3}, {"b888", 4}, {"c888", 5}, {"dupe", 1}},
      blocks, std::string(8, '\0'));
}

// The first number is the place in the directory, the second the number of the image itself. They
// differ by one when the palette takes place 0: image 3 is 003_i003.tga with the palette last and
// 004_i003.tga with the palette first.
std::string imageFile(std::size_t image, const SharedShape& shape) {
  return fmt::format("{:03d}_i{:03d}.tga", image + (shape.paletteFirst ? 1 : 0), image);
}

// A "!" in the name becomes "_" in the file name, so "!pal" behind nine images gives 009__pal.tga,
// with two underscores.
std::string paletteFile(const SharedShape& shape) {
  std::string name = shape.paletteName;
  std::ranges::replace(name, '!', '_');
  return fmt::format("{:03d}_{}.tga", shape.paletteFirst ? 0 : shape.images, name);
}

// The pixels of a palette's own file: entry i at pixel i.
std::string paletteRow() {
  std::string row;
  for (int i = 0; i < 256; ++i) row += static_cast<char>(i);
  return row;
}

// Every image of a shared-palette project is colour-mapped with the shared
// palette, and the palette's own file shows its entries in a row.
void expectColourMappedImages(const fs::path& folder, const SharedShape& shape,
                              const std::string& colours) {
  // The files are compared inside EXPECT_TRUE, so a mismatch reports the image's file name and
  // does not print the binary contents.
  for (std::size_t i = 0; i < shape.images; ++i) {
    EXPECT_TRUE(readText(folder / imageFile(i, shape)) ==
                tgaFile(shape.width, shape.height, imageIndices(shape, i), colours))
        << imageFile(i, shape);
  }
  EXPECT_TRUE(readText(folder / paletteFile(shape)) == tgaFile(256, 1, paletteRow(), colours));
}

// The shapes of the series' containers with a shared palette.
const std::vector<SharedShape> kSharedShapes = {
    {"palette first of 2", 1, 8, 4, true, true, 0x22},
    {"palette last of 57", 56, 8, 4, true, false, 0x22},
    {"palette last of 10", 9, 16, 2, true, false, 0x24},
    {"palette last of 2", 1, 4, 4, true, false, 0x22},
    {"images without attachments", 3, 4, 2, false, true, 0x24},
};

TEST(TextureCommands, FshExtractThenPackGivesTheContainerBack) {
  TempDir dir;
  const std::string container = carContainer();
  writeText(dir.path() / "car00.fsh", container);

  RunResult result = trakker(dir, {"fsh", "extract", "car00.fsh"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "extracted car00.fsh to car00.fsh.d\n");
  EXPECT_EQ(result.err, "");
  const fs::path project = dir.path() / "car00.fsh.d";
  // The directory has seven entries but there are six images here: "dupe" shares the block of
  // "r565" and gets no file of its own. Packing must still bring the entry back.
  EXPECT_EQ(filesIn(project),
            (std::vector<std::string>{".zelkresource.json", "000_pal8.tga", "001_r565.tga",
                                      "002_a155.tga", "003_m444.tga", "004_b888.tga",
                                      "005_c888.tga", "header.bin"}));
  // Pixels come out as blue, green, red, alpha. 0xF800 is full red, so 00 00 ff ff, and 0x07E0 is
  // full green, so 00 ff 00 ff; the format has no alpha, which is filled with ff. The length 8 is
  // needed because the literal starts with a zero byte.
  EXPECT_TRUE(readText(project / "001_r565.tga") ==
              tgaFile(2, 1, std::string("\0\0\xff\xff\0\xff\0\xff", 8)));
  const std::string indexed = readText(project / "000_pal8.tga");
  // In a TGA header these bytes are an empty id field, a colour map that is present, and type 1,
  // uncompressed colour-mapped pixels.
  EXPECT_EQ(indexed.substr(0, 3), std::string("\0\1\1", 3));
  // 18 header bytes, 1024 bytes of colour map and 128 indices make 1170 bytes, so the image stays
  // indexed and is not expanded to full colour.
  EXPECT_EQ(indexed.size(), 18u + 256 * 4 + 16 * 8);

  // With the container gone, the file read at the end can come from nowhere but the pack. Without
  // -o the pack writes to the folder's name less its ".d".
  fs::remove(dir.path() / "car00.fsh");
  result = trakker(dir, {"fsh", "pack", "car00.fsh.d"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "packed " + project.string() + " into " + (dir / "car00.fsh") + " (" +
                            std::to_string(container.size()) + " bytes)\n");
  EXPECT_TRUE(readText(dir.path() / "car00.fsh") == container);
}

TEST(TextureCommands, FshPackStoresAResizedImageAndMovesTheOthers) {
  TempDir dir;
  const std::string later = fshBlock(0x7D, 0, 1, 1, "wxyz");
  writeText(dir.path() / "car.fsh",
            shpi({{"img0", 0}, {"img1", 1}, {"img2", 1}}, {fshBlock(0x78, 0, 1, 1, "ab"), later}));
  ASSERT_EQ(trakker(dir, {"fsh", "extract", "car.fsh", "-o", "car"}).status, 0);
  // The image grows from 1x1 to 2x2. Its 16 zero bytes of TGA pixels become 8 bytes at two bytes a
  // pixel, so the block behind it starts later, and both entries that share that block, img1 and
  // img2, must point to the new place.
  writeText(dir.path() / "car/000_img0.tga", tgaFile(2, 2, std::string(16, '\0')));

  const RunResult result = trakker(dir, {"fsh", "pack", "car", "-o", "bigger.fsh"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string expected = shpi({{"img0", 0}, {"img1", 1}, {"img2", 1}},
                                    {fshBlock(0x78, 0, 2, 2, std::string(8, '\0')), later});
  EXPECT_TRUE(readText(dir.path() / "bigger.fsh") == expected);
}

TEST(TextureCommands, CompressedFshPacksBackByteForByte) {
  TempDir dir;
  const std::string container = carContainer();
  const std::string compressed = refPackLiterals(container);
  writeText(dir.path() / "car.fsh", compressed);
  RunResult result = trakker(dir, {"fsh", "extract", "car.fsh"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The compressed bytes are kept beside the images, and a project without edits has to pack to
  // exactly these bytes.
  EXPECT_TRUE(readText(dir.path() / "car.fsh.d/original.refpack") == compressed);
  ASSERT_EQ(trakker(dir, {"fsh", "pack", "car.fsh.d", "-o", "same.fsh"}).status, 0);
  EXPECT_TRUE(readText(dir.path() / "same.fsh") == compressed);

  // An edited image is compressed again; extracting the result shows the edit.
  const std::string edited = tgaFile(2, 1, "12345678");
  // The text is two pixels, 0x31 to 0x34 and 0x35 to 0x38. Blue and red drop to 6 of 31 and come
  // back as 0x31. Green 0x32 drops to 12 of 63 and comes back as 0x30, green 0x36 to 13 and 0x34.
  // Alpha is not stored and comes back as 0xff.
  writeText(dir.path() / "car.fsh.d/001_r565.tga", edited);
  ASSERT_EQ(trakker(dir, {"fsh", "pack", "car.fsh.d", "-o", "edited.fsh"}).status, 0);
  const std::string packed = readText(dir.path() / "edited.fsh");
  // The first two bytes show that the result is still RefPack. The rest is not compared, since it
  // depends on how the data was compressed; what it holds is checked by extracting it again.
  EXPECT_EQ(packed.substr(0, 2), "\x10\xFB");
  result = trakker(dir, {"fsh", "extract", "edited.fsh"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "edited.fsh.d/000_pal8.tga") ==
              readText(dir.path() / "car.fsh.d/000_pal8.tga"));
  // 5-6-5 keeps the high bits of each channel.
  EXPECT_TRUE(readText(dir.path() / "edited.fsh.d/001_r565.tga") ==
              tgaFile(2, 1, "\x31\x30\x31\xff\x31\x34\x31\xff"));
}

TEST(TextureCommands, SharedPaletteContainersComeBackByteForByte) {
  for (const SharedShape& shape : kSharedShapes) {
    SCOPED_TRACE(shape.name);
    TempDir dir;
    const std::string container = sharedPaletteContainer(shape);
    writeText(dir.path() / "tex.fsh", container);
    RunResult result = trakker(dir, {"fsh", "extract", "tex.fsh", "-o", "tex"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string colours = tgaColours(sharedEntries());
    // The three files besides the images are .zelkresource.json, header.bin and the palette's own
    // file. Attachments add no files.
    EXPECT_EQ(filesIn(dir.path() / "tex").size(), shape.images + 3);
    expectColourMappedImages(dir.path() / "tex", shape, colours);

    result = trakker(dir, {"fsh", "pack", "tex", "-o", "back.fsh"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readText(dir.path() / "back.fsh") == container);
  }
}

// Containers whose palette is a block of its own under another name than
// "!pal", found by its code: the unpacked 0x32FB container of ten entries with
// its palette "0000", and palettes of 16-bit entries.
TEST(TextureCommands, PalettesFoundByTheirCodeComeBackByteForByte) {
  // The last field names the palette. The shapes in kSharedShapes leave it out and get "!pal".
  const std::vector<SharedShape> shapes = {
      zeroPaletteShape(),
      {"5-6-5 palette last", 3, 8, 4, true, false, 0x29, "pal0"},
      {"1-5-5-5 palette first", 2, 4, 4, false, true, 0x2D, "clut"},
  };
  for (const SharedShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TempDir dir;
    const std::string entries = paletteEntries(shape.paletteCode);
    const std::string container = sharedPaletteContainer(shape, entries);
    writeText(dir.path() / "tex.fsh", container);
    RunResult result = trakker(dir, {"fsh", "extract", "tex.fsh", "-o", "tex"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string colours = paletteColours(shape.paletteCode, entries);
    expectColourMappedImages(dir.path() / "tex", shape, colours);
    result = trakker(dir, {"fsh", "pack", "tex", "-o", "back.fsh"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readText(dir.path() / "back.fsh") == container);

    // A palette edited in one image is written into the palette's block.
    std::string edited = entries;
    // Four bytes are one entry of a 32-bit palette but two entries of a 16-bit one, so the edit
    // touches entry 0 in the first shape and entries 0 and 1 in the other two.
    edited.replace(0, 4, "\x12\x34\x56\x78");
    // The other images and the palette's own file keep the old colours, so the pack must let a
    // changed palette win over unchanged copies. The new colours are derived from edited entries
    // of the palette's own format, which lets them turn back into the same bytes and the container
    // be compared exactly.
    writeText(dir.path() / "tex" / imageFile(shape.images - 1, shape),
              tgaFile(shape.width, shape.height, imageIndices(shape, shape.images - 1),
                      paletteColours(shape.paletteCode, edited)));
    ASSERT_EQ(trakker(dir, {"fsh", "pack", "tex", "-o", "edited.fsh"}).status, 0);
    EXPECT_TRUE(readText(dir.path() / "edited.fsh") == sharedPaletteContainer(shape, edited));
  }
}

// The unpacked 0x32FB container has the figures of the real one: ten entries,
// the first named "0000" at a 32-bit palette block of 256 x 1 entries.
TEST(TextureCommands, ZeroPaletteContainerHasTheRealFigures) {
  const SharedShape shape = zeroPaletteShape();
  const std::string container = sharedPaletteContainer(shape, paletteEntries(0x2A));
  // The number of entries is at byte 8. The directory starts at byte 16 with 8 bytes an entry:
  // four for the name, then four for the block's offset, so the first offset is at byte 20.
  EXPECT_EQ(u32At(container, 8), 10u);
  EXPECT_EQ(container.substr(16, 4), "0000");
  const std::uint32_t palette = u32At(container, 20);
  // 16 + 80 = 96 is the end of the directory, so the palette's block follows it without padding.
  EXPECT_EQ(palette, 16u + 8 * 10);
  EXPECT_EQ(container[palette], '\x2A');
  EXPECT_EQ(container.substr(palette + 4, 4), le16(256) + le16(1));
  // Byte 28 holds the offset of the second entry. The distance of 1040 bytes is the block header
  // and 256 entries of four bytes, so nothing lies between the palette and the first image.
  EXPECT_EQ(u32At(container, 28) - palette, 16u + 256 * 4);
  // The offset of entry i is at 20 + 8 * i, from byte 28 for entry 1 to byte 92 for entry 9, the
  // last four bytes of the directory.
  for (std::size_t i = 1; i < 10; ++i) {
    EXPECT_EQ(container[u32At(container, 20 + 8 * i)], '\x7B') << i;
  }
}

TEST(TextureCommands, RealSizeCompressedSharedPaletteContainerComesBack) {
  // 209 indexed 64 x 160 images with attachments and the palette last, stored
  // RefPack-compressed.
  const SharedShape shape{"real size", 209, 64, 160, true, false, 0x24};
  TempDir dir;
  const std::string container = sharedPaletteContainer(shape);
  const std::string compressed = refPackLiterals(container);
  writeText(dir.path() / "tex.fsh", compressed);
  RunResult result = trakker(dir, {"fsh", "extract", "tex.fsh", "-o", "tex"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Four files come on top of the 209 images: the palette's file, .zelkresource.json, header.bin
  // and, as the container was compressed, original.refpack.
  EXPECT_EQ(filesIn(dir.path() / "tex").size(), 209u + 4);
  EXPECT_TRUE(readText(dir.path() / "tex" / imageFile(208, shape)) ==
              tgaFile(64, 160, imageIndices(shape, 208), tgaColours(sharedEntries())));
  result = trakker(dir, {"fsh", "pack", "tex", "-o", "back.fsh"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "back.fsh") == compressed);

  // An edited palette is written once and the container compressed again.
  std::string edited = sharedEntries();
  edited.replace(0, 3, "abc");
  // The edit goes into image 100 and is looked for in image 0, which was not touched. It can
  // appear there only if the new colours reached the palette both images use.
  writeText(dir.path() / "tex" / imageFile(100, shape),
            tgaFile(64, 160, imageIndices(shape, 100), tgaColours(edited)));
  ASSERT_EQ(trakker(dir, {"fsh", "pack", "tex", "-o", "edited.fsh"}).status, 0);
  ASSERT_EQ(trakker(dir, {"fsh", "extract", "edited.fsh", "-o", "again"}).status, 0);
  EXPECT_TRUE(readText(dir.path() / "again" / imageFile(0, shape)) ==
              tgaFile(64, 160, imageIndices(shape, 0), tgaColours(edited)));
}

TEST(TextureCommands, EditedSharedPaletteIsWrittenOnce) {
  // This picks the shape with nine images and the palette last. The image numbers below depend on
  // that, so a change in the order of kSharedShapes would break them.
  const SharedShape shape = kSharedShapes[2];
  std::string edited = sharedEntries();
  // Entries take three bytes here, so this replaces entry 5 and leaves its neighbours alone.
  edited.replace(5 * 3, 3, "xyz");
  const std::string expected = sharedPaletteContainer(shape, edited);
  const std::string newColours = tgaColours(edited);
  const std::string row = paletteRow();

  struct Edit {
    std::string name;
    // file name -> new content
    std::vector<std::pair<std::string, std::string>> files;
  };
  const auto image = [&](std::size_t i, const std::string& colours) {
    return std::pair{imageFile(i, shape),
                     tgaFile(shape.width, shape.height, imageIndices(shape, i), colours)};
  };
  // All five edits have to give the same container. They differ in which files carry the new
  // palette; files left out still hold the old one, and that must not count as a disagreement.
  const std::vector<Edit> edits = {
      {"in one image", {image(3, newColours)}},
      {"in two images alike", {image(1, newColours), image(7, newColours)}},
      {"in the palette's file", {{paletteFile(shape), tgaFile(256, 1, row, newColours)}}},
      {"in the palette's file and an image",
       {{paletteFile(shape), tgaFile(256, 1, row, newColours)}, image(0, newColours)}},
      // The palette takes what the file stores: three bytes an entry.
      {"with another alpha", {image(2, tgaColours(edited).replace(3, 1, "\x10"))}},
  };
  // Each edit starts from a fresh folder and a fresh extract, so the files changed by one do not
  // reach the next.
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    TempDir dir;
    writeText(dir.path() / "tex.fsh", sharedPaletteContainer(shape));
    ASSERT_EQ(trakker(dir, {"fsh", "extract", "tex.fsh", "-o", "tex"}).status, 0);
    for (const auto& [name, content] : edit.files) writeText(dir.path() / "tex" / name, content);
    const RunResult result = trakker(dir, {"fsh", "pack", "tex", "-o", "edited.fsh"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readText(dir.path() / "edited.fsh") == expected);
  }
}

TEST(TextureCommands, ImagesSharingAPaletteMustAgreeOnIt) {
  const SharedShape shape = kSharedShapes[2];
  // Both palettes differ from the original in entry 0 and also from each other, so neither file
  // can be taken as merely unchanged.
  std::string one = sharedEntries();
  one.replace(0, 3, "one");
  std::string two = sharedEntries();
  two.replace(0, 3, "two");
  const std::string row = paletteRow();
  const auto image = [&](std::size_t i, const std::string& entries) {
    return std::pair{imageFile(i, shape), tgaFile(shape.width, shape.height, imageIndices(shape, i),
                                                  tgaColours(entries))};
  };
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string error;
  };
  // The map is cut to 255 entries of four bytes, one less than the palette has.
  const std::string shortMap = tgaFile(shape.width, shape.height, imageIndices(shape, 0),
                                       tgaColours(sharedEntries()).substr(0, 255 * 4));
  // The expected texts fix the order of the names: the lower image comes first, but the palette's
  // file comes before an image even when its number is higher, as 009 before 008. The last case
  // gives the palette's file 256 full-colour pixels and no colour map, which is refused although
  // the size of 256x1 is right.
  const std::vector<Case> cases = {
      {{image(1, one), image(4, two)},
       "001_i001.tga and 004_i004.tga share one palette but come back with different palettes"},
      {{{paletteFile(shape), tgaFile(256, 1, row, tgaColours(one))}, image(8, two)},
       "009__pal.tga and 008_i008.tga share one palette but come back with different palettes"},
      {{{imageFile(0, shape), shortMap}},
       "000_i000.tga: preserve indexed TGA format and its 256 palette entries"},
      {{{paletteFile(shape), tgaFile(256, 1, std::string(256 * 4, 'x'))}},
       "009__pal.tga: preserve indexed TGA format and its 256 palette entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    writeText(dir.path() / "tex.fsh", sharedPaletteContainer(shape));
    ASSERT_EQ(trakker(dir, {"fsh", "extract", "tex.fsh", "-o", "tex"}).status, 0);
    for (const auto& [name, content] : c.files) writeText(dir.path() / "tex" / name, content);
    const RunResult result = trakker(dir, {"fsh", "pack", "tex", "-o", "edited.fsh"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
    // A refused pack must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir.path() / "edited.fsh"));
  }
}

// An archive holding a RefPack-compressed container as ".qfs", in any letter
// case, unpacks it with --sub, packs it back byte for byte and validates it.
TEST(TextureCommands, QfsEntriesAreFshContainers) {
  const std::string qfs = dashQfs();
  // The compressed form is 5098 bytes longer than the 570202 bytes it unpacks to. The assertions
  // on the fixtures stop the test at once if their sizes or headers change.
  ASSERT_EQ(qfs.size(), 575300u);
  ASSERT_EQ(qfs.substr(0, 2), "\x10\xFB");
  const std::string dash = dashContainer(dashContainerSize());
  ASSERT_EQ(dash.size(), 570202u);
  ASSERT_EQ(u32At(dash, 8), 2u);
  const std::string tga = tgaFile(1, 1, "BGRA");

  for (const std::string name : {"dash.qfs", "DASH.QFS", "dash.qFS"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    // The archive has four entries, the number that validate reports below.
    const std::string archive = makeArchive({{"car.fce", fceModel(carModel())},
                                             {"car00.tga", tga},
                                             {"carp.txt", testing_support::zelkCarp()},
                                             {name, qfs}});
    writeText(dir.path() / "car.viv", archive);
    RunResult result = trakker(dir, {"viv", "extract", "car.viv", "--sub", "-o", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Inside an archive the project folder has the entry's own name, in its own letter case and
    // without the ".d" that fsh extract adds.
    const fs::path project = dir.path() / "out" / name;
    ASSERT_TRUE(fs::is_directory(project));
    EXPECT_EQ(filesIn(project),
              (std::vector<std::string>{".zelkresource.json", "000_dash.tga", "001_need.tga",
                                        "header.bin", "original.refpack"}));
    // The first block starts at byte 32, behind 16 header bytes and two directory entries of 8
    // bytes, and its pixels 16 bytes later. The 524288 bytes go into the TGA unchanged.
    EXPECT_TRUE(readText(project / "000_dash.tga") ==
                tgaFile(512, 256, dash.substr(32 + 16, 512 * 256 * 4)));

    result = trakker(dir, {"viv", "pack", "out", "--sub", "-o", "back.viv"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readText(dir.path() / "back.viv") == archive);

    result = trakker(dir, {"viv", "validate", "car.viv"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "car: 4 resources checked, valid=true\n");
  }

  // A broken ".qfs" is checked as a container, not kept as an unknown file.
  TempDir dir;
  // The first 100 bytes keep the RefPack signature but hold far less than the container needs. The
  // extension is in mixed case once more.
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", fceModel(carModel())},
                                                 {"car00.tga", tga},
                                                 {"carp.txt", testing_support::zelkCarp()},
                                                 {"Dash.Qfs", qfs.substr(0, 100)}}));
  const RunResult result = trakker(dir, {"viv", "validate", "car.viv"});
  EXPECT_EQ(result.status, 1);
  // validate reports the broken entry on standard output, unlike the commands that stop with a
  // message on standard error. Only the start of the line is checked.
  EXPECT_NE(result.out.find("error: Dash.Qfs: "), std::string::npos) << result.out;
}

TEST(TextureCommands, ArtExtractThenPackGivesTheTextureBack) {
  TempDir dir;
  std::string pixels = filler(3 * 2 * 4, 8);
  pixels[3] = '\0';  // a fully transparent pixel keeps its colour
  const std::string second = artImage(1, 1, "wxyz");
  // An ART file here is its images one after the other, which is why the second can be appended
  // and later expected unchanged behind a first of another size.
  const std::string art = artImage(3, 2, pixels) + second;
  writeText(dir.path() / "dash.art", art);

  RunResult result = trakker(dir, {"art", "extract", "dash.art"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(filesIn(dir.path() / "dash.art.d"),
            (std::vector<std::string>{".zelkresource.json", "image_000.png", "image_001.png"}));
  EXPECT_EQ(readText(dir.path() / "dash.art.d/image_000.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  result = trakker(dir, {"art", "pack", "dash.art.d", "-o", "same.art"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "same.art") == art);

  writeText(dir.path() / "dash.art.d/image_000.png", pngFile(2, 2, 8, 6, {"RGBArgba", "12345678"}));
  result = trakker(dir, {"art", "pack", "dash.art.d"});
  ASSERT_EQ(result.status, 0) << result.err;
  // ART stores the bottom row first and blue before red. The PNG's lower row 12345678 therefore
  // comes first as 3214 7658, then its upper row RGBArgba as BGRA bgra. Without -o the pack
  // replaces dash.art.
  EXPECT_TRUE(readText(dir.path() / "dash.art") == artImage(2, 2, "32147658BGRAbgra") + second);
}

// The project files are written to temporary files first and put in place
// together; one that cannot be put in place fails the command, and no
// temporary file of any of them is left behind.
TEST(TextureCommands, FshExtractBlockedByAFolderLeavesNoTemporaryFile) {
  TempDir dir;
  writeText(dir.path() / "car.fsh",
            shpi({{"img0", 0}, {"img1", 1}},
                 {fshBlock(0x7D, 0, 1, 1, "abcd"), fshBlock(0x7D, 0, 1, 1, "efgh")}));
  // A folder sits where the second image should go, while the first has a free place, so an
  // extract that stopped halfway would leave something to find.
  fs::create_directories(dir.path() / "car/001_img1.tga");

  const RunResult result = trakker(dir, {"fsh", "extract", "car.fsh", "-o", "car"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // Refused before any file is replaced, naming the target.
  EXPECT_EQ(result.err, "error: " + nativePath("car/001_img1.tga") + " is a directory\n");
  EXPECT_NE(result.err.find("001_img1.tga"), std::string::npos) << result.err;
  // Temporary files are recognised by ".tmp-" in their names.
  for (const std::string& name : filesIn(dir.path() / "car")) {
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "car/001_img1.tga"));
}

TEST(TextureCommands, RefuseBrokenTextures) {
  TempDir dir;
  // An 8-bit image with neither a palette behind its pixels nor a palette block in the container
  // has no colours to use.
  writeText(dir.path() / "bad.fsh",
            shpi({{"pal8", 0}}, {fshBlock(0x7B, 0, 2, 2, std::string(4, '\0'))}));
  // With a limit of 256 the width of 512 is too large, while the height of 256 just fits. The
  // space in "big " becomes "_" in the file name of the message.
  writeText(dir.path() / "big.fsh",
            shpi({{"big ", 0}}, {fshBlock(0x78, 0, 512, 256, filler(512 * 256 * 2))}));
  // 4x4 pixels need 64 bytes, and 60 are given.
  writeText(dir.path() / "short.art", artImage(4, 4, filler(60)));
  // The indexed image has no palette of its own and could use either "0000" or "!pal". The choice
  // is refused, not guessed.
  writeText(dir.path() / "two.fsh", shpi({{"0000", 0}, {"pal8", 1}, {"!pal", 2}},
                                         {fshBlock(0x2A, 0, 256, 1, paletteEntries(0x2A)),
                                          fshBlock(0x7B, 0, 2, 2, std::string(4, '\0')),
                                          fshBlock(0x24, 0, 256, 1, paletteEntries(0x24))}));
  writeText(dir.path() / "ok.fsh", shpi({{"img0", 0}}, {fshBlock(0x7D, 0, 1, 1, "abcd")}));
  writeText(dir.path() / "ok.art", artImage(1, 1, "abcd"));
  ASSERT_EQ(trakker(dir, {"fsh", "extract", "ok.fsh"}).status, 0);
  ASSERT_EQ(trakker(dir, {"art", "extract", "ok.art"}).status, 0);
  // A 1x1 file has 18 header bytes and 4 pixel bytes. Cutting it at 20 leaves a whole header and
  // half a pixel.
  writeText(dir.path() / "ok.fsh.d/000_img0.tga", tgaFile(1, 1, "abcd").substr(0, 20));
  // The header announces 16384 x 16384 pixels at 8-bit RGBA, which is 1 GiB and twice the limit.
  // No pixel data follows, so the size has to be judged from the header. The length 5 keeps the
  // zero bytes in the literal.
  const std::string huge =
      std::string("\x89PNG\r\n\x1a\n") +
      pngChunk("IHDR", be32(16384) + be32(16384) + std::string("\x08\x06\0\0\0", 5)) +
      pngChunk("IEND", "");
  writeText(dir.path() / "ok.art.d/image_000.png", huge);
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"fsh", "extract", "bad.fsh"}, "bad.fsh: SHPI image 0: indexed FSH needs a local palette"},
      {{"fsh", "extract", "two.fsh"},
       "two.fsh: SHPI image 1: indexed image without its own palette, and more than one "
       "stand-alone palette: \"0000\" (image 0), \"!pal\" (image 2)"},
      {{"fsh", "extract", "big.fsh", "--max-texture-size", "256"},
       "big.fsh: 000_big_.tga: texture 512x256 exceeds 256x256"},
      {{"art", "extract", "short.art"}, "short.art: ART image 0: 4x4 pixels are truncated"},
      {{"fsh", "pack", "ok.fsh.d"}, "000_img0.tga: truncated TGA pixels"},
      {{"art", "pack", "ok.art.d"},
       "image_000.png: PNG pixels exceed the 512 MiB working-buffer limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[2]);
    const RunResult result = trakker(dir, c.words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
  }
  // A failed extract must not create its project folder.
  EXPECT_FALSE(fs::exists(dir.path() / "bad.fsh.d"));
  EXPECT_FALSE(fs::exists(dir.path() / "two.fsh.d"));
  EXPECT_FALSE(fs::exists(dir.path() / "big.fsh.d"));
  EXPECT_FALSE(fs::exists(dir.path() / "short.art.d"));
  // Without -o these packs aim at ok.fsh and ok.art themselves, so a failed one must leave the
  // existing file as it was.
  EXPECT_TRUE(readText(dir.path() / "ok.fsh") ==
              shpi({{"img0", 0}}, {fshBlock(0x7D, 0, 1, 1, "abcd")}));
  EXPECT_TRUE(readText(dir.path() / "ok.art") == artImage(1, 1, "abcd"));
}

}  // namespace
