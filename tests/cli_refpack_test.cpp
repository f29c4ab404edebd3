// Packing a changed RefPack-compressed texture container through the real
// binary compresses it again, to the sizes the game's own containers have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace testing_support;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// A 480 × 480 car skin in 32-bit pixels: painted panels of one colour between
// areas of smooth shading with a light grain, in a container of 922,000 bytes,
// the size of one the game ships compressed to 351,266.
std::string carSkinContainer() {
  std::string pixels;
  for (std::uint32_t y = 0; y < 480; ++y) {
    for (std::uint32_t x = 0; x < 480; ++x) {
      if ((x / 60 + y / 60) % 3 == 0) {
        pixels += std::string("\x1e\x3c\xc8\xff", 4);
        continue;
      }
      const auto grain = static_cast<std::uint32_t>((x * 7 + y * 13) % 11 == 0);
      pixels += static_cast<char>(x * 255 / 479);
      pixels += static_cast<char>(y / 8 * 4 + grain);
      pixels += static_cast<char>(128);
      pixels += static_cast<char>(255);
    }
  }
  return shpi({{"body", 0}}, {fshBlock(0x7D, 0, 480, 480, pixels)}, std::string(360, '\0'));
}

TEST(RefPackCommands, APackedEditOfACompressedContainerIsCompressed) {
  TempDir dir;
  const std::string container = carSkinContainer();
  ASSERT_EQ(container.size(), 922000u);
  writeText(dir.path() / "car00.fsh", refPackLiterals(container));
  RunResult result = trakker(dir, {"fsh", "extract", "car00.fsh", "-o", "skin"});
  ASSERT_EQ(result.status, 0) << result.err;

  // One pixel changes.
  std::string image = readText(dir.path() / "skin/000_body.tga");
  ASSERT_EQ(image.size(), 18u + 480 * 480 * 4);
  char& changed = image[18 + (100 * 480 + 100) * 4];
  changed = static_cast<char>(~changed);
  writeText(dir.path() / "skin/000_body.tga", image);

  result = trakker(dir, {"fsh", "pack", "skin", "-o", "packed.fsh"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string packed = readText(dir.path() / "packed.fsh");
  EXPECT_EQ(packed.substr(0, 5), "\x10\xFB" + be32(922000).substr(1));
  EXPECT_LT(packed.size(), container.size() / 4);

  result = trakker(dir, {"fsh", "extract", "packed.fsh", "-o", "again"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "again/000_body.tga") == image);
}

}  // namespace
