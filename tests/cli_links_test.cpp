// Links, long names and half-done work, as every file system has them: an
// input reached through a link, a link where the output goes, a name longer
// than the file system takes and an extraction that fails part way.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A symbolic link; on Windows made by the system itself, as the standard
// library there does not make them.
std::error_code makeSymlink(const fs::path& target, const fs::path& link) {
  std::error_code error;
#ifdef _WIN32
  const fs::path whole = (link.parent_path() / target).lexically_normal();
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                      (fs::is_directory(whole) ? SYMBOLIC_LINK_FLAG_DIRECTORY : DWORD{0});
  if (::CreateSymbolicLinkW(link.c_str(), whole.c_str(), flags) == 0) {
    error.assign(static_cast<int>(::GetLastError()), std::system_category());
  } else if (!fs::exists(link)) {
    // Wine reports the link made but leaves nothing to follow.
    error = std::make_error_code(std::errc::not_supported);
  }
#else
  fs::create_symlink(target, link, error);
#endif
  return error;
}

std::error_code makeHardLink(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_hard_link(target, link, error);
  return error;
}

// Makes a link, or skips the test where the system does not let this user
// make one (Windows without the right to create symbolic links).
#define MAKE_LINK_OR_SKIP(made)                                             \
  do {                                                                      \
    if (const std::error_code linkError = made) {                           \
      GTEST_SKIP() << "links cannot be made here: " << linkError.message(); \
    }                                                                       \
  } while (false)

// A link of either kind to the archive, inside the output folder, where an
// entry of the same name would go: the archive stays, the entry gets a
// unique name.
TEST(Links, AnArchiveReachedThroughALinkIsNeverItsOwnEntrysTarget) {
  const std::string archive = makeArchive({{"car.viv", "inner"}, {"b.bin", "b"}});
  for (const bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic);
    TempDir dir;
    fs::create_directories(dir.path() / "out");
    writeText(dir.path() / "out/car.viv", archive);
    if (symbolic) {
      MAKE_LINK_OR_SKIP(makeSymlink(fs::path("out") / "car.viv", dir.path() / "link.viv"));
    } else {
      MAKE_LINK_OR_SKIP(
          makeHardLink(dir.path() / fs::path("out") / "car.viv", dir.path() / "link.viv"));
    }
    const RunResult result =
        runTrakker({"viv", "extract", "link.viv", "-o", "out"}, {}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readText(dir.path() / "out/car.viv"), archive);
    EXPECT_EQ(readText(dir.path() / "out/car (2).viv"), "inner");
    EXPECT_EQ(readText(dir.path() / "link.viv"), archive);
  }
}

TEST(Links, FceCreateRefusesToWriteOverItsInputs) {
  TempDir dir;
  writeText(dir.path() / "m.obj", "v 0 0 0\n");
  writeText(dir.path() / "d.obj", "v 0 0 0\n");
  MAKE_LINK_OR_SKIP(makeSymlink("m.obj", dir.path() / "link.fce"));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"fce", "create", "m.obj", "-o", "m.obj"},
       "error: output m.obj would overwrite the input m.obj\n"},
      {{"fce", "create", "m.obj", "-o", "link.fce"},
       "error: output link.fce would overwrite the input m.obj\n"},
      {{"fce", "create", "m.obj", "--damaged", "d.obj", "-o", "d.obj"},
       "error: output d.obj would overwrite the input d.obj\n"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = runTrakker(args, {}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, error);
    EXPECT_EQ(readText(dir.path() / "m.obj"), "v 0 0 0\n");
    EXPECT_EQ(readText(dir.path() / "d.obj"), "v 0 0 0\n");
  }
}

