// Texture containers stored in each compression of the series, through the
// real binary: fsh extract and pack, viv extract --sub and pack --sub. The
// containers have the plain size of the game's own compressed ones (142,986
// bytes) and a small one; each is compressed here by the encoder of its kind.
// Unchanged they pack back byte for byte; edited, in their own compression.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/project/compression.hpp"
#include "tests/support/compression_fixtures.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

constexpr std::size_t kRealPlainSize = 142986;
constexpr std::size_t kSmallPlainSize = 16 + 8 + 16 + 16 * 16 * 4;

// A container of one 32-bit image, shaded with a light grain like a car
// skin: 188 × 190 pixels and 66 gap bytes make the real size.
std::string skin(std::uint32_t width, std::uint32_t height, std::size_t gap) {
  std::string pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto grain = static_cast<std::uint32_t>((x * 7 + y * 13) % 11 == 0);
      const bool panel = (x / 40 + y / 40) % 3 == 0;
      pixels += static_cast<char>(panel ? 0x1E : x * 255 / width);
      pixels += static_cast<char>(panel ? 0x3C : y / 4 * 4 + grain);
      pixels += static_cast<char>(panel ? 0xC8 : 128 + (x + y) % 5);
      pixels += static_cast<char>(255);
    }
  }
  return shpi({{"body", 0}}, {fshBlock(0x7D, 0, width, height, pixels)}, std::string(gap, '\0'));
}

struct Kind {
  std::uint16_t type;
  std::string name;        // the manifest's "compression"; none for RefPack
  std::string storedName;  // the project file holding the stream as read
  // Where the unpacked size begins and how wide it is.
  std::size_t sizeAt;
  std::size_t sizeWidth;
};

const std::vector<Kind> kKinds = {
    {0x30FB, "huffman", "original.huffman", 2, 3},
    {0x32FB, "huffman", "original.huffman", 2, 3},
    {0x34FB, "huffman", "original.huffman", 2, 3},
    {0x31FB, "huffman", "original.huffman", 5, 3},
    {0x46FB, "pair-tree", "original.pairtree", 2, 3},
    {0x47FB, "pair-tree", "original.pairtree", 5, 3},
    {0x11FB, "", "original.refpack", 5, 3},
    {0x90FB, "", "original.refpack", 2, 4},
};

