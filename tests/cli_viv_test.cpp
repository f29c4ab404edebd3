// The archive entry commands run as users run them: viv ls, read, replace, add
// and rm, their messages and usage texts, and what they leave on disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.hpp"

namespace {

using testing_support::be32;
using testing_support::makeArchive;
using testing_support::readText;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::writeText;
using Words = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The explicit length is needed because the bytes start with a NUL: built from the bare literal,
// the string would end there and be empty. NUL, CR LF and 0x1a are also bytes that text-mode
// streams can stop at or alter, so they show whether data passes through unchanged.
const std::string kBinary("\0\x01\xff\r\n\x1a", 6);

// Tests use these by index as well as by name, so order matters: dropping kEntries[1], for
// example, stands for removing CARP.TXT. The mixed case of the names lets lookups in another case
// be tried, and the last entry covers zero-length data.
const Entries kEntries = {
    {"car.fce", "twelve bytes"},
    {"CARP.TXT", "speed=1\r\n"},
    {"tex.bin", kBinary},
    {"empty.dat", ""},
};

// Sixteen bytes: the magic, a size word of 16, an entry count of 0 and a second size word of 16,
// with no directory records or data after them.
const std::string kEmptyArchive = "BIGF" + be32(16) + be32(0) + be32(16);

class VivCommand : public testing::Test {
 protected:
  // Runs before each test. out.viv is deliberately not an archive: its fixed text is a marker that
  // expectFailure looks for to prove that no output was written.
  void SetUp() override {
    writeText(dir / "a.viv", makeArchive(kEntries));
    writeText(dir / "new.fce", "fresh");
    writeText(dir / "out.viv", "previous output");
  }

  // Runs in the test's folder, so that paths in messages read as typed.
  RunResult run(const Words& args) { return runTrakker(args, {}, dir.path()); }
  std::string file(const std::string& name) { return readText(dir / name); }

  // Standard output must match byte for byte and standard error must be empty, so a stray warning
  // fails the test too. What lands on disk is not checked here; callers compare the files
  // themselves.
  void expectSuccess(const Words& args, const std::string& out) {
    // Many calls come from loops over cases and share one source line, so the argument words in
    // the trace are what tells a failing case apart.
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, out);
  }

  // A failing command prints one error line and leaves its input and any -o target alone.
  void expectFailure(const Words& args, const std::string& error) {
    SCOPED_TRACE(testing::PrintToString(args));
    // Read at call time rather than compared with kEntries, because a test may have put another
    // archive in a.viv first. out.viv has no such freedom: it must still hold the text from SetUp
    // when this is called.
    const std::string before = file("a.viv");
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The whole error text must match, so failures that print more than one line, or whose wording
    // is only partly fixed, call run directly and check the pieces.
    EXPECT_EQ(result.err, "error: " + error + "\n");
    EXPECT_EQ(file("a.viv"), before);
    EXPECT_EQ(file("out.viv"), "previous output");
  }

  // GoogleTest builds a new fixture object for each test, so changes made to the archive add up
  // within one test but do not carry over to the next.
  TempDir dir;
};

TEST_F(VivCommand, GroupUsageAndUnknownWords) {
  expectFailure({"viv"},
                "usage: trakker viv ls|read|extract|pack|validate|replace|add|rm|convert ...");
  // Command words are matched with their case, unlike entry names. LS is close enough to earn a
  // suggestion, while list gets none.
  expectFailure({"viv", "LS", "a.viv"},
                R"(unknown viv command "LS"; run trakker help; did you mean ls?)");
  expectFailure({"viv", "list", "a.viv"}, R"(unknown viv command "list"; run trakker help)");
  expectFailure({"viv", "-json", "ls"}, R"(unknown viv command "-json"; run trakker help)");
}

