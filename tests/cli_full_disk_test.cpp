// Extractions onto a disk that is full: each fails with one error line and
// leaves no folder it made behind. The full disk is a small tmpfs, mounted in
// a mount namespace of the test's own (as the superuser, or as anyone in a
// user namespace), filled up before the command runs; where neither can be
// had, as on Windows, the tests are skipped.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/sound_fixtures.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

struct FullDiskRun {
  int status = -1;  // of the command; 77 when no tmpfs could be mounted
  std::string out;
  std::string err;
  std::string left;  // what the full disk holds afterwards, one name a line
};

std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs command (with $T standing for the trakker binary) in dir, where the
// folder full is a tmpfs already filled to its last byte, and the folder
// full/old existed before. The names on it are listed before the namespace,
// and with it the tmpfs, goes.
FullDiskRun onFullDisk(const TempDir& dir, const std::string& command) {
  fs::create_directories(dir.path() / "full");
  const std::string inside =
      "mount -t tmpfs -o size=64k tmpfs full || exit 77; mkdir full/old; "
      "head -c 1048576 /dev/zero > full/fill 2> /dev/null; "
      "(" +
      command +
      ") > out.txt 2> err.txt; echo $? > status.txt; "
      "find full -mindepth 1 | sort > left.txt";
  const std::string script = "cd " + shellQuote(dir.path().string()) +
                             " && export T=" + shellQuote(TRAKKER_BINARY) +
                             " && timeout 60 unshare --user --map-root-user --mount sh -c " +
                             shellQuote(inside) + " 2> /dev/null";
  FullDiskRun run;
  const int status = std::system(script.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.status = std::stoi(readText(dir.path() / "status.txt"));
  run.out = readText(dir.path() / "out.txt");
  run.err = readText(dir.path() / "err.txt");
  run.left = readText(dir.path() / "left.txt");
  return run;
}

bool fullDiskAvailable() {
  TempDir dir;
  return onFullDisk(dir, "true").status == 0;
}

// One line, "error: ", that names the full disk.
void expectFullDiskError(const FullDiskRun& run) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("error: ")) << run.err;
  EXPECT_TRUE(run.err.ends_with(": no space left on device\n")) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

constexpr std::string_view kUntouched = "full/fill\nfull/old\n";

struct Resource {
  std::string format;
  std::string bytes;
};

std::vector<Resource> resources() {
  return {
      {"fsh", shpi({{"tex0", 0}}, {fshBlock(0x7D, 0, 4, 4, filler(64))})},
      {"art", artImage(2, 2, filler(16))},
      {"bnk", smallCommunityBank().bytes},
      {"ctb", curveTable()},
      {"ltb", curveTable()},
      {"fce", fceModel(carModel())},
  };
}

TEST(FullDisk, ResourceExtractionLeavesNoFolderItMade) {
  if (!fullDiskAvailable()) GTEST_SKIP() << "no tmpfs can be mounted here";
  for (const Resource& resource : resources()) {
    SCOPED_TRACE(resource.format);
    TempDir dir;
    const std::string input = "input." + resource.format;
    writeText(dir.path() / input, resource.bytes);
    const std::string extract = "$T " + resource.format + " extract " + input;

    // A new folder and its new parent go again; an existing folder stays.
    const FullDiskRun made = onFullDisk(dir, extract + " -o full/new/project");
    expectFullDiskError(made);
    EXPECT_EQ(made.left, kUntouched);
    const FullDiskRun old = onFullDisk(dir, extract + " -o full/old");
    expectFullDiskError(old);
    EXPECT_EQ(old.left, kUntouched);

    // The same input on a disk with room is extracted.
    const RunResult fine = runTrakker({resource.format, "extract", input}, {}, dir.path());
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_TRUE(fs::is_regular_file(dir.path() / (input + ".d") / ".zelkresource.json"));
  }
}

TEST(FullDisk, ArchiveExtractionLeavesNoFolderItMade) {
  if (!fullDiskAvailable()) GTEST_SKIP() << "no tmpfs can be mounted here";
  TempDir dir;
  writeText(dir.path() / "car.viv", makeArchive({{"carp.txt", testing_support::zelkCarp()},
                                                 {"car00.fsh", resources()[0].bytes}}));
  for (const std::string flags : {"", " --sub", " car00.fsh --sub"}) {
    SCOPED_TRACE(flags);
    const FullDiskRun run = onFullDisk(dir, "$T viv extract car.viv" + flags + " -o full/a/b");
    expectFullDiskError(run);
    EXPECT_EQ(run.left, kUntouched);
  }
}

}  // namespace

#endif
