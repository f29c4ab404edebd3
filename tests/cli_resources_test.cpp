// The resource commands through the real binary, on engine curve tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The tool runs with dir as its working directory, so relative names in args, and outputs named
// after them, land in the temporary folder.
RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// Each step works on the folder the step before left: extract splits the table, pack joins it to
// the same 1500 bytes, and one edited number then changes one byte.
TEST(ResourceCommands, ExtractThenPackGivesTheTableBack) {
  TempDir dir;
  const std::string table = curveTable();
  writeText(dir.path() / "engine.ctb", table);

  RunResult result = trakker(dir, {"ctb", "extract", "engine.ctb"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "extracted engine.ctb to engine.ctb.d\n");
  EXPECT_EQ(result.err, "");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path() / "engine.ctb.d")) {
    files.push_back(entry.path().filename().string());
  }
  // A directory iterator gives entries in no fixed order, so the names are sorted before the
  // comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".zelkresource.json", "curve_00.json", "curve_01.json",
                                             "header.bin", "opaque_00000590.bin"}));
  const std::string curve = readText(dir.path() / "engine.ctb.d/curve_00.json");
  EXPECT_TRUE(curve.starts_with("[\n  ")) << curve.substr(0, 20);
  EXPECT_TRUE(curve.ends_with("\n]\n"));

  // With the source gone, the table read below can come from pack alone. Without -o, pack drops .d
  // from the folder name: engine.ctb.d gives engine.ctb.
  fs::remove(dir.path() / "engine.ctb");
  result = trakker(dir, {"ctb", "pack", "engine.ctb.d"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string folder = (dir.path() / "engine.ctb.d").string();
  const std::string output = (dir.path() / "engine.ctb").string();
  EXPECT_EQ(result.out, "packed " + folder + " into " + output + " (1500 bytes)\n");
  EXPECT_TRUE(readText(dir.path() / "engine.ctb") == table);

  // An edited value lands in its byte and nowhere else.
  std::string edited = readText(dir.path() / "engine.ctb.d/curve_01.json");
  // The whole run of digits of the first number is replaced, so a value of one digit or of three
  // becomes 255 alike.
  const std::size_t first = edited.find_first_of("0123456789");
  edited.replace(first, edited.find_first_not_of("0123456789", first) - first, "255");
  writeText(dir.path() / "engine.ctb.d/curve_01.json", edited);
  // The project records the format it was extracted from, so ltb refuses a folder made by ctb.
  result = trakker(dir, {"ltb", "pack", "engine.ctb.d", "-o", "out.ltb"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "error: unsupported resource project version/format 1/\"ctb\" (expected ltb)\n");
  result = trakker(dir, {"ctb", "pack", "engine.ctb.d", "-o", "engine.ctb.d/out.ctb"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string expected = table;
  // Byte 912 holds the first value of curve_01, and 255 is stored there as the single byte 0xFF.
  expected[912] = '\xff';
  EXPECT_TRUE(readText(dir.path() / "engine.ctb.d/out.ctb") == expected);
  // The output inside the folder is not read into the project when packed again.
  result = trakker(dir, {"ctb", "pack", "engine.ctb.d", "-o", "engine.ctb.d/out.ctb"});
  EXPECT_EQ(result.status, 0) << result.err;
}

// The folder name model has no .d to drop, so pack adds the extension of its command and writes
// model.ltb.
TEST(ResourceCommands, NamesTheirOutputsAfterTheirInputs) {
  TempDir dir;
  writeText(dir.path() / "a.ltb", curveTable());
  RunResult result = trakker(dir, {"ltb", "extract", "a.ltb", "-o", "model"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "extracted a.ltb to model\n");
  result = trakker(dir, {"ltb", "pack", "model"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "model.ltb") == curveTable());
}

TEST(ResourceCommands, RefuseWhatTheyCannotDo) {
  TempDir dir;
  // At 404 bytes the file is longer than the 0x168 = 360 bytes of the header, but its first four
  // bytes are CRDl in reverse order.
  writeText(dir.path() / "bad.ctb", "lDRC" + std::string(400, '\0'));
  fs::create_directories(dir.path() / "empty.d");
  fs::create_directories(dir.path() / "linked.d");
  writeText(dir.path() / "linked.d/.zelkresource.json", "{}");
  const std::string general = "usage: trakker ctb extract INPUT [-o DIR] | pack DIR [-o FILE]";
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // A missing or unknown verb gets the usage of the whole command, while wrong arguments to a
  // known verb get the usage of that verb. The limit of -1 is refused that way before the bad
  // content of bad.ctb is reported.
  std::vector<Case> cases = {
      {{"ctb"}, general},
      {{"ctb", "create", "x.obj"}, general},
      {{"fce"}, "usage: trakker fce extract INPUT [-o DIR] | pack DIR [-o FILE]"},
      {{"ctb", "extract"}, "usage: trakker ctb extract INPUT [-o OUTPUT] [--max-texture-size N]"},
      {{"ctb", "extract", "bad.ctb", "--max-texture-size", "-1"},
       "usage: trakker ctb extract INPUT [-o OUTPUT] [--max-texture-size N]"},
      {{"ctb", "pack", "a", "b"},
       "usage: trakker ctb pack INPUT [-o OUTPUT] [--max-texture-size N]"},
      {{"ctb", "extract", "bad.ctb"},
       "bad.ctb: expected CRDl engine curve table with a 0x168-byte header"},
      {{"ctb", "extract", "missing.ctb"}, "open missing.ctb: no such file or directory"},
      {{"ctb", "pack", "empty.d"},
       (dir.path() / "empty.d").string() +
           ": missing .zelkresource.json; use ctb extract to create a resource project"},
  };
#ifndef _WIN32  // symbolic links need administrator rights or developer mode on Windows
  // The link leads to a device, not a regular file. The error names the link itself and comes
  // before any complaint about the bare {} in the project file.
  fs::create_symlink("/dev/null", dir.path() / "linked.d/device.bin");
  cases.push_back({{"ctb", "pack", "linked.d"},
                   (dir.path() / "linked.d/device.bin").string() + " is not a regular file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const RunResult result = trakker(dir, c.words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
  }
  // A refused command leaves no output behind, neither the folder extract would make nor the file
  // pack would name by dropping .d from empty.d.
  EXPECT_FALSE(fs::exists(dir.path() / "bad.ctb.d"));
  EXPECT_FALSE(fs::exists(dir.path() / "empty"));
}

}  // namespace
