/*
 * Checks how tables are laid out and highlighted, how cell text is padded and cleaned, and when
 * colour is on. The table tests capture standard output around one print call and compare the
 * result byte for byte. The colour tests hand a mode word to resolveColor; for auto the answer
 * depends on what standard output is at that moment, so they first point it at a capture file, a
 * pseudo terminal or a Windows console. Standard output is put back before the result is asserted,
 * so failure messages reach the real output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cmd/trakker/console.hpp"
#include "tests/support/test_support.hpp"

namespace {

using trakker::tableCell;

// The terminal codes for a red background and white text; the string below them resets both.
constexpr std::string_view kOn = "\x1b[41m\x1b[37m";
constexpr std::string_view kOff = "\x1b[0m";

std::string highlighted(std::string_view text) {
  return std::string(kOn) + std::string(text) + std::string(kOff);
}

// rightAligned holds column positions counted from zero, so {1} aligns the second column. Trailing
// spaces stay in the returned text, which lets the tests see what is trimmed.
std::string printed(const std::vector<std::string>& headers,
                    const std::vector<std::vector<tableCell>>& rows,
                    const std::set<std::size_t>& rightAligned, bool color) {
  testing::internal::CaptureStdout();
  trakker::printTable(headers, rows, rightAligned, color);
  return testing::internal::GetCapturedStdout();
}

// The second part of a cell is its flag; left empty, the cell stays plain even with colour on.
std::vector<tableCell> plainRow(const std::vector<std::string>& texts) {
  std::vector<tableCell> row;
  for (const std::string& text : texts) row.push_back({text, ""});
  return row;
}

TEST(PrintTable, SizesColumnsByTheWidestTextAndTrimsOnlyDataLines) {
  // FOLDER keeps its header's width; the numbers widen N; NAME is the
  // left-aligned last column, filled on the header line but trimmed below it.
  const std::string out = printed({"FOLDER", "N", "NAME"},
                                  {plainRow({"a", "12345", "Mustang"}), plainRow({"bb", "7", "x"}),
                                   plainRow({"c", "", ""}), plainRow({"d", "1", "tab\t"})},
                                  {1}, false);
  // The widths are 6, 5 and 7 with two spaces between columns, so four spaces of fill and two of
  // gap precede the N. Row c loses the fill of both its empty cells, while row d keeps its tab:
  // only spaces are trimmed.
  EXPECT_EQ(out,
            "FOLDER      N  NAME   \n"
            "a       12345  Mustang\n"
            "bb          7  x\n"
            "c\n"
            "d           1  tab\t\n");
}

// A row may have fewer cells than there are headers, and a row with none still prints its line
// feed. "xyz" widens the first column to 3, so the header's A is followed by two spaces of fill
// and two of gap.
TEST(PrintTable, ShortRowsEndEarlyAndNoRowsPrintTheHeaderOnly) {
  EXPECT_EQ(printed({"A", "BB", "CCC"}, {plainRow({"xyz"}), plainRow({"1", "2"}), {}}, {}, false),
            "A    BB  CCC\n"
            "xyz\n"
            "1    2\n"
            "\n");
  // The header carries no escape codes, even with colour on.
  EXPECT_EQ(printed({"A", "BB"}, {}, {0}, true), "A  BB\n");
}

// The column is 8 wide, so NAME gets four spaces of fill and two of gap. On a screen the row's 1
// therefore stands one place left of its X.
TEST(PrintTable, CountsBytesNotCharacters) {
  // "Citroën" is seven characters in eight bytes.
  EXPECT_EQ(printed({"NAME", "X"}, {plainRow({"Citro\u00EBn", "1"})}, {}, false),
            "NAME      X\n"
            "Citro\u00EBn  1\n");
}

// What the flag says does not matter here: "serial", "name" and "car_id" all give the same
// highlight, and only an empty one gives none.
TEST(PrintTable, HighlightsFlaggedCellsOnlyWhenColourIsOn) {
  const std::vector<std::vector<tableCell>> rows = {
      {{"ab", ""}, {"12", "serial"}, {"Viper", "name"}},
      {{"cd", "car_id"}, {"7", ""}, {"Mamba", ""}},
  };
  const std::vector<std::string> headers = {"CAR_ID", "SERIAL", "NAME"};

  // The escape codes take no room: fill stays outside them and columns stay aligned.
  const std::string first = "ab          " + highlighted("12") + "  " + highlighted("Viper");
  // The eleven spaces are four to fill CAR_ID, two between the columns and five to push the 7 to
  // the right of SERIAL.
  const std::string second = highlighted("cd") + "           7  Mamba";
  EXPECT_EQ(printed(headers, rows, {1}, true),
            "CAR_ID  SERIAL  NAME \n" + first + "\n" + second + "\n");
  EXPECT_EQ(printed(headers, rows, {1}, false),
            "CAR_ID  SERIAL  NAME \n"
            "ab          12  Viper\n"
            "cd           7  Mamba\n");

  // A flagged right-aligned 12 in a column of width 6.
  EXPECT_EQ(printed({"SERIAL"}, {{{"12", "serial"}}}, {0}, true),
            "SERIAL\n"
            "    \x1b[41m\x1b[37m12\x1b[0m\n");
}

TEST(Pad, FillsToTheWidthInBytes) {
  EXPECT_EQ(trakker::pad("ab", 5, false), "ab   ");
  EXPECT_EQ(trakker::pad("ab", 5, true), "   ab");
  EXPECT_EQ(trakker::pad("abcdef", 3, true), "abcdef");
  EXPECT_EQ(trakker::pad("", 2, false), "  ");
  EXPECT_EQ(trakker::pad("\u00E9", 3, true), " \u00E9");
}

TEST(YesNo, Words) {
  EXPECT_EQ(trakker::yesNo(true), "yes");
  EXPECT_EQ(trakker::yesNo(false), "no");
}

// Each control character becomes one space, so "\r\n" leaves two and the text does not close up.
// This covers U+0080 to U+009F as well, two bytes but one space each, while U+00A0 just above them
// is kept. Overlong forms such as c0 af and encoded surrogates such as ed a0 80 count as bad
// bytes, not as characters.
TEST(CleanCell, BlanksLineBreaksAndControlsAndReplacesBadBytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\tb\r\nc", "a b  c"},
      {"Viper GTS", "Viper GTS"},
      {"Citro\u00EBn \u20AC \U0001F697", "Citro\u00EBn \u20AC \U0001F697"},
      {"", ""},
      // Controls that could drive the terminal never reach it.
      {"x\x1b[2Jy", "x [2Jy"},
      {std::string("a\0b", 3), "a b"},
      {"\x07\x08\x0b\x0c\x1f", "     "},
      {"del\x7f", "del "},
      {"c1\u0085\u009b\u0080", "c1   "},
      {"nbsp\u00A0", "nbsp\u00A0"},
      // Each byte outside valid UTF-8 is one replacement character.
      {"a\xffz", "a\uFFFDz"},
      {"end\xc3", "end\uFFFD"},
      {"\xe2\x82x", "\uFFFD\uFFFDx"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(trakker::cleanCell(value), expected) << testing::PrintToString(value);
  }
}

TEST(ResolveColor, AcceptsTheWordsTrimmedInAnyCase) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"never", false}, {"no", false},      {"off", false},   {" Never\t", false},
      {"OFF", false},   {"always", true},   {"yes", true},    {"on", true},
      {"YES", true},    {" Always ", true}, {"\tOn\n", true},
  };
  for (const auto& [mode, expected] : cases) {
    const auto color = trakker::resolveColor(mode);
    ASSERT_TRUE(color.has_value()) << testing::PrintToString(mode) << ": " << color.error().message;
    EXPECT_EQ(*color, expected) << testing::PrintToString(mode);
  }
}

// The word is quoted before trimming and lowering, with tabs and quotes escaped. "0" is refused
// although boolean flags take it.
TEST(ResolveColor, RefusesOtherWordsQuotingThemAsGiven) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sometimes", "\"sometimes\""},
      {" Sometimes\t", "\" Sometimes\\t\""},
      {"always on", "\"always on\""},
      {"nie\"r", "\"nie\\\"r\""},
      {"0", "\"0\""},
  };
  for (const auto& [mode, quoted] : cases) {
    const auto color = trakker::resolveColor(mode);
    ASSERT_FALSE(color.has_value()) << mode;
    EXPECT_EQ(color.error().message,
              "unknown -color value " + quoted + " (use auto, always or never)");
  }
}

// The empty word means auto, and auto is trimmed and matched in any case like the other words.
TEST(ResolveColor, AutoIsOffWhenStandardOutputIsNotATerminal) {
  for (const std::string mode : {"auto", "", " AUTO ", "Auto"}) {
    testing::internal::CaptureStdout();  // standard output becomes a file
    const auto color = trakker::resolveColor(mode);
    // The capture must end before the ASSERT, which would otherwise return with standard output
    // still redirected.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(color.has_value()) << color.error().message;
    EXPECT_FALSE(*color) << testing::PrintToString(mode);
  }
}

#ifndef _WIN32
TEST(ResolveColor, AutoIsOnWhenStandardOutputIsATerminal) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  // The master side must be granted and unlocked before the other side can be opened.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    GTEST_SKIP() << "no pseudo terminal available";
  }
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Text still buffered belongs to the old standard output; without the flush it could end up in
  // the pseudo terminal.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(terminal, STDOUT_FILENO);
  const auto color = trakker::resolveColor("auto");
  ::dup2(saved, STDOUT_FILENO);
  // The master is closed only now, because closing it earlier would hang up the terminal while
  // resolveColor looks at it.
  for (int fd : {saved, terminal, master}) ::close(fd);
  ASSERT_TRUE(color.has_value()) << color.error().message;
  EXPECT_TRUE(*color);
}
#else
// On Windows colours need the console's virtual terminal mode, which auto
// switches on.
TEST(ResolveColor, AutoIsOnAndSwitchesTheConsoleToEscapesWhenStandardOutputIsAConsole) {
  if (testing_support::rerunInPseudoConsole()) return;
  // CONOUT$ names the console's screen buffer even when standard output is redirected. Read access
  // is needed to query its mode.
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console available";
  DWORD mode = 0;
  // The escape mode is switched off first, so finding it on at the end shows that resolveColor did
  // it.
  ASSERT_TRUE(::GetConsoleMode(console, &mode));
  ::SetConsoleMode(console, mode & ~DWORD{ENABLE_VIRTUAL_TERMINAL_PROCESSING});
  // The descriptor now owns the console handle, so closing the descriptor closes the handle too
  // and no CloseHandle follows.
  const int terminal = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY);
  ASSERT_GE(terminal, 0);
  std::fflush(stdout);
  const int saved = ::_dup(_fileno(stdout));
  ::_dup2(terminal, _fileno(stdout));
  const auto color = trakker::resolveColor("auto");
  ::_dup2(saved, _fileno(stdout));
  // The mode has to be read again before terminal is closed, since that ends the handle.
  ASSERT_TRUE(::GetConsoleMode(console, &mode));
  ::_close(saved);
  ::_close(terminal);
  ASSERT_TRUE(color.has_value()) << color.error().message;
  EXPECT_TRUE(*color);
  EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
}
#endif

}  // namespace
