#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the real trakker binary with the given words, feeding stdinData on its
// standard input, in the folder cwd (the test's folder when empty).
RunResult runTrakker(const std::vector<std::string>& args, std::string_view stdinData = {},
                     const std::filesystem::path& cwd = {});

#ifndef _WIN32
// Runs program (a path, or a name looked up on PATH) the same way.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     std::string_view stdinData = {}, const std::filesystem::path& cwd = {});
#endif

#ifdef _WIN32
// The full path of the running test program.
std::wstring ownProgramPath();
// trakker.exe by its place in the build folder beside the test program's.
std::wstring trakkerPath();
// One word quoted for a command line as the C runtime splits it again.
std::wstring quoteWord(const std::wstring& word);
// For a console test on Windows: when this process has no console, runs the
// current test again in a new pseudo console, records its outcome here and
// gives true; false when the test has a console and goes on.
bool rerunInPseudoConsole();
#endif

// The names of the entries right inside folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& folder);

// A fresh folder that is removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The path of name inside the folder, as UTF-8 with the system's separators.
  std::string operator/(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

#ifndef _WIN32
// Starts the real trakker binary with the given words in the folder, its
// standard output to /dev/null and its standard error to errPath, and gives
// its process id without waiting for it: for tests that signal or kill it.
int startTrakker(const TempDir& dir, const std::vector<std::string>& args,
                 const std::filesystem::path& errPath = "/dev/null");
#endif

// The path with the separators the program shows: backslashes on Windows.
std::string nativePath(std::string path);

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, std::string_view bytes);

// A BIGF archive in the canonical layout, built independently of the code under test.
std::string makeArchive(const std::vector<std::pair<std::string, std::string>>& entries);

// A CRDl engine curve table with curves at 400 and 912 (pointers 0 and 1) and
// bytes that no field names everywhere else, laid out by hand.
std::string curveTable();

// Big-endian and little-endian words for hand-made fixtures.
std::string be32(std::uint32_t value);
std::string le16(std::uint16_t value);
std::string le32(std::uint32_t value);

// The fixed-block fields and texts of a hand-made fedata record; every other
// byte stays zero. Texts are Latin-1 bytes.
struct FedataFields {
  std::string carId{};
  std::uint16_t serial = 0;
  std::uint8_t carClass = 0;   // 0 AAA, 1 AA, 2 A, 3 B
  std::uint8_t flags = 0;      // bonus bit 0x01 and the police nibble
  std::uint8_t roofFlags = 0;  // roof bits, DLC bit 0x04, not-upgradable bit 0x40
  std::int32_t price = 0;
  std::string manufacturer{};
  std::string carName{};
  std::string priceText{};
};

// A fedata record of 41 texts, laid out without the code under test.
std::string makeFedata(const FedataFields& fields);

// Writes folder/car.viv (creating the folder) with the given entries.
void writeCarArchive(const std::filesystem::path& folder,
                     const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace testing_support