TEST_F(VivCommand, LsListsSizesAndNames) {
  // The size is right-aligned in ten columns and followed by two spaces and the name: 12 has eight
  // spaces before it, 9 has nine. Rows follow the archive's directory order and are not sorted.
  const std::string text =
      "        12  car.fce\n"
      "         9  CARP.TXT\n"
      "         6  tex.bin\n"
      "         0  empty.dat\n";
  const std::string json = R"([
  {
    "name": "car.fce",
    "size": 12
  },
  {
    "name": "CARP.TXT",
    "size": 9
  },
  {
    "name": "tex.bin",
    "size": 6
  },
  {
    "name": "empty.dat",
    "size": 0
  }
]
)";
  expectSuccess({"viv", "ls", "a.viv"}, text);
  // The flag works with one dash or two, before or after the input, and an explicit =false gives
  // the plain listing again.
  expectSuccess({"viv", "ls", "a.viv", "-json=false"}, text);
  expectSuccess({"viv", "ls", "-json", "a.viv"}, json);
  expectSuccess({"viv", "ls", "a.viv", "--json"}, json);
  expectSuccess({"viv", "ls", "--json=true", dir / "a.viv"}, json);
}

TEST_F(VivCommand, LsWritesNamesRawAsTextAndEscapedAsJson) {
  writeText(dir / "odd.viv", makeArchive({{"<a>&\"\xe9", "x"}, {std::string(11, 'n'), ""}}));
  expectSuccess({"viv", "ls", "odd.viv"}, "         1  <a>&\"\xe9\n         0  nnnnnnnnnnn\n");
  expectSuccess({"viv", "ls", "-json", "odd.viv"}, R"([
  {
    "name": "\u003ca\u003e\u0026\"\ufffd",
    "size": 1
  },
  {
    "name": "nnnnnnnnnnn",
    "size": 0
  }
]
)");

  writeText(dir / "empty.viv", kEmptyArchive);
  // No entries means no text at all, but the JSON form still prints an empty array, so its output
  // always parses.
  expectSuccess({"viv", "ls", "empty.viv"}, "");
  expectSuccess({"viv", "ls", "-json", "empty.viv"}, "[]\n");
}

