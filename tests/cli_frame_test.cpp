// The program's frame as users meet it: help and version, the dispatch of the
// first word, the "error: " line and exit status, and how every output file is
// written (atomically, with sensible permission bits, leaving no temporary file).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "appinfo/appinfo.hpp"
#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/frame.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::makeArchive;
using testing_support::nativePath;
using testing_support::readText;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::writeText;
using Words = std::vector<std::string>;

// The maker's notice: the second line of the version output.
std::string notice() {
  // The notice is read from a real run, so tests that use it compare the program with its own
  // version output and don't pin the notice's wording.
  const RunResult result = runTrakker({"version"});
  const auto first = result.out.find('\n');
  // Drops the first line and the closing newline. For "trakker 1\nabc\n" the size is 14 and the
  // first newline is at 9, so 14 - 9 - 2 = 3 characters are taken from index 10, which gives
  // "abc".
  return result.out.substr(first + 1, result.out.size() - first - 2);
}

// Taken directly from usageText instead of from a run, so the tests can hold the command's printed
// output against the text it should come from.
std::string helpText() {
  return trakker::usageText();
}

// The names in a folder, sorted; folders end with "/".
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator also yields names that start with a dot, so a hidden leftover would show up in
  // the exact comparisons made with this list.
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  // Directory iteration has no defined order; without the sort, comparing with a fixed list would
  // depend on the file system.
  std::sort(names.begin(), names.end());
  return names;
}

// Windows keeps no permission bits, only a read-only attribute; the Windows
// tests check that one.
#ifndef _WIN32
unsigned permissionBits(const std::string& path) {
  struct stat info {};
  // lstat describes a link itself, not the file it leads to. If the call fails, the zeroed struct
  // makes the result 0, next to the reported failure.
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  // Keeps the nine read, write and execute bits and drops the file type that st_mode also carries.
  return info.st_mode & 0777;
}
#endif

TEST(Help, PrintsTheHelpTextHoweverItIsAsked) {
  const std::string help = helpText();
  // No words at all count as a request for help. The archives named here are never created, so
  // status 0 also shows that help is answered before an input is opened, and a preceding "--" does
  // not turn -h into an ordinary word.
  const std::vector<Words> cases = {
      {},
      {"help"},
      {"help", "viv", "ls"},
      {"-h"},
      {"--help"},
      {"--help", "version"},
      // A later -h or --help wins over any command, known or not, and also
      // when it was meant as a value.
      {"viv", "ls", "car.viv", "-h"},
      {"fedata", "set", "car.viv", "car_name", "--help"},
      {"Viv", "-h"},
      {"viv", "read", "missing.viv", "x", "-o", "-h"},
      {"viv", "read", "missing.viv", "--", "-h"},
  };
  for (const Words& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = runTrakker(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, help);
    EXPECT_EQ(result.err, "");
  }
}