// Names longer than a file system takes are shortened to unique names that
// keep their extension; the manifest keeps the real names.
TEST(Links, LongEntryNamesAreShortenedAndPackBack) {
  TempDir dir;
  const std::string first = std::string(300, 'L') + ".bin";
  const std::string second = std::string(300, 'L') + "x.bin";
  const std::string archive = makeArchive({{"a.txt", "a"}, {first, "one"}, {second, "two"}});
  writeText(dir.path() / "in.viv", archive);
  const RunResult result = runTrakker({"viv", "extract", "in.viv", "-o", "out"}, {}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> names = filesIn(dir.path() / "out");
  ASSERT_EQ(names.size(), 4U);
  std::vector<std::string> contents;
  for (const std::string& name : names) {
    EXPECT_LE(name.size(), 255U) << name;
    if (name.starts_with("LLL")) {
      EXPECT_TRUE(name.ends_with(".bin")) << name;
      contents.push_back(readText(dir.path() / "out" / name));
    }
  }
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"one", "two"}));
  EXPECT_NE(readText(dir.path() / "out/.trakker.json").find(second), std::string::npos);
  ASSERT_EQ(runTrakker({"viv", "pack", "out", "-o", "back.viv"}, {}, dir.path()).status, 0);
  EXPECT_EQ(readText(dir.path() / "back.viv"), archive);
}

// An extraction that fails on its last entry replaces nothing of an earlier one.
TEST(Links, AFailedExtractionLeavesTheFolderAsItWas) {
  TempDir dir;
  writeText(dir.path() / "old.viv", makeArchive({{"a.bin", "old a"}, {"b.bin", "old b"}}));
  ASSERT_EQ(runTrakker({"viv", "extract", "old.viv", "-o", "out"}, {}, dir.path()).status, 0);
  const std::string manifest = readText(dir.path() / "out/.trakker.json");
  fs::create_directories(dir.path() / "out/c.bin");
  writeText(dir.path() / "out/c.bin/keep", "keep");
  writeText(dir.path() / "new.viv",
            makeArchive({{"a.bin", "new a"}, {"b.bin", "new b"}, {"c.bin", "new c"}}));
  const RunResult result = runTrakker({"viv", "extract", "new.viv", "-o", "out"}, {}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: " + nativePath("out/c.bin") + " is a directory\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(readText(dir.path() / "out/a.bin"), "old a");
  EXPECT_EQ(readText(dir.path() / "out/b.bin"), "old b");
  EXPECT_EQ(readText(dir.path() / "out/.trakker.json"), manifest);
  EXPECT_EQ(filesIn(dir.path() / "out"),
            (std::vector<std::string>{".trakker.json", "a.bin", "b.bin", "c.bin"}));
}

// A link where a project folder or a project file goes is replaced; nothing
// is written where it led.
TEST(Links, LinksWhereAProjectGoesAreReplacedNotFollowed) {
  TempDir dir;
  const std::string archive = makeArchive({{"engine.ctb", curveTable()}, {"a.txt", "a"}});
  writeText(dir.path() / "car.viv", archive);
  fs::create_directories(dir.path() / "elsewhere");
  writeText(dir.path() / "elsewhere/.zelkresource.json", "theirs");
  writeText(dir.path() / "outside.json", "outside");
  fs::create_directories(dir.path() / "out");
  MAKE_LINK_OR_SKIP(makeSymlink(fs::path("..") / "elsewhere", dir.path() / "out/engine.ctb"));
  RunResult result =
      runTrakker({"viv", "extract", "car.viv", "--sub", "-o", "out"}, {}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::is_symlink(dir.path() / "out/engine.ctb"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "out/engine.ctb"));
  EXPECT_EQ(filesIn(dir.path() / "elsewhere"), (std::vector<std::string>{".zelkresource.json"}));
  EXPECT_EQ(readText(dir.path() / "elsewhere/.zelkresource.json"), "theirs");

  fs::remove(dir.path() / "out/engine.ctb/.zelkresource.json");
  MAKE_LINK_OR_SKIP(makeSymlink(fs::path("..") / ".." / "outside.json",
                                dir.path() / "out/engine.ctb/.zelkresource.json"));
  result = runTrakker({"viv", "extract", "car.viv", "--sub", "-o", "out"}, {}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::is_symlink(dir.path() / "out/engine.ctb/.zelkresource.json"));
  EXPECT_EQ(readText(dir.path() / "outside.json"), "outside");
  ASSERT_EQ(runTrakker({"viv", "pack", "out", "--sub", "-o", "back.viv"}, {}, dir.path()).status,
            0);
  EXPECT_EQ(readText(dir.path() / "back.viv"), archive);
}

}  // namespace
