// What only the Windows program does, through the real trakker.exe: UTF-16
// file names and UTF-8 words from the wide command line, standard output that
// carries bytes unchanged, a console switched to UTF-8, and files replaced
// while read-only, open in another command or mapped.
#ifdef _WIN32

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cmd/trakker/process.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"
#include "common/path_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A UTF-8 path as the file system's UTF-16 one.
fs::path wide(const std::string& utf8) {
  return common::toPath(utf8);
}

bool readOnly(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

const std::string kFolder = "Wagen \u00e9\u00e8 \u6570\u636e";  // accents and CJK
const std::string kAccented = "\u00e9t\u00e9.tga";

TEST(WindowsNames, PathsAndEntryNamesBeyondTheCodePageGoThroughTheWideCommandLine) {
  TempDir dir;
  fs::create_directories(wide(dir / kFolder));
  const std::string archive = dir / (kFolder + "/car \u00fc.viv");
  writeText(wide(archive), makeArchive({{kAccented, "acute"}, {"car.fce", "model"}}));

  const RunResult listed = runTrakker({"viv", "ls", archive});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "         5  " + kAccented + "\n         5  car.fce\n");

  const RunResult read = runTrakker({"viv", "read", archive, kAccented});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "acute");

  const std::string output = dir / (kFolder + "/\u00f8ut \u6570.fce");
  const RunResult written = runTrakker({"viv", "read", archive, kAccented, "-o", output});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(readText(wide(output)), "acute");

  writeText(wide(dir / (kFolder + "/n\u00e9u.fce")), "fresh");
  const RunResult added =
      runTrakker({"viv", "add", archive, "\u6570.fce", "n\u00e9u.fce"}, {}, wide(dir / kFolder));
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(readText(wide(archive)),
            makeArchive({{kAccented, "acute"}, {"car.fce", "model"}, {"\u6570.fce", "fresh"}}));

  const std::string missing = dir / (kFolder + "/\u00e9missing.viv");
  const RunResult failed = runTrakker({"viv", "ls", missing});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "error: open " + missing + ": no such file or directory\n");
}

TEST(WindowsOutput, EntryBytesReachStandardOutputUnchanged) {
  TempDir dir;
  const std::string bytes("line\r\nnext\nlast\r\n\x1a\r\r\n\0end", 28);
  writeText(dir / "a.viv", makeArchive({{"crlf.txt", bytes}}));
  const RunResult read = runTrakker({"viv", "read", "a.viv", "crlf.txt"}, {}, dir.path());
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, bytes);
  // Text ends its lines in a line feed alone, as elsewhere.
  const RunResult listed = runTrakker({"viv", "ls", "a.viv"}, {}, dir.path());
  EXPECT_EQ(listed.out, "        28  crlf.txt\n");
  const RunResult failed = runTrakker({"viv", "ls", "none.viv"}, {}, dir.path());
  EXPECT_EQ(failed.err, "error: open none.viv: no such file or directory\n");
}

TEST(WindowsConsole, StartingSwitchesTheConsoleToUtf8) {
  if (rerunInPseudoConsole()) return;
  const UINT before = ::GetConsoleOutputCP();
  ASSERT_TRUE(::SetConsoleOutputCP(437));
  trakker::startProcess(0, nullptr);
  EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  ::SetConsoleOutputCP(before);
}

// NUL is a device: it is written into as it is, never replaced by a file.
TEST(WindowsOutput, TheNullDeviceIsWrittenIntoAsItIs) {
  TempDir dir;
  fs::create_directories(dir / "src");
  writeText(dir / "src/a.bin", "aaaa");
  RunResult result = runTrakker({"viv", "pack", "src", "-o", "NUL"}, {}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  writeText(dir / "a.viv", makeArchive({{"car.fce", "model"}}));
  result = runTrakker({"viv", "read", "a.viv", "car.fce", "-o", "NUL"}, {}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.viv", "src"}));
}

class WindowsReplace : public testing::Test {
 protected:
  void SetUp() override {
    writeText(dir / "a.viv", archive);
    writeText(dir / "new.fce", "fresh");
  }
  RunResult run(const std::vector<std::string>& args) { return runTrakker(args, {}, dir.path()); }

  TempDir dir;
  const std::string archive = makeArchive({{"car.fce", "model"}, {"carp.txt", "params"}});
  const std::string replaced = makeArchive({{"car.fce", "fresh"}, {"carp.txt", "params"}});
};

TEST_F(WindowsReplace, ExistingAndReadOnlyFilesAreReplacedWholeAndStayReadOnly) {
  writeText(dir / "out.fce", "old content");
  RunResult result = run({"viv", "read", "a.viv", "car.fce", "-o", "out.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "out.fce"), "model");

  fs::permissions(dir / "out.fce", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(dir / "a.viv", fs::perms::owner_read | fs::perms::group_read);
  ASSERT_TRUE(readOnly(dir / "a.viv"));
  result = run({"viv", "read", "a.viv", "carp.txt", "-o", "out.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "out.fce"), "params");
  EXPECT_TRUE(readOnly(dir / "out.fce"));
  result = run({"viv", "replace", "a.viv", "car.fce", "new.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "a.viv"), replaced);
  EXPECT_TRUE(readOnly(dir / "a.viv"));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.viv", "new.fce", "out.fce"}));
}

// Another command reading the archive holds it mapped, the way the program
// reads. Windows refuses to replace a mapped file: the command fails with the
// archive and the reader's bytes whole and no temporary file left, and
// succeeds once the reader is done.
TEST_F(WindowsReplace, AnArchiveOpenInAnotherCommandIsLeftWholeUntilItIsClosed) {
  {
    const auto mapped = common::mapFile(dir / "a.viv");
    ASSERT_TRUE(mapped.has_value()) << mapped.error().message;
    const RunResult refused = run({"viv", "replace", "a.viv", "car.fce", "new.fce"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("error: replace a.viv: rename ")) << refused.err;
    EXPECT_TRUE(refused.err.ends_with(" a.viv: access denied\n")) << refused.err;
    EXPECT_EQ(readText(dir / "a.viv"), archive);
    EXPECT_EQ(std::string(mapped->span().begin(), mapped->span().end()), archive);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.viv", "new.fce"}));
  }
  const RunResult result = run({"viv", "replace", "a.viv", "car.fce", "new.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "a.viv"), replaced);
}

// The input stays mapped while the command writes its output, here over a
// file of the same folder that exists already.
TEST_F(WindowsReplace, AMappedInputStaysWhileTheCommandWritesAnotherFile) {
  writeText(dir / "b.viv", "old");
  RunResult result = run({"viv", "replace", "a.viv", "car.fce", "new.fce", "-o", "b.viv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "b.viv"), replaced);
  EXPECT_EQ(readText(dir / "a.viv"), archive);

  result = run({"viv", "extract", "a.viv", "-o", "x"});
  EXPECT_EQ(result.status, 0) << result.err;
  result = run({"viv", "pack", "x", "-o", "a.viv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "x/car.fce"), "model");
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.viv", "b.viv", "new.fce", "x"}));
}

}  // namespace

#endif