// The help text is made from the command table; these fixed lines catch a
// table that lost a row, a summary or the blank line between blocks.
TEST(Help, ShowsEveryCommandOfTheTableInItsBlock) {
  const std::string help = helpText();
  // The notice in the help must be the one the version command prints, and the command block must
  // follow "Usage:" with nothing in between.
  EXPECT_THAT(help, testing::StartsWith("trakker reads and edits ZELK car.viv archives.\n\n" +
                                        notice() + "\n\nUsage:\n" + trakker::helpCommands() +
                                        "Fields use snake_case names: car_id, serial,"));
  EXPECT_THAT(help, testing::EndsWith("-o patched.viv car_name \"Ferrari F50 GT\" price 500000\n"));
  const std::vector<std::string> anchors = {
      "Usage:\n  trakker serials [-json] [-lang EXT] [-sort COLUMN] [-check] [-check-off] "
      "[-color MODE] [DIR]\n      List every car found in DIR. Each immediate subfolder",
      "colors also work in PowerShell and cmd.exe.\n\n  trakker studio [-port N] [-no-browser] "
      "[DIR]\n",
      "\n\n  trakker fedata create OUTPUT [FIELD VALUE ...]\n      Create an ZELK fedata file "
      "without a donor;",
      "\n\n  trakker fedata fields\n      List every field accepted by show and set.\n\n"
      "  trakker viv ls [-json] INPUT.VIV\n  trakker viv read INPUT.VIV ENTRY [-o FILE]\n"
      "  trakker viv extract INPUT.VIV [ENTRY ...] [-o DIR] [--sub] [--validate car]\n",
      "  trakker viv rm INPUT.VIV ENTRY [-o OUTPUT.VIV]\n"
      "  trakker viv convert INPUT.VIV [-o OUTPUT.VIV]\n      Generic VIV archive utilities.",
      "report.\n\n  trakker fce|fsh|art|bnk|ctb|ltb|carp extract INPUT [-o DIR] "
      "[--max-texture-size N]\n"
      "  trakker fce|fsh|art|bnk|ctb|ltb|carp pack DIR [-o FILE] [--max-texture-size N]\n"
      "  trakker fce convert INPUT.FCE [-o OUTPUT.FCE]\n"
      "  trakker fce create INPUT.OBJ [-o OUTPUT.FCE] [--damaged DAMAGED.OBJ]\n"
      "      Standalone resource projects;",
      "EA ADPCM remains encoded binary.\n\n  trakker version\n  trakker help\n\nFields use",
  };
  // Several anchors run from the end of one block into the start of the next, so they fix the
  // order of the blocks and the blank line between them as well as the wording.
  for (const std::string& anchor : anchors) EXPECT_THAT(help, testing::HasSubstr(anchor));
  // Three newlines in a row would be two blank lines, as an empty block or summary could leave.
  EXPECT_THAT(help, testing::Not(testing::HasSubstr("\n\n\n")));
  // One synopsis line per row; the examples at the end are no synopses.
  const std::string commands = help.substr(0, help.find("\nFields use"));
  std::size_t synopses = 0;
  // The pattern needs a newline and exactly two spaces, so summary lines, which are indented by
  // six, don't count. It does not include the newline that ends a synopsis, so directly following
  // synopsis lines are each found.
  for (std::size_t at = commands.find("\n  trakker "); at != std::string::npos;
       at = commands.find("\n  trakker ", at + 1)) {
    ++synopses;
  }
  // A row whose synopsis spans two lines starting with "trakker", or that is left out of the help,
  // breaks this equality.
  EXPECT_EQ(synopses, trakker::Commands().size());
}

// The command block of the README is the table's, so that the two never part.
TEST(Help, TheReadmeListsTheCommandsOfTheTable) {
#ifndef TRAKKER_README
  GTEST_SKIP() << "the README is checked where the sources are at hand";
#else
  const std::string readme = readText(TRAKKER_README);
  const std::string heading = "## Commands\n\n```\n";
  const auto start = readme.find(heading);
  // The assertion must stop the test here: adding the heading's size to npos would wrap round to a
  // small, meaningless offset.
  ASSERT_NE(start, std::string::npos);
  const auto body = start + heading.size();
  // Searching from body skips the opening fence, which is part of the heading, and finds the
  // closing one.
  const auto end = readme.find("```\n", body);
  ASSERT_NE(end, std::string::npos);
  // The text up to the closing fence is compared byte for byte, including the newline before the
  // fence, so any change to a synopsis has to be made in the README too.
  EXPECT_EQ(readme.substr(body, end - body), trakker::commandSynopses());
  EXPECT_THAT(
      trakker::commandSynopses(),
      testing::HasSubstr("trakker viv pack DIR [-o OUTPUT.VIV] [--sub] [--validate car]\n"));
#endif
}