TEST_F(VivCommand, LsFailures) {
  // Identical to kEmptyArchive except for the first four bytes, so the magic is the only thing
  // that can be rejected.
  writeText(dir / "bad.viv", "JUNK" + be32(16) + be32(0) + be32(16));
  const std::string usage = "usage: trakker viv ls [-json] INPUT.VIV";
  expectFailure({"viv", "ls"}, usage);
  expectFailure({"viv", "ls", "a.viv", "out.viv"}, usage);
  // A boolean flag takes no separate value: "false" is a second positional word.
  expectFailure({"viv", "ls", "-json", "false", "a.viv"}, usage);
  expectFailure({"viv", "ls", "bad.viv"}, R"(bad.viv: viv: bad magic "JUNK", expected BIGF)");
  expectFailure({"viv", "ls", "-x", "a.viv"}, "flag provided but not defined: -x");
  // ls has no -o, so the complaint is that the flag is unknown, not that its argument is missing
  // as it would be for read.
  expectFailure({"viv", "ls", "a.viv", "-o"}, "flag provided but not defined: -o");

  const RunResult missing = run({"viv", "ls", "nothere.viv"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_THAT(missing.err, testing::StartsWith("error: "));
  EXPECT_THAT(missing.err, testing::HasSubstr("nothere.viv"));

  // A bad flag value prints the message and the usage listing, then the error line.
  const RunResult bad = run({"viv", "ls", "--json=maybe", "a.viv"});
  // The message names the flag with one dash although it was typed with two.
  const std::string message = R"(invalid boolean value "maybe" for -json: parse error)";
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_THAT(bad.err, testing::StartsWith(message + "\nUsage of viv ls:\n"));
  EXPECT_THAT(bad.err, testing::HasSubstr("\n  -json\n    \twrite the directory as JSON\n"));
  // The leading line feed requires the error to stand on a line of its own, after the usage
  // listing. The message thus appears twice: bare at the start and with the error prefix at the
  // end.
  EXPECT_THAT(bad.err, testing::EndsWith("\nerror: " + message + "\n"));
}

TEST_F(VivCommand, ReadWritesTheExactBytesToStandardOutput) {
  struct Case {
    std::string entry;
    std::string data;
  };
  // The typed names differ in case from the stored ones in both directions: CAR.FCE finds car.fce
  // and carp.txt finds CARP.TXT. Nothing is added to the data, so reading empty.dat prints
  // nothing.
  const std::vector<Case> cases = {
      {"car.fce", "twelve bytes"}, {"CAR.FCE", "twelve bytes"}, {"carp.txt", "speed=1\r\n"},
      {"TEX.BIN", kBinary},        {"empty.dat", ""},
  };
  for (const Case& c : cases) expectSuccess({"viv", "read", "a.viv", c.entry}, c.data);
}

TEST_F(VivCommand, ReadWithOutputFileWhereverTheFlagStands) {
  const std::vector<Words> cases = {
      {"viv", "read", "-o", "out.fce", "a.viv", "CAR.FCE"},
      {"viv", "read", "a.viv", "-o", "out.fce", "CAR.FCE"},
      {"viv", "read", "a.viv", "CAR.FCE", "-o", "out.fce"},
      {"viv", "read", "a.viv", "CAR.FCE", "--o=out.fce"},
  };
  for (const Words& args : cases) {
    // Reset in each round; otherwise a command that wrote nothing would pass on the bytes left by
    // the round before.
    writeText(dir / "out.fce", "old");
    expectSuccess(args, "wrote 12 bytes to out.fce\n");
    EXPECT_EQ(file("out.fce"), "twelve bytes");
  }
  // With -o, standard output carries the report instead of the data, and the path is repeated as
  // typed, here in full.
  expectSuccess({"viv", "read", "a.viv", "tex.bin", "-o", dir / "out.bin"},
                "wrote 6 bytes to " + (dir / "out.bin") + "\n");
  EXPECT_EQ(file("out.bin"), kBinary);
  EXPECT_EQ(file("a.viv"), makeArchive(kEntries));
}

TEST_F(VivCommand, ReadEntriesThatLookLikeFlags) {
  writeText(dir / "dash.viv", makeArchive({{"-dash", "dash data"}, {"-5", "number data"}}));
  // The -- ends flag parsing, so -dash is taken as an entry name. The name -5 in the next call is
  // accepted without it.
  expectSuccess({"viv", "read", "dash.viv", "--", "-dash"}, "dash data");
  expectSuccess({"viv", "read", "dash.viv", "-5"}, "number data");
}

TEST_F(VivCommand, ReadFailures) {
  const std::string usage = "usage: trakker viv read INPUT.VIV ENTRY [-o FILE]";
  expectFailure({"viv", "read", "a.viv"}, usage);
  expectFailure({"viv", "read", "a.viv", "car.fce", "extra"}, usage);
  expectFailure({"viv", "read", "a.viv", "car.fce", "-o"}, "flag needs an argument: -o");
  // The target exists already, and expectFailure checks that it keeps its content: a failed lookup
  // must not empty or replace it.
  expectFailure({"viv", "read", "a.viv", "nope", "-o", "out.viv"},
                R"(entry "nope" not found in a.viv)");
  expectFailure({"viv", "read", dir / "a.viv", "car.fc"},
                R"(entry "car.fc" not found in )" + (dir / "a.viv"));
  // The argument holds a real tab, while the raw string expects a backslash and a t: names are
  // escaped when quoted in errors.
  expectFailure({"viv", "read", "a.viv", "tab\there"}, R"(entry "tab\there" not found in a.viv)");
}

TEST_F(VivCommand, ReplaceKeepsTheStoredNameAndPlace) {
  // The report repeats the name as typed, CAR.FCE, but the archive keeps the stored spelling
  // car.fce and the entry's position.
  expectSuccess({"viv", "replace", "a.viv", "CAR.FCE", "new.fce"},
                "replaced CAR.FCE (5 bytes) in a.viv\n");
  EXPECT_EQ(file("a.viv"), makeArchive({{"car.fce", "fresh"},
                                        {"CARP.TXT", "speed=1\r\n"},
                                        {"tex.bin", kBinary},
                                        {"empty.dat", ""}}));

  writeText(dir / "zero.bin", "");
  // Works on the result of the first replacement, so fresh must survive it. An empty file leaves
  // an entry of size 0 rather than removing it.
  expectSuccess({"viv", "replace", "a.viv", "tex.BIN", "zero.bin"},
                "replaced tex.BIN (0 bytes) in a.viv\n");
  EXPECT_EQ(
      file("a.viv"),
      makeArchive(
          {{"car.fce", "fresh"}, {"CARP.TXT", "speed=1\r\n"}, {"tex.bin", ""}, {"empty.dat", ""}}));
}

TEST_F(VivCommand, ReplaceWritesAnOddLayoutBackCompacted) {
  // Data in reverse order with a gap, and wrong size words.
  std::string odd = "BIGF" + be32(0) + be32(2) + be32(0) + be32(45) + be32(2) + "a" +
                    std::string(1, '\0') + be32(40) + be32(3) + "b" + std::string(1, '\0');
  // The offsets 40 and 45 above count on this length: a 16-byte header plus two records of 4 + 4 +
  // 2 bytes, the last two being a one-letter name and its NUL.
  ASSERT_EQ(odd.size(), 36u);
  // Four filler bytes put bbb at offsets 40 to 42, and two more put AA at 45 and 46, so a comes
  // first in the directory but last in the data.
  odd += "....bbb..AA";
  writeText(dir / "odd.viv", odd);
  expectSuccess({"viv", "replace", "odd.viv", "B", "new.fce"}, "replaced B (5 bytes) in odd.viv\n");
  // The rewritten archive follows directory order, without the gaps and with the size words put
  // right.
  EXPECT_EQ(file("odd.viv"), makeArchive({{"a", "AA"}, {"b", "fresh"}}));
}

TEST_F(VivCommand, OutputFlagLeavesTheInputUntouched) {
  const std::string input = file("a.viv");
  const std::vector<std::pair<Words, std::string>> cases = {
      {{"viv", "replace", "-o", "out.viv", "a.viv", "car.fce", "new.fce"},
       "replaced car.fce (5 bytes) in out.viv\n"},
      {{"viv", "replace", "a.viv", "car.fce", "--o=out.viv", "new.fce"},
       "replaced car.fce (5 bytes) in out.viv\n"},
      {{"viv", "add", "a.viv", "-o", "out.viv", "car2.fce", "new.fce"},
       "added car2.fce (5 bytes) in out.viv\n"},
      {{"viv", "rm", "a.viv", "carp.txt", "-o", "out.viv"}, "removed carp.txt from out.viv\n"},
  };
  // Matched to cases by index, so both lists must keep the same order and length.
  const std::vector<std::string> outputs = {
      makeArchive({{"car.fce", "fresh"}, kEntries[1], kEntries[2], kEntries[3]}),
      makeArchive({{"car.fce", "fresh"}, kEntries[1], kEntries[2], kEntries[3]}),
      makeArchive({kEntries[0], kEntries[1], kEntries[2], kEntries[3], {"car2.fce", "fresh"}}),
      makeArchive({kEntries[0], kEntries[2], kEntries[3]}),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The first two cases produce the same archive, so without this reset the second would pass
    // even if it wrote nothing.
    writeText(dir / "out.viv", "previous output");
    expectSuccess(cases[i].first, cases[i].second);
    EXPECT_EQ(file("out.viv"), outputs[i]);
    EXPECT_EQ(file("a.viv"), input);
  }
}

// An -o that names the input under another spelling or through a link still
// rewrites it with the whole, correct result.
TEST_F(VivCommand, OutputThatIsTheInputUnderAnotherNameGetsTheResult) {
  expectSuccess({"viv", "rm", "a.viv", "carp.txt", "-o", "./a.viv"},
                "removed carp.txt from ./a.viv\n");
  EXPECT_EQ(file("a.viv"), makeArchive({kEntries[0], kEntries[2], kEntries[3]}));
#ifdef _WIN32
  // Skipping returns from the test here, so the ./a.viv half above still runs on Windows.
  GTEST_SKIP() << "symbolic links need administrator rights or developer mode on Windows";
#endif
  // A relative link target is resolved from the link's own folder, so this points at the a.viv
  // beside it.
  std::filesystem::create_symlink("a.viv", dir.path() / "link.viv");
  expectSuccess({"viv", "replace", "link.viv", "car.fce", "new.fce", "-o", "a.viv"},
                "replaced car.fce (5 bytes) in a.viv\n");
  // carp.txt is missing because the first half of the test already removed it from this archive.
  EXPECT_EQ(file("a.viv"), makeArchive({{"car.fce", "fresh"}, kEntries[2], kEntries[3]}));
}

TEST_F(VivCommand, AddAppendsUnderTheNameAsTyped) {
  expectSuccess({"viv", "add", "a.viv", "Dash.FCE", "new.fce"},
                "added Dash.FCE (5 bytes) in a.viv\n");
  writeText(dir / "zero.bin", "");
  expectSuccess({"viv", "add", "a.viv", "zero", "zero.bin"}, "added zero (0 bytes) in a.viv\n");
  EXPECT_EQ(file("a.viv"), makeArchive({kEntries[0],
                                        kEntries[1],
                                        kEntries[2],
                                        kEntries[3],
                                        {"Dash.FCE", "fresh"},
                                        {"zero", ""}}));
}

TEST_F(VivCommand, RmRemovesOnlyTheFirstMatch) {
  writeText(dir / "dup.viv",
            makeArchive({{"a.txt", "first"}, {"b.txt", "b"}, {"A.TXT", "second"}}));
  // A.txt matches both a.txt and A.TXT; the one earlier in the directory goes. The next call,
  // typed a.txt, then finds the remaining A.TXT.
  expectSuccess({"viv", "rm", "dup.viv", "A.txt"}, "removed A.txt from dup.viv\n");
  EXPECT_EQ(file("dup.viv"), makeArchive({{"b.txt", "b"}, {"A.TXT", "second"}}));
  expectSuccess({"viv", "rm", "dup.viv", "a.txt"}, "removed a.txt from dup.viv\n");
  EXPECT_EQ(file("dup.viv"), makeArchive({{"b.txt", "b"}}));
  // Removing the only entry leaves the 16-byte empty archive.
  expectSuccess({"viv", "rm", "dup.viv", "B.TXT"}, "removed B.TXT from dup.viv\n");
  EXPECT_EQ(file("dup.viv"), kEmptyArchive);
}

TEST_F(VivCommand, ChangingCommandsFailWithoutWriting) {
  writeText(dir / "bad.viv", "JUNK" + be32(16) + be32(0) + be32(16));
  struct Case {
    Words args;
    std::string error;
  };
  // Entry names that differ only in case count as duplicates for add, so CAR.FCE collides with
  // car.fce. Several errors are tried with and without -o, since the file at risk differs.
  const std::vector<Case> cases = {
      {{"viv", "replace", "a.viv", "car.fce"},
       "usage: trakker viv replace INPUT.VIV ENTRY FILE [-o OUTPUT.VIV]"},
      {{"viv", "replace", "a.viv", "car.fce", "new.fce", "extra", "-o", "out.viv"},
       "usage: trakker viv replace INPUT.VIV ENTRY FILE [-o OUTPUT.VIV]"},
      {{"viv", "add", "a.viv", "x"}, "usage: trakker viv add INPUT.VIV ENTRY FILE [-o OUTPUT.VIV]"},
      {{"viv", "rm", "a.viv"}, "usage: trakker viv rm INPUT.VIV ENTRY [-o OUTPUT.VIV]"},
      {{"viv", "rm", "a.viv", "car.fce", "new.fce"},
       "usage: trakker viv rm INPUT.VIV ENTRY [-o OUTPUT.VIV]"},
      {{"viv", "rm", "a.viv", "car.fce", "-o"}, "flag needs an argument: -o"},
      {{"viv", "add", "a.viv", "x", "new.fce", "-json"}, "flag provided but not defined: -json"},
      {{"viv", "replace", "a.viv", "nope", "new.fce", "-o", "out.viv"},
       R"(entry "nope" not found in a.viv)"},
      {{"viv", "rm", "a.viv", "nope", "-o", "out.viv"}, R"(entry "nope" not found in a.viv)"},
      {{"viv", "rm", "a.viv", "nope"}, R"(entry "nope" not found in a.viv)"},
      {{"viv", "add", "a.viv", "CAR.FCE", "new.fce", "-o", "out.viv"},
       R"(entry "CAR.FCE" already exists in a.viv)"},
      {{"viv", "add", "a.viv", "carp.txt", "new.fce"},
       R"(entry "carp.txt" already exists in a.viv)"},
      {{"viv", "add", "a.viv", "", "new.fce"}, "viv: entry with an empty name"},
      {{"viv", "add", "a.viv", "", "new.fce", "-o", "out.viv"}, "viv: entry with an empty name"},
      {{"viv", "rm", "bad.viv", "car.fce", "-o", "out.viv"},
       R"(bad.viv: viv: bad magic "JUNK", expected BIGF)"},
  };
  for (const Case& c : cases) expectFailure(c.args, c.error);

  // A FILE that cannot be read fails before anything is written.
  const RunResult result =
      run({"viv", "replace", "a.viv", "car.fce", "absent.fce", "-o", "out.viv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, testing::StartsWith("error: "));
  EXPECT_THAT(result.err, testing::HasSubstr("absent.fce"));
  EXPECT_EQ(file("a.viv"), makeArchive(kEntries));
  EXPECT_EQ(file("out.viv"), "previous output");
}

// Names are compared by simple case folding of their valid UTF-8 characters;
// a byte that is not valid UTF-8 (a Latin-1 é or è) matches only itself.
TEST_F(VivCommand, Latin1NamesAreDistinctEntries) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows command line is UTF-16 text and cannot carry Latin-1 bytes";
#endif
  // A hex escape runs on for as long as hex digits follow; the dot ends it here, leaving the
  // single byte 0xe9.
  writeText(dir / "a.viv", makeArchive({{"\xe9.tga", "acute"}, {"car.fce", "model"}}));
  expectFailure({"viv", "rm", "a.viv", "\xe8.tga"}, R"(entry "\xe8.tga" not found in a.viv)");
  expectFailure({"viv", "replace", "a.viv", "\xe8.tga", "new.fce"},
                R"(entry "\xe8.tga" not found in a.viv)");
  // The two-byte UTF-8 é is a different name from the single byte 0xe9. Being valid UTF-8, it is
  // shown as a character in the error, while the stray byte 0xe8 above is shown as an escape.
  expectFailure({"viv", "read", "a.viv", "\xc3\xa9.tga"}, R"(entry "é.tga" not found in a.viv)");
  // The byte 0xe9 matches itself and the ASCII letters TGA still fold to tga, so this counts as
  // the existing entry.
  expectFailure({"viv", "add", "a.viv", "\xe9.TGA", "new.fce"},
                R"(entry "\xe9.TGA" already exists in a.viv)");
  expectSuccess({"viv", "read", "a.viv", "\xe9.TGA"}, "acute");

  // Success reports carry the name's raw byte, unlike the quoted and escaped form in errors.
  expectSuccess({"viv", "add", "a.viv", "\xe8.tga", "new.fce"},
                "added \xe8.tga (5 bytes) in a.viv\n");
  EXPECT_EQ(file("a.viv"),
            makeArchive({{"\xe9.tga", "acute"}, {"car.fce", "model"}, {"\xe8.tga", "fresh"}}));
  expectSuccess({"viv", "read", "a.viv", "\xe8.tga"}, "fresh");
  expectSuccess({"viv", "rm", "a.viv", "\xe9.tga"}, "removed \xe9.tga from a.viv\n");
  EXPECT_EQ(file("a.viv"), makeArchive({{"car.fce", "model"}, {"\xe8.tga", "fresh"}}));
}

}  // namespace
