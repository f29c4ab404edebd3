// Names that come from a file, on the lines a command prints: a terminal sees
// them as harmless text, as viv ls shows them, and a pipe gets their bytes.
// The terminal is the pseudo terminal of script(1), which Windows lacks.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string kEvil = "evil\x1b]0;pwned\x07\x1b[2J.txt";
const std::string kEvilShown = "evil ]0;pwned  [2J.txt";
const std::string kEvilTexture = "tex\x1b[31m\xc2\x9b.fsh";  // ESC and U+009B
const std::string kEvilTextureShown = "tex [31m .fsh";

std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The standard output of trakker run with words on a pseudo terminal, with
// the terminal's carriage returns taken out.
RunResult onTerminal(const TempDir& dir, const std::vector<std::string>& words) {
  std::string command = shellQuote(TRAKKER_BINARY);
  for (const std::string& word : words) command += " " + shellQuote(word);
  RunResult result = runProgram("script", {"-qec", command, "/dev/null"}, {}, dir.path());
  std::erase(result.out, '\r');
  return result;
}

struct Case {
  std::vector<std::string> words;
  std::string piped;  // what a pipe gets
  std::string shown;  // what a terminal gets
};

TEST(TerminalNames, ExtractedLinesShowNamesFromTheArchiveHarmlessOnATerminal) {
  TempDir dir;
  const std::string texture = shpi({{"tex0", 0}}, {fshBlock(0x7D, 0, 2, 2, filler(16))});
  writeText(dir.path() / "car.viv",
            makeArchive({{kEvil, "text"}, {"car.fce", "model"}, {kEvilTexture, texture}}));
  const std::vector<Case> cases = {
      {{"viv", "extract", "car.viv", "-o", "all"},
       "extracted all/" + kEvil + "\nextracted all/car.fce\nextracted all/" + kEvilTexture + "\n",
       "extracted all/" + kEvilShown + "\nextracted all/car.fce\nextracted all/" +
           kEvilTextureShown + "\n"},
      {{"viv", "extract", "car.viv", kEvil, "-o", "one"},
       "extracted one/" + kEvil + "\n",
       "extracted one/" + kEvilShown + "\n"},
      {{"viv", "extract", "car.viv", kEvilTexture, "--sub", "-o", "sub"},
       "extracted sub/" + kEvilTexture + "\n",
       "extracted sub/" + kEvilTextureShown + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[3]);
    const RunResult piped = runTrakker(c.words, {}, dir.path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, c.piped);

    const RunResult shown = onTerminal(dir, c.words);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, c.shown);
  }
  // The files keep the names' bytes.
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "one" / kEvil));
  EXPECT_TRUE(fs::is_directory(dir.path() / "sub" / kEvilTexture));
}

TEST(TerminalNames, TheChosenFedataEntryIsShownHarmlessOnATerminal) {
  TempDir dir;
  const std::string entry = "x\x1b]0;pwned\x07/fedata.eng";
  writeText(dir.path() / "car.viv", makeArchive({{entry, makeFedata({.carName = "Car"})}}));
  const std::vector<std::string> words = {"fedata", "show", "car.viv"};
  const RunResult piped = runTrakker(words, {}, dir.path());
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(piped.out.starts_with("entry: " + entry + "\n")) << piped.out;
  const RunResult shown = onTerminal(dir, words);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(shown.out.starts_with("entry: x ]0;pwned /fedata.eng\n")) << shown.out;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
}

}  // namespace

#endif