TEST(Help, OtherWordsThatLookLikeHelpAreNotHelp) {
  // Only the exact spellings -h and --help ask for help; one dash too few or too many leaves the
  // words to fail as an ordinary error.
  for (const Words& args : std::vector<Words>{{"viv", "ls", "-help"}, {"viv", "ls", "---h"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = runTrakker(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, testing::EndsWith("\n"));
    EXPECT_THAT(result.err, testing::HasSubstr("error: "));
  }
}

TEST(Version, PrintsProgramVersionAndNotice) {
  const std::string expected = "trakker " + appinfo::VersionText() + "\n" + notice() + "\n";
  // The expected text is built from notice() itself, so an output with a blank second line would
  // still match below; this check rules that out.
  EXPECT_FALSE(notice().empty());
  // A version word in first place wins over a later -h or --help, unlike other commands, and extra
  // words after it are ignored.
  const std::vector<Words> cases = {
      {"version"}, {"--version"}, {"-v"}, {"version", "--help"}, {"-v", "extra", "-h"},
  };
  for (const Words& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = runTrakker(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Dispatch, UnknownCommandWordsFailWithOneErrorLine) {
  struct Case {
    Words args;
    // The first word as the message shows it, with its quotes and with unprintable bytes escaped.
    std::string quoted;
    // What the message ends with: the closest command, when one is close.
    std::string suggestion = {};
  };
  // Command words are case-sensitive, and only the first word is named in the message. An empty
  // word is an unknown command, unlike no words at all, which print the help. The raw strings hold
  // a literal backslash, so the escape byte 0x1b must come out as the four characters \x1b and
  // never reach the terminal as a control code.
  std::vector<Case> cases = {
      {{"Viv"}, R"("Viv")", "; did you mean viv?"},
      {{"VIV", "ls", "car.viv"}, R"("VIV")", "; did you mean viv?"},
      {{"Help"}, R"("Help")", "; did you mean help?"},
      {{"versions"}, R"("versions")", "; did you mean version?"},
      {{"--json"}, R"("--json")"},
      {{""}, R"("")"},
      {{"x\x1b[31m"}, R"("x\x1b[31m")"},
  };
#ifndef _WIN32  // the Windows command line is UTF-16 text and cannot carry Latin-1 bytes
  // A lone 0xe9 byte is not valid UTF-8, so it must be escaped as well.
  cases.push_back({{"\xe9"}, R"("\xe9")"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult result = runTrakker(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "error: unknown command " + c.quoted + "; run trakker help" + c.suggestion + "\n");
  }
}

TEST(Dispatch, ResourceWordsReachTheirCommands) {
  for (const std::string word : {"fce", "fsh", "art", "bnk", "ctb", "ltb"}) {
    SCOPED_TRACE(word);
    // The word alone lacks its action, so it has to fail; what shows that it was dispatched is
    // that the error is some other one than "unknown command".
    const RunResult result = runTrakker({word});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, testing::StartsWith("error: "));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_THAT(result.err, testing::Not(testing::HasSubstr("unknown command")));
  }
}

// Gives each test a fresh folder with an archive and a small file to add to it. Commands run
// inside that folder, so bare names in their arguments resolve there, and archive keeps the
// original bytes for checking that an input was left alone.
class AtomicWrite : public testing::Test {
 protected:
  void SetUp() override {
    writeText(dir / "a.viv", archive);
    writeText(dir / "new.fce", "fresh");
  }
  RunResult run(const Words& args) { return runTrakker(args, {}, dir.path()); }

  TempDir dir;
  const std::string archive = makeArchive({{"car.fce", "model data"}, {"carp.txt", "params"}});
};

#ifndef _WIN32  // permission bits, the umask and symbolic links
TEST_F(AtomicWrite, NewFilesGet0644WhateverTheUmask) {
  // Under this umask a file created with 0666 would end up as 0600, so finding 0644 shows that the
  // mode is set explicitly. The umask belongs to the whole process, which is why it is restored
  // before anything is checked.
  const mode_t saved = ::umask(077);
  const RunResult read = run({"viv", "read", "a.viv", "car.fce", "-o", "out.fce"});
  const RunResult removed = run({"viv", "rm", "a.viv", "carp.txt", "-o", dir / "out.viv"});
  ::umask(saved);

  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(readText(dir / "out.fce"), "model data");
  EXPECT_EQ(permissionBits(dir / "out.fce"), 0644u);
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(readText(dir / "out.viv"), makeArchive({{"car.fce", "model data"}}));
  EXPECT_EQ(permissionBits(dir / "out.viv"), 0644u);
  // The complete listing is compared, so a temporary file of whatever name would fail the test.
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"a.viv", "new.fce", "out.fce", "out.viv"}));
}

TEST_F(AtomicWrite, ReplacedFilesKeepTheirPermissionBits) {
  // With 0444 and 0400 even the owner may not open the file for writing, so an ordinary user can
  // only succeed by putting a new file in its place.
  for (const unsigned mode : {0444u, 0400u, 0600u, 0640u, 0755u}) {
    // The trace prints the mode in decimal: 0444 appears as 292.
    SCOPED_TRACE(mode);
    writeText(dir / "a.viv", archive);
    writeText(dir / "out.fce", "old content");
    fs::permissions(dir / "out.fce", static_cast<fs::perms>(mode));
    fs::permissions(dir / "a.viv", static_cast<fs::perms>(mode));

    // An -o target and an input overwritten in place.
    const RunResult read = run({"viv", "read", "a.viv", "car.fce", "-o", "out.fce"});
    EXPECT_EQ(read.status, 0) << read.err;
    const RunResult replaced = run({"viv", "replace", "a.viv", "carp.txt", "new.fce"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;

    EXPECT_EQ(readText(dir / "out.fce"), "model data");
    EXPECT_EQ(permissionBits(dir / "out.fce"), mode);
    EXPECT_EQ(readText(dir / "a.viv"),
              makeArchive({{"car.fce", "model data"}, {"carp.txt", "fresh"}}));
    EXPECT_EQ(permissionBits(dir / "a.viv"), mode);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.viv", "new.fce", "out.fce"}));
    fs::remove(dir / "out.fce");
    // The next round rewrites a.viv with writeText, which an ordinary user could not do while the
    // file is read-only; out.fce is removed for the same reason.
    fs::permissions(dir / "a.viv", fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(AtomicWrite, ALinkedTargetLendsThePermissionBitsOfTheFileItNames) {
  writeText(dir / "real.fce", "old");
  fs::permissions(dir / "real.fce", static_cast<fs::perms>(0600));
  fs::create_symlink("real.fce", dir / "link.fce");
  const RunResult result = run({"viv", "read", "a.viv", "car.fce", "-o", "link.fce"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir / "link.fce"), "model data");
  // 0600 differs from the 0644 a new file gets, so the bits must come from real.fce. As
  // permissionBits does not follow links, it also shows that link.fce is now a regular file: on
  // Linux a link reports 0777.
  EXPECT_EQ(permissionBits(dir / "link.fce"), 0600u);
}
#endif

TEST_F(AtomicWrite, AMissingFolderFailsAndCreatesNothing) {
  // Covers one missing folder, two missing levels given by full path, and an output that ends in a
  // slash and so has no file name.
  const std::vector<Words> cases = {
      {"viv", "read", "a.viv", "car.fce", "-o", "missing/out.fce"},
      {"viv", "rm", "a.viv", "car.fce", "-o", dir / "missing/deeper/out.viv"},
      {"viv", "add", "a.viv", "x.fce", "new.fce", "-o", "missing/"},
  };
  for (const Words& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, testing::StartsWith("error: "));
    // The path may be echoed as typed or with the system's own separators.
    EXPECT_THAT(result.err, testing::AnyOf(testing::HasSubstr("missing/"),
                                           testing::HasSubstr(nativePath("missing/"))));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(readText(dir / "a.viv"), archive);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.viv", "new.fce"}));
  }
}

TEST_F(AtomicWrite, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
  // The target is a folder: the temporary file is written, the rename fails.
  fs::create_directory(dir / "out.fce");
  // Content inside the folder shows that the target was neither emptied nor replaced.
  writeText(dir / "out.fce/keep", "kept");
  for (const Words& args : std::vector<Words>{{"viv", "read", "a.viv", "car.fce", "-o", "out.fce"},
                                              {"viv", "rm", "a.viv", "car.fce", "-o", "out.fce"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, testing::StartsWith("error: "));
    EXPECT_THAT(result.err, testing::HasSubstr("out.fce"));
    // The slash after out.fce confirms that it is still a folder, and the list shows nothing left
    // beside it; the next check does the same for its inside.
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.viv", "new.fce", "out.fce/"}));
    EXPECT_EQ(listing(dir / "out.fce"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(readText(dir / "a.viv"), archive);
  }
}

}  // namespace
