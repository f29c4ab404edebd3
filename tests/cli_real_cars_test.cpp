// viv extract --sub and viv pack --sub on cars shaped like the ones modders
// have: a sound bank as community tools write it, a texture container whose
// images share one palette, and a model of the previous game, which the tool
// does not convert and keeps as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sound_fixtures.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// A model of the previous game: its header starts with a triangle count where
// the tool's models keep their version word, and its tables follow.
std::string olderModel() {
  return le32(12) + le32(24) + le32(6) + filler(0x1F04 - 12, 5);
}

TEST(RealCars, SubExtractionKeepsWhatItCannotConvertAndPacksBackByteForByte) {
  TempDir dir;
  const CommunityBank engine = smallCommunityBank();
  const SharedShape shape{"palette last of 10", 9, 16, 2, true, false, 0x24};
  writeCarArchive(dir.path() / "car00", {{"car.fce", olderModel()},
                                         {"careng.bnk", engine.bytes},
                                         {"car00.tga", tgaFile(2, 2, filler(16, 3))},
                                         {"dash.fsh", sharedPaletteContainer(shape)}});
  const std::string archive = readText(dir.path() / "car00/car.viv");

  RunResult result = trakker(dir, {"viv", "extract", "car00/car.viv", "-o", "car", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning: car.fce: kept as a file: "), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("careng.bnk"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "car/car.fce"));
  EXPECT_TRUE(readText(dir.path() / "car/car.fce") == olderModel());
  EXPECT_TRUE(fs::is_directory(dir.path() / "car/careng.bnk"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "car/dash.fsh"));
  EXPECT_TRUE(readText(dir.path() / "car/careng.bnk/sample_003.wav") ==
              engine.wav(engine.samples.back()));

  result = trakker(dir, {"viv", "pack", "car", "-o", "same.viv", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "same.viv") == archive);

  // The model the tool cannot read is still reported by the car check.
  result = trakker(dir, {"viv", "validate", "car00/car.viv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("car.fce"), std::string::npos) << result.out;
}

}  // namespace