std::size_t bigEndian(const std::string& bytes, std::size_t at, std::size_t width) {
  std::size_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value = value * 256 + static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

std::string typeOf(const std::string& stream) {
  return stream.substr(0, 2);
}

TEST(CompressionCommands, EveryKindExtractsAndPacksBackByteForByte) {
  const struct {
    std::string container;
    std::size_t plainSize;
  } containers[] = {{skin(16, 16, 0), kSmallPlainSize}, {skin(188, 190, 66), kRealPlainSize}};
  for (const Kind& kind : kKinds) {
    for (const auto& [container, plainSize] : containers) {
      SCOPED_TRACE(fmt::format("type {:04X}, {} bytes", kind.type, plainSize));
      ASSERT_EQ(container.size(), plainSize);
      TempDir dir;
      const std::string stream = compressed(container, kind.type);
      ASSERT_EQ(bigEndian(stream, 0, 2), kind.type);
      ASSERT_EQ(bigEndian(stream, kind.sizeAt, kind.sizeWidth), plainSize);
      writeText(dir.path() / "car00.fsh", stream);

      RunResult result = trakker(dir, {"fsh", "extract", "car00.fsh", "-o", "skin"});
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(readText(dir.path() / "skin" / kind.storedName) == stream);
      const std::string manifest = readText(dir.path() / "skin/.zelkresource.json");
      if (kind.name.empty()) {
        EXPECT_THAT(manifest, testing::Not(testing::HasSubstr("\"compression\"")));
      } else {
        EXPECT_THAT(manifest, testing::HasSubstr("\"" + kind.name + "\""));
      }
      result = trakker(dir, {"fsh", "pack", "skin", "-o", "packed.fsh"});
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(readText(dir.path() / "packed.fsh") == stream);

      // In an archive, through the sub-projects.
      const std::string archive = makeArchive({{"car00.fsh", stream}, {"car.txt", "car"}});
      writeText(dir.path() / "car.viv", archive);
      result = trakker(dir, {"viv", "extract", "car.viv", "--sub", "-o", "car"});
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(fs::is_directory(dir.path() / "car/car00.fsh"));
      EXPECT_TRUE(readText(dir.path() / "car/car00.fsh" / kind.storedName) == stream);
      result = trakker(dir, {"viv", "pack", "car", "--sub", "-o", "back.viv"});
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(readText(dir.path() / "back.viv") == archive);
    }
  }
}

TEST(CompressionCommands, AnEditedContainerIsPackedInItsOwnCompression) {
  const std::string container = skin(188, 190, 66);
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(fmt::format("type {:04X}", kind.type));
    TempDir dir;
    const std::string stream = compressed(container, kind.type);
    writeText(dir.path() / "car00.fsh", stream);
    RunResult result = trakker(dir, {"fsh", "extract", "car00.fsh", "-o", "skin"});
    ASSERT_EQ(result.status, 0) << result.err;

    std::string image = readText(dir.path() / "skin/000_body.tga");
    ASSERT_EQ(image.size(), 18u + 188 * 190 * 4);
    char& changed = image[18 + (100 * 188 + 100) * 4];
    changed = static_cast<char>(~changed);
    writeText(dir.path() / "skin/000_body.tga", image);

    result = trakker(dir, {"fsh", "pack", "skin", "-o", "packed.fsh"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string packed = readText(dir.path() / "packed.fsh");
    EXPECT_EQ(typeOf(packed), typeOf(stream));
    EXPECT_EQ(bigEndian(packed, kind.sizeAt, kind.sizeWidth), kRealPlainSize);
    EXPECT_LE(packed.size(), stream.size() * 105 / 100);
    EXPECT_LT(packed.size(), container.size());

    result = trakker(dir, {"fsh", "extract", "packed.fsh", "-o", "again"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readText(dir.path() / "again/000_body.tga") == image);
    EXPECT_TRUE(fs::exists(dir.path() / "again" / kind.storedName));
  }
}

TEST(CompressionCommands, HostileStreamsFailWithOneErrorLine) {
  const struct {
    std::string stream;
    std::string message;
  } cases[] = {
      {std::string("\x46\xFB\x00\x00\x08\xFF\x01\x80\x80\x61", 10) + std::string(4, '\x80'),
       "pair tree node 0x80 refers to itself"},
      // Lengths without codes (num 0 = 1 00 each) past the longest.
      {std::string("\x30\xFB\x00\x00\x08\x43", 6) + "\x92\x49\x24\x92\x49\x24\x92\x49\x24",
       "Huffman code table never ends"},
      {std::string("\x30\xFB\x00\x00\x08\x43\x00\x00\x00\x00\x00\x00\x00\x00", 14),
       "Huffman number is too long"},
      {std::string("\xB0\xFB\x7F\xFF\xFF\xFF\x43\x00", 8),
       "Huffman header states 2147483647 bytes, more than the 512 MiB working-buffer limit"},
      {std::string("\x46\xFB\x10\x00\x00\xFF\x00\x61\xFF\x00", 10),
       "pair tree length 1 does not match header 1048576"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    writeText(dir.path() / "bad.fsh", c.stream);
    const RunResult result = trakker(dir, {"fsh", "extract", "bad.fsh", "-o", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: bad.fsh: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
}

// The manifest's checksum of the decoded container tells a changed project
// from an unchanged one, so only an unchanged one decodes its stored stream:
// past its header, the stream of a changed one is never read, while a stored
// stream that no longer holds the unchanged container is still refused.
TEST(CompressionCommands, OnlyAnUnchangedProjectDecodesItsStoredStream) {
  const std::string container = skin(16, 16, 0);
  TempDir dir;
  const std::string stream = compressed(container, 0x10FB);
  writeText(dir.path() / "car00.fsh", stream);
  ASSERT_EQ(trakker(dir, {"fsh", "extract", "car00.fsh", "-o", "skin"}).status, 0);
  std::string damaged = stream;
  std::fill(damaged.begin() + 5, damaged.end(), '\xFF');
  writeText(dir.path() / "skin/original.refpack", damaged);

  RunResult result = trakker(dir, {"fsh", "pack", "skin", "-o", "unchanged.fsh"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, testing::StartsWith("error: original.refpack: "));
  EXPECT_FALSE(fs::exists(dir.path() / "unchanged.fsh"));

  std::string image = readText(dir.path() / "skin/000_body.tga");
  image[18] = static_cast<char>(~image[18]);
  writeText(dir.path() / "skin/000_body.tga", image);
  result = trakker(dir, {"fsh", "pack", "skin", "-o", "changed.fsh"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto decoded = resources::decompress(common::asBytes(readText(dir.path() / "changed.fsh")));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes.size(), container.size());
  EXPECT_NE(std::string(decoded->bytes.begin(), decoded->bytes.end()), container);

  writeText(dir.path() / "skin/original.refpack", "\x30\xFB\x00\x00\x10");
  result = trakker(dir, {"fsh", "pack", "skin", "-o", "other.fsh"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: original.refpack: not a refpack stream\n");
}

// A project whose stored stream was swapped for one of another compression
// is refused rather than packed in the wrong one.
TEST(CompressionCommands, AStoredStreamOfAnotherKindIsRefused) {
  TempDir dir;
  const std::string container = skin(16, 16, 0);
  writeText(dir.path() / "car00.fsh", compressed(container, 0x30FB));
  ASSERT_EQ(trakker(dir, {"fsh", "extract", "car00.fsh", "-o", "skin"}).status, 0);
  writeText(dir.path() / "skin/original.huffman", compressed(container, 0x46FB));
  const RunResult result = trakker(dir, {"fsh", "pack", "skin", "-o", "packed.fsh"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: original.huffman: expected a Huffman stream\n");
}

}  // namespace
