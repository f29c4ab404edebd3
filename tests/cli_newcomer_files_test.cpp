// What a modder's own files meet on a first hour with the tool, through the
// real binary: a model made again from its export keeps its part names, its
// material library shows the car's skin, serials finds or explains the
// installation, viv pack tells what the game will refuse in a car, and a
// texture project packs without the stream it was extracted from.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/project/compression.hpp"
#include "tests/support/carp_fixtures.hpp"
#include "tests/support/compression_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using testing::HasSubstr;

RunResult trakker(const fs::path& cwd, const std::vector<std::string>& args) {
  return runTrakker(args, {}, cwd);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The part names of an FCE4 model: the count at 0x011C, the 64-byte fields
// from 0x0E28 on, NUL-padded.
std::vector<std::string> partNames(const std::string& model) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < u32At(model, 0x011C); ++i) {
    const std::string field = model.substr(0x0E28 + 64 * i, 64);
    names.push_back(field.substr(0, field.find('\0')));
  }
  return names;
}

// The car body of the fixtures without its empty part, the second part
// renamed as the game names parts.
Model twoPartCar() {
  Model m = carModel();
  m.parts.pop_back();
  m.parts[1].name = ":TS";
  return m;
}

// --- fce create of the tool's own export --------------------------------------

TEST(NewcomerFiles, AModelMadeAgainFromItsExportKeepsItsPartNames) {
  TempDir dir;
  writeText(dir.path() / "car.fce", fceModel(twoPartCar()));
  RunResult result = trakker(dir.path(), {"fce", "extract", "car.fce", "-o", "car"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string exported = readText(dir.path() / "car/model.obj");
  ASSERT_THAT(exported, HasSubstr("\no part_000__HB\n"));
  ASSERT_THAT(exported, HasSubstr("\no part_001__TS\n"));

  result = trakker(dir.path(), {"fce", "create", "car/model.obj", "-o", "new.fce"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string created = readText(dir.path() / "new.fce");
  EXPECT_EQ(partNames(created), (std::vector<std::string>{":HB", ":TS"}));

  // Exported again, the objects have their former names, and that export
  // creates the same model byte for byte.
  result = trakker(dir.path(), {"fce", "extract", "new.fce", "-o", "again"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string again = readText(dir.path() / "again/model.obj");
  EXPECT_THAT(again, HasSubstr("\no part_000__HB\n"));
  EXPECT_THAT(again, HasSubstr("\no part_001__TS\n"));
  result = trakker(dir.path(), {"fce", "create", "again/model.obj", "-o", "twice.fce"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "twice.fce") == created);
}

TEST(NewcomerFiles, ObjectNamesGiveTheirPartNamesOrAWarning) {
  const struct {
    std::string object;
    std::string part;
    bool warned;
  } cases[] = {
      {"part_000__HB", ":HB", false},
      {"part_012__Wheel_FL", ":Wheel_FL", false},
      {"part_001___X", ":_X", false},
      {"HB2", ":HB2", false},
      {":TS", ":TS", false},
      {"part_1", ":part_1", false},
      {"part_abc__X", ":part_abc__X", false},
      {"part_003_", ":part_003_", true},
      {"part_004__", ":part_004__", true},
      {"part_005_body", ":part_005_body", true},
  };
  std::string obj = "mtllib model.mtl\nvt 0 0\n";
  std::vector<std::string> parts;
  std::string warnings;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    obj += fmt::format("o {}\nv {} 0 0\nv {} 1 0\nv {} 0 1\nf {}/1 {}/1 {}/1\n", c.object, i, i, i,
                       3 * i + 1, 3 * i + 2, 3 * i + 3);
    parts.push_back(c.part);
    if (c.warned) {
      warnings += fmt::format(
          "warning: model.obj: object \"{}\" gives no part name after a double underscore; the "
          "part is named \"{}\"\n",
          c.object, c.part);
    }
  }
  TempDir dir;
  writeText(dir.path() / "model.obj", obj);
  const RunResult result = trakker(dir.path(), {"fce", "create", "model.obj"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, warnings);
  EXPECT_EQ(partNames(readText(dir.path() / "model.fce")), parts);
}

TEST(NewcomerFiles, TwoObjectsOfOnePartNameAreStillRefused) {
  TempDir dir;
  writeText(dir.path() / "model.obj",
            "vt 0 0\no part_000__HB\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/1 3/1\n"
            "o HB\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 4/1 5/1 6/1\n");
  const RunResult result = trakker(dir.path(), {"fce", "create", "model.obj"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: duplicate FCE part name \":HB\"\n");
}

// --- textures named in the material library --------------------------------

// The map_Kd lines of a material library by the material they follow.
std::vector<std::string> textureLines(const std::string& library) {
  std::vector<std::string> found;
  std::string material;
  for (const std::string& line : linesOf(library)) {
    if (line.starts_with("newmtl ")) material = line.substr(7);
    if (line.starts_with("map_Kd ")) found.push_back(material + " " + line.substr(7));
  }
  return found;
}

std::string textureOf(const std::string& line) {
  return line.substr(line.find(' ') + 1);
}

TEST(NewcomerFiles, TheMaterialLibraryNamesThePageImagesExtractedBesideTheModel) {
  // carModel uses page 0 (flags 1), page 2 (flags 0x105) and, outside every
  // part, page 3, which no image names.
  const std::string skin = tgaFile(2, 2, filler(16, 3));
  const std::string archive =
      makeArchive({{"car.fce", fceModel(carModel())},
                   {"car00.tga", skin},
                   {"CAR02.TGA", tgaFile(1, 1, filler(4, 5))},
                   {"car.fsh", shpi({{"body", 0}}, {fshBlock(0x7D, 0, 1, 1, filler(4))})}});
  TempDir dir;
  writeText(dir.path() / "car.viv", archive);
  RunResult result = trakker(dir.path(), {"viv", "extract", "car.viv", "--sub", "-o", "car"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string library = readText(dir.path() / "car/car.fce/model.mtl");
  const std::vector<std::string> textures = textureLines(library);
  EXPECT_EQ(textures, (std::vector<std::string>{"fce_t00000000_f00000001 ../car00.tga",
                                                "fce_t00000002_f00000105 ../CAR02.TGA"}));
  for (const std::string& line : textures) {
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "car/car.fce" / textureOf(line))) << line;
  }
  EXPECT_TRUE(readText(dir.path() / "car/car.fce" / textureOf(textures[0])) == skin);
  EXPECT_THAT(library, HasSubstr("\nnewmtl fce_t00000000_f00000001\nKd 0.8 0.8 0.8\n"
                                 "map_Kd ../car00.tga\n"));

  // The OBJ import never reads the library: the archive packs back byte for byte.
  result = trakker(dir.path(), {"viv", "pack", "car", "--sub", "-o", "back.viv"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "back.viv") == archive);
}

TEST(NewcomerFiles, WithoutATGASkinThePageImageIsTheContainersImage) {
  const std::string model = fceModel(carModel());
  const std::string oneImage = shpi({{"skin", 0}}, {fshBlock(0x7D, 0, 2, 1, filler(8))});
  const std::string twoImages =
      shpi({{"dash", 0}, {"car0", 1}},
           {fshBlock(0x7D, 0, 2, 1, filler(8)), fshBlock(0x7D, 0, 1, 1, filler(4, 2))});
  const struct {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string texture;  // of page 0, relative to the model's project
  } cases[] = {
      {"the only image of car.fsh",
       {{"car.fce", model}, {"car.fsh", oneImage}},
       "../car.fsh/000_skin.tga"},
      {"an image named car0",
       {{"car.fce", model}, {"other.fsh", twoImages}},
       "../other.fsh/001_car0.tga"},
      {"a compressed container",
       {{"car.fce", model}, {"car.qfs", compressed(oneImage, 0x10FB)}},
       "../car.qfs/000_skin.tga"},
      {"a helicopter's own skin",
       {{"hel.fce", model}, {"hel00.tga", tgaFile(1, 1, filler(4))}},
       "../hel00.tga"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeText(dir.path() / "car.viv", makeArchive(c.entries));
    const RunResult result =
        trakker(dir.path(), {"viv", "extract", "car.viv", "--sub", "-o", "car"});
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path project = dir.path() / "car" / c.entries[0].first;
    const std::vector<std::string> textures = textureLines(readText(project / "model.mtl"));
    ASSERT_EQ(textures, std::vector<std::string>{"fce_t00000000_f00000001 " + c.texture});
    EXPECT_TRUE(fs::is_regular_file(project / c.texture));
  }
}

TEST(NewcomerFiles, AModelWithoutItsImagesNamesNoTexture) {
  TempDir dir;
  writeText(dir.path() / "car.fce", fceModel(carModel()));
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", fceModel(carModel())},
                                                 {"car00.tga", tgaFile(1, 1, filler(4))},
                                                 {"dash00.tga", tgaFile(1, 1, filler(4))}}));
  // A lone model, the model picked alone from its archive, and an archive
  // extracted without its projects.
  ASSERT_EQ(trakker(dir.path(), {"fce", "extract", "car.fce", "-o", "lone"}).status, 0);
  ASSERT_EQ(
      trakker(dir.path(), {"viv", "extract", "car.viv", "car.fce", "--sub", "-o", "picked"}).status,
      0);
  for (const fs::path& library :
       {dir.path() / "lone/model.mtl", dir.path() / "picked/car.fce/model.mtl"}) {
    SCOPED_TRACE(library.string());
    const std::string text = readText(library);
    EXPECT_THAT(text, HasSubstr("newmtl fce_t00000000_f00000001\nKd 0.8 0.8 0.8\n"));
    EXPECT_THAT(text, testing::Not(HasSubstr("map_Kd")));
  }
}

// --- serials in an installation ---------------------------------------------

void writeCar(const fs::path& folder, std::uint16_t serial) {
  writeCarArchive(
      folder, {{"car.fce", "model"}, {"fedata.eng", makeFedata({.carId = "C", .serial = serial})}});
}

TEST(NewcomerFiles, AnInstalledGamesEmptySaveFolderIsSkippedSilently) {
  TempDir cwd;
  writeCar(cwd.path() / "DATA/CARS/car00", 7);
  fs::create_directories(cwd.path() / "SAVEDATA/CARS");
  const RunResult listed = trakker(cwd.path(), {"serials"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(linesOf(listed.out).size(), 2u);

  // Both default folders empty: nothing found, as if neither were there.
  fs::remove_all(cwd.path() / "DATA/CARS/car00");
  const RunResult none = trakker(cwd.path(), {"serials"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "error: no car folder found; looked for ./DATA/CARS, ./SAVEDATA/CARS\n");
}

TEST(NewcomerFiles, SerialsRunInsideTheCarsFolderSuggestsTheDot) {
  TempDir cwd;
  writeCar(cwd.path() / "car00", 7);
  writeCar(cwd.path() / "car01", 8);
  const RunResult inside = trakker(cwd.path(), {"serials"});
  EXPECT_EQ(inside.status, 1);
  EXPECT_EQ(inside.out, "");
  EXPECT_EQ(inside.err,
            "error: no car folder found; looked for ./DATA/CARS, ./SAVEDATA/CARS; this folder "
            "holds car folders itself: run trakker serials .\n");

  const RunResult dot = trakker(cwd.path(), {"serials", "."});
  EXPECT_EQ(dot.status, 0) << dot.err;
  EXPECT_EQ(linesOf(dot.out).size(), 3u);
}

// --- viv pack of a car tells what the game refuses ---------------------------

std::string tga24(std::uint16_t width, std::uint16_t height) {
  std::string file = std::string("\0\0\2", 3) + std::string(9, '\0');
  file += le16s(width) + le16s(height) + std::string("\x18\x20", 2);
  file += filler(std::size_t{width} * height * 3);
  return file;
}

// Run-length coded 32-bit: one packet repeating one pixel over the image.
std::string tgaRunLength(std::uint16_t width, std::uint16_t height) {
  std::string file = std::string("\0\0\x0A", 3) + std::string(9, '\0');
  file += le16s(width) + le16s(height) + std::string("\x20\x28", 2);
  file += static_cast<char>(0x80 | (width * height - 1));
  file += std::string("\x10\x20\x30\xFF", 4);
  return file;
}

TEST(NewcomerFiles, PackingACarWarnsOfWhatTheGameRefuses) {
  const std::string sound =
      makeArchive({{"car.fce", fceModel(carModel())},
                   {"car00.tga", tgaFile(2, 2, filler(16, 3))},
                   {"carp.txt", zelkCarp()},
                   {"fedata.eng", makeFedata({.carId = "C", .serial = 6, .carClass = 2})}});
  const struct {
    std::string name;
    std::string skin;
    std::string message;
  } cases[] = {
      {"24-bit", tga24(2, 2),
       "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
       "2, 24-bit, color map 0"},
      {"run-length coded", tgaRunLength(2, 2),
       "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
       "10, 32-bit, color map 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeText(dir.path() / "car.viv", sound);
    RunResult result = trakker(dir.path(), {"viv", "extract", "car.viv", "--sub", "-o", "car"});
    ASSERT_EQ(result.status, 0) << result.err;
    result = trakker(dir.path(), {"viv", "pack", "car", "--sub", "-o", "sound.viv"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    writeText(dir.path() / "car/car00.tga", c.skin);
    result = trakker(dir.path(), {"viv", "pack", "car", "--sub", "-o", "new.viv"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "warning: car00.tga: " + c.message + "\n");
    EXPECT_TRUE(fs::exists(dir.path() / "new.viv"));

    // --validate car still refuses the archive and writes nothing.
    result = trakker(dir.path(),
                     {"viv", "pack", "car", "--sub", "-o", "checked.viv", "--validate", "car"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: car00.tga: " + c.message + "\nerror: car validation failed\n");
    EXPECT_FALSE(fs::exists(dir.path() / "checked.viv"));

    // A folder without a fedata record is no car: nothing is said.
    fs::remove(dir.path() / "car/fedata.eng");
    result = trakker(dir.path(), {"viv", "pack", "car", "--sub", "-o", "nocar.viv"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
  }
}

// --- a compressed texture project without its stored stream ------------------

// A container of one 32-bit image: 188 × 190 pixels and 66 gap bytes make the
// plain size of the game's own compressed skins, 142,986 bytes.
std::string skinContainer(std::uint32_t width, std::uint32_t height, std::size_t gap) {
  std::string pixels;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    pixels += std::string("\x20\x40", 2) + static_cast<char>(i % 7 * 30) + '\xFF';
  }
  return shpi({{"body", 0}}, {fshBlock(0x7D, 0, width, height, pixels)}, std::string(gap, '\0'));
}

// Extracted, without its stored stream, and packed: compressed anew in the
// plain type of its compression, with one warning, holding the same image;
// through fsh pack and through viv pack --sub.
void packedWithoutItsStoredStream(const std::string& container) {
  const struct {
    std::uint16_t type;
    std::string stored;
    std::uint16_t plainType;
  } kinds[] = {
      {0x10FB, "original.refpack", 0x10FB},
      {0x11FB, "original.refpack", 0x10FB},
      {0x32FB, "original.huffman", 0x30FB},
      {0x47FB, "original.pairtree", 0x46FB},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(fmt::format("type {:04X}", kind.type));
    TempDir dir;
    const std::string stream = compressed(container, kind.type);
    writeText(dir.path() / "car.fsh", stream);
    RunResult result = trakker(dir.path(), {"fsh", "extract", "car.fsh", "-o", "skin"});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(fs::remove(dir.path() / "skin" / kind.stored));

    result = trakker(dir.path(), {"fsh", "pack", "skin", "-o", "packed.fsh"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> warnings = linesOf(result.err);
    ASSERT_EQ(warnings.size(), 1u) << result.err;
    EXPECT_THAT(warnings[0], testing::StartsWith("warning: "));
    EXPECT_THAT(warnings[0],
                testing::EndsWith("skin: " + kind.stored +
                                  " is missing (the container as extracted, which an unchanged "
                                  "project packs back to byte for byte); compressed anew"));
    const std::string packed = readText(dir.path() / "packed.fsh");
    EXPECT_EQ(static_cast<std::uint8_t>(packed[0]) * 256 + static_cast<std::uint8_t>(packed[1]),
              kind.plainType);

    // The new stream holds the same container: it extracts to the same image.
    result = trakker(dir.path(), {"fsh", "extract", "packed.fsh", "-o", "again"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readText(dir.path() / "again/000_body.tga") ==
                readText(dir.path() / "skin/000_body.tga"));

    // In an archive, viv pack --sub says the same of the container's folder.
    writeText(dir.path() / "car.viv", makeArchive({{"car.fsh", stream}}));
    result = trakker(dir.path(), {"viv", "extract", "car.viv", "--sub", "-o", "car"});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(fs::remove(dir.path() / "car/car.fsh" / kind.stored));
    result = trakker(dir.path(), {"viv", "pack", "car", "--sub", "-o", "back.viv"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("car.fsh: " + kind.stored + " is missing"));
    EXPECT_EQ(linesOf(result.err).size(), 1u);
  }
}

TEST(NewcomerFiles, ATextureProjectWithoutItsStoredStreamIsCompressedAnew) {
  const std::string real = skinContainer(188, 190, 66);
  ASSERT_EQ(real.size(), 142986u);
  for (const std::string& container : {skinContainer(16, 16, 0), real}) {
    SCOPED_TRACE(fmt::format("{} bytes", container.size()));
    packedWithoutItsStoredStream(container);
  }
}

}  // namespace
