// BIGF archives: reading any layout, refusing hostile bytes, writing the
// canonical layout, and the operations by entry name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.hpp"
#include "common/quote.hpp"
#include "tests/support/test_support.hpp"
#include "viv/viv.hpp"

namespace {

using testing_support::be32;
using testing_support::makeArchive;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Reads bytes that the returned archive keeps alive itself.
common::Result<viv::File> readArchive(const std::string& bytes) {
  // The bytes are copied into a buffer owned by the archive, so callers may pass a temporary
  // string.
  return viv::Read(common::SharedBytes::own(common::ByteVector(bytes.begin(), bytes.end())));
}

common::SharedBytes bytesOf(std::string_view text) {
  return common::SharedBytes::own(common::ByteVector(text.begin(), text.end()));
}

// Copies names and data into plain strings, so that comparisons look at content and order and not
// at which buffer an entry refers to.
Entries entriesOf(const viv::File& archive) {
  Entries entries;
  for (const viv::Entry& entry : archive.Entries) {
    entries.emplace_back(entry.Name, std::string(common::asText(entry.Data.span())));
  }
  return entries;
}

std::string bytesText(const common::ByteVector& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A header with the given entry count and arbitrary size words.
std::string header(std::uint32_t count) {
  // The count stands at byte 8, between two size words that stay 0 here. Reading ignores those
  // words, so the tests get through to the directory errors behind them.
  return "BIGF" + be32(0) + be32(count) + be32(0);
}

// One directory entry: offset, length, name and its terminator.
std::string directoryEntry(std::uint32_t offset, std::uint32_t length, const std::string& name) {
  // Takes 9 bytes plus the name: four for the offset, four for the length, and the terminator. The
  // offsets in the tests below depend on this sum.
  return be32(offset) + be32(length) + name + std::string(1, '\0');
}

TEST(VivRead, RefusesHostileBytes) {
  struct Case {
    std::string description;
    std::string bytes;
    std::string error;
  };
  // 16 bytes of header, one entry "a" of 10 directory bytes: a 26-byte file.
  const auto oneEntry = [](std::uint32_t offset, std::uint32_t length, std::string name = "a") {
    return header(1) + directoryEntry(offset, length, name);
  };
  // Numbers are read as signed 32-bit values, so 0xFFFFFFFF is reported as -1, and a negative
  // offset prints its sign behind the 0x. A count of 1048576 still gets as far as the directory,
  // while one more is refused at once. In the 26-byte file, offset 20 with length 7 ends at 27,
  // one too far. 0x7FFFFFFF twice adds up to 0xFFFFFFFE, which is -2 in 32 bits and would slip
  // past a comparison made at that width.
  const std::vector<Case> cases = {
      {"empty file", "", "viv: file of 0 bytes is too small for a header"},
      {"15 bytes", "BIGF" + be32(16) + be32(0) + std::string(3, '\0'),
       "viv: file of 15 bytes is too small for a header"},
      {"wrong magic", "BIGG" + be32(16) + be32(0) + be32(16),
       R"(viv: bad magic "BIGG", expected BIGF)"},
      {"lower-case magic", "bigf" + be32(16) + be32(0) + be32(16),
       R"(viv: bad magic "bigf", expected BIGF)"},
      {"binary magic", std::string("\0\xff", 2) + "IG" + be32(16) + be32(0) + be32(16),
       R"(viv: bad magic "\x00\xffIG", expected BIGF)"},
      {"count -1", header(0xFFFFFFFF), "viv: implausible entry count -1"},
      {"count 0x80000000", header(0x80000000), "viv: implausible entry count -2147483648"},
      {"count 1048577", header(1048577), "viv: implausible entry count 1048577"},
      {"count 1048576 without a directory", header(1048576), "viv: truncated directory entry 0"},
      {"first entry cut in its offset and length", header(1) + be32(16) + std::string(3, '\0'),
       "viv: truncated directory entry 0"},
      {"second entry cut", header(2) + directoryEntry(0, 0, "a") + be32(0),
       "viv: truncated directory entry 1"},
      {"name reaches the end", header(1) + be32(0) + be32(0) + "car.fce",
       "viv: unterminated name in directory entry 0"},
      {"no name bytes at all", header(1) + be32(0) + be32(0),
       "viv: unterminated name in directory entry 0"},
      {"second name unterminated", header(2) + directoryEntry(0, 0, "a") + be32(0) + be32(0) + "b",
       "viv: unterminated name in directory entry 1"},
      {"offset with the top bit set", oneEntry(0x80000000, 0),
       R"(viv: entry "a" points outside the file (offset=0x-80000000 length=0x0))"},
      {"offset -1", oneEntry(0xFFFFFFFF, 1),
       R"(viv: entry "a" points outside the file (offset=0x-1 length=0x1))"},
      {"length with the top bit set", oneEntry(0, 0x80000000),
       R"(viv: entry "a" points outside the file (offset=0x0 length=0x-80000000))"},
      {"offset one past the end", oneEntry(27, 0),
       R"(viv: entry "a" points outside the file (offset=0x1B length=0x0))"},
      {"range one past the end", oneEntry(20, 7),
       R"(viv: entry "a" points outside the file (offset=0x14 length=0x7))"},
      {"length larger than the file", oneEntry(0, 27),
       R"(viv: entry "a" points outside the file (offset=0x0 length=0x1B))"},
      {"offset plus length overflows 32 bits", oneEntry(0x7FFFFFFF, 0x7FFFFFFF),
       R"(viv: entry "a" points outside the file (offset=0x7FFFFFFF length=0x7FFFFFFF))"},
      {"name quoted with its raw bytes", oneEntry(0, 100, "\xe9\"x"),
       R"(viv: entry "\xe9\"x" points outside the file (offset=0x0 length=0x64))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const auto archive = readArchive(c.bytes);
    ASSERT_FALSE(archive.has_value());
    EXPECT_EQ(archive.error().message, c.error);
  }
}

TEST(VivRead, EveryCutAndDamagedByteIsReadOrRefusedCleanly) {
  const std::string archive =
      makeArchive({{"car.fce", "model"}, {"b", "xy"}, {"empty", ""}, {"\xe9.tga", "t"}});
  // Holds for any input: reading either fails with an archive error, or gives entries that lie
  // inside the buffer, and whatever can be written from them can be read again.
  const auto check = [](common::ByteVector bytes) {
    // An exact-size buffer, so that reading past its end is caught.
    const std::uint8_t* begin = bytes.data();
    // Both pointers are taken before the vector is moved away. A move hands over the buffer
    // itself, so they still mark the bytes the archive refers to.
    const std::uint8_t* end = begin + bytes.size();
    const auto read = viv::Read(common::SharedBytes::own(std::move(bytes)));
    if (!read) {
      EXPECT_THAT(read.error().message, testing::StartsWith("viv: "));
      return;
    }
    for (const viv::Entry& entry : read->Entries) {
      // An empty range has no bytes, so its pointer is not required to lie inside the buffer.
      if (entry.Data.empty()) continue;
      EXPECT_TRUE(entry.Data.data() >= begin && entry.Data.data() + entry.Data.size() <= end);
    }
    const auto written = read->Bytes();
    // Writing may be refused after a successful read. With byte 64 set to 0, the last entry gets
    // an empty name, which reads well but cannot be written.
    if (written) {
      EXPECT_TRUE(viv::Read(common::ByteSpan(*written)).has_value());
    }
  };
  // The last round passes the whole archive, so the intact file goes through the same checks as
  // the cuts.
  for (std::size_t length = 0; length <= archive.size(); ++length) {
    SCOPED_TRACE(length);
    check(
        common::ByteVector(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  // The 16 header bytes and four entries of name length plus 9 add up to 70. Bytes behind that are
  // entry data, which the reader does not interpret, so damaging them would test nothing.
  const std::size_t directoryEnd = 16 + (7 + 9) + (1 + 9) + (5 + 9) + (5 + 9);
  for (std::size_t position = 0; position < directoryEnd; ++position) {
    // The values include both sides of the sign bit, 7F and 80, so the high byte of a field turns
    // into a huge positive or a negative number.
    for (const std::uint8_t value :
         std::initializer_list<std::uint8_t>{0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      SCOPED_TRACE(testing::Message() << "byte " << position << " = " << int{value});
      common::ByteVector bytes(archive.begin(), archive.end());
      bytes[position] = value;
      check(bytes);
    }
  }
}

TEST(VivRead, ChecksTheNameBeforeTheRange) {
  // An entry whose range is bad and whose name is unterminated fails as unterminated.
  const auto archive = readArchive(header(1) + be32(0x80000000) + be32(0) + "abc");
  ASSERT_FALSE(archive.has_value());
  EXPECT_EQ(archive.error().message, "viv: unterminated name in directory entry 0");
}

TEST(VivRead, EmptyArchivesAndEmptyRanges) {
  // A count of 0 reads as an empty archive whatever the size words and trailing bytes say.
  for (const std::string& bytes :
       {"BIGF" + be32(16) + be32(0) + be32(16), header(0), header(0) + "trailing"}) {
    // With a count of 0 there is no directory to walk, so wrong size words and trailing bytes do
    // not matter.
    const auto archive = readArchive(bytes);
    ASSERT_TRUE(archive.has_value());
    EXPECT_TRUE(archive->Entries.empty());
  }

  // Length 0 at an offset equal to the file length is valid; so is an empty name.
  const std::string bytes = header(2) + directoryEntry(37, 0, "end") + directoryEntry(0, 0, "");
  // 16 bytes of header, 12 for "end" and 9 for the empty name make 37, so the first entry starts
  // exactly at the end of the file. If a name changes, that offset has to change with it.
  ASSERT_EQ(bytes.size(), 37u);
  const auto archive = readArchive(bytes);
  ASSERT_TRUE(archive.has_value());
  EXPECT_EQ(entriesOf(*archive), (Entries{{"end", ""}, {"", ""}}));
}

TEST(VivRead, AcceptsAnyLayoutAndBytesWritesItCanonically) {
  // Wrong size words, data in no particular order with a gap, one range shared
  // by two entries, ranges inside the header and the directory, bytes after the
  // last entry.
  const std::string directory = directoryEntry(90, 3, "car.fce") +   // 16..31
                                directoryEntry(75, 5, "CARP.TXT") +  // 32..48
                                directoryEntry(90, 3, "copy.fce") +  // 49..65
                                directoryEntry(0, 4, "magic");       // 66..79
  std::string bytes = "BIGF" + be32(1) + be32(4) + be32(0xFFFFFFFF) + directory;
  // The offsets in the directory above are fixed numbers and hold only while header and directory
  // take 80 bytes. The 10 gap bytes then put the shared range at 90.
  ASSERT_EQ(bytes.size(), 80u);
  bytes += "gap-bytes!";
  bytes += std::string("\0\x01\xff", 3) + "tail";

  const auto archive = readArchive(bytes);
  ASSERT_TRUE(archive.has_value()) << archive.error().message;
  // The last directory entry begins at 66, so its name fills 74 to 78 and its terminator is byte
  // 79. The range of CARP.TXT, 75 to 79, therefore reads "agic" and a NUL.
  const Entries expected = {{"car.fce", std::string("\0\x01\xff", 3)},
                            {"CARP.TXT", std::string("agic\0", 5)},
                            {"copy.fce", std::string("\0\x01\xff", 3)},
                            {"magic", "BIGF"}};
  EXPECT_EQ(entriesOf(*archive), expected);

  const auto written = archive->Bytes();
  ASSERT_TRUE(written.has_value());
  // The canonical form gives car.fce and copy.fce a copy of the data each, drops gap and tail, and
  // corrects the size words.
  EXPECT_EQ(bytesText(*written), makeArchive(expected));
}

TEST(VivBytes, WritesHeaderDirectoryAndDataBackToBack) {
  // An empty archive is just its header, so the total size and the size of header with directory
  // are both 16.
  EXPECT_EQ(bytesText(*viv::File{}.Bytes()), "BIGF" + be32(16) + be32(0) + be32(16));

  // The data includes NUL bytes, an empty entry, a name that is not UTF-8, and 300 bytes, whose
  // length no longer fits into one byte of the length word.
  const Entries entries = {{"car.fce", std::string("\0\x01\x02\xff", 4)},
                           {"empty", ""},
                           {"\xe9.tga", "latin-1 name"},
                           {"fedata.eng", std::string(300, 'x')}};
  viv::File archive;
  for (const auto& [name, data] : entries) ASSERT_TRUE(archive.Add(name, bytesOf(data)));
  const auto written = archive.Bytes();
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(bytesText(*written), makeArchive(entries));

  // Reading the output gives the same names and data in the same order.
  const auto back = readArchive(bytesText(*written));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(entriesOf(*back), entries);
}

TEST(VivBytes, RefusesNamesItCannotStore) {
  struct Case {
    std::string description;
    std::vector<std::string> names;
    std::string error;
  };
  // Names are checked in entry order, so the first bad one gives the message. The last two cases
  // hold the same two faults in opposite order.
  const std::vector<Case> cases = {
      {"empty name", {"a", ""}, "viv: entry with an empty name"},
      {"NUL in a name",
       {"a", std::string("b\0c", 3)},
       R"(viv: entry name "b\x00c" contains a NUL byte)"},
      {"the first offending entry decides",
       {"", std::string("b\0c", 3)},
       "viv: entry with an empty name"},
      {"the first offending entry decides the other way",
       {std::string("\0", 1), ""},
       R"(viv: entry name "\x00" contains a NUL byte)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    viv::File archive;
    // The entries go in directly and not through Add, so it is Bytes alone that has to refuse
    // these names.
    for (const std::string& name : c.names) archive.Entries.push_back({name, bytesOf("data")});
    const auto written = archive.Bytes();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, c.error);
  }
}

TEST(VivBytes, RefusesAnArchiveLargerThanTheFormatHolds) {
  // Reserved address space only: nothing of it is touched before the size check.
  constexpr std::size_t kLength = std::size_t{1} << 31;
#ifdef _WIN32
  // Reserved pages without access fault when touched, so a writer that copied the data before
  // checking the size would crash here.
  void* region = ::VirtualAlloc(nullptr, kLength, MEM_RESERVE, PAGE_NOACCESS);
  if (region == nullptr) GTEST_SKIP() << "cannot reserve 2 GiB of address space";
#else
  void* region =
      ::mmap(nullptr, kLength, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure with MAP_FAILED, which is not a null pointer. A machine that cannot give
  // the address space skips the test instead of failing it.
  if (region == MAP_FAILED) GTEST_SKIP() << "cannot reserve 2 GiB of address space";
#endif
  const auto* data = static_cast<const std::uint8_t*>(region);
  // 16 + (1 + 9) + length: one byte above 2^31 - 1.
  viv::File archive;
  // The header takes 16 bytes and the directory entry 10, so the total is 26 + 2147483648 - 26 =
  // 2147483648. The mapping is borrowed and has to stay in place until Bytes has returned.
  archive.Entries.push_back({"a", common::SharedBytes::borrow({data, kLength - 26})});
  const auto written = archive.Bytes();
#ifdef _WIN32
  ::VirtualFree(region, 0, MEM_RELEASE);
#else
  ::munmap(region, kLength);
#endif
  // The checks come after the region is released, because a failed ASSERT leaves the test at once
  // and would keep 2 GiB reserved.
  ASSERT_FALSE(written.has_value());
  EXPECT_THAT(written.error().message, testing::StartsWith("viv: "));
  EXPECT_THAT(written.error().message, testing::HasSubstr("2147483648"));
}

TEST(VivReadFile, PrefixesArchiveErrorsWithThePath) {
  testing_support::TempDir dir;
  const std::string bad = dir / "bad.viv";
  testing_support::writeText(bad, "BIGX" + be32(16) + be32(0) + be32(16));
  const auto archive = viv::ReadFile(bad);
  ASSERT_FALSE(archive.has_value());
  EXPECT_EQ(archive.error().message, bad + R"(: viv: bad magic "BIGX", expected BIGF)");

  // The name ends in .bin on purpose. A path ending in .viv followed by a colon and a space would
  // contain "viv: " itself and break the last check below.
  const std::string missing = dir / "missing.bin";
  const auto absent = viv::ReadFile(missing);
  ASSERT_FALSE(absent.has_value());
  EXPECT_THAT(absent.error().message, testing::HasSubstr(missing));
  // A file that cannot be opened is not an archive error, so the message names the path but lacks
  // the archive prefix.
  EXPECT_THAT(absent.error().message, testing::Not(testing::HasSubstr("viv: ")));

  const std::string good = dir / "car.viv";
  testing_support::writeText(good, makeArchive({{"car.fce", "model"}}));
  const auto read = viv::ReadFile(good);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(entriesOf(*read), (Entries{{"car.fce", "model"}}));
}

class VivNames : public testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can take the three
  // entries at indexes 0 to 2 for granted.
  void SetUp() override {
    const auto read = readArchive(makeArchive(
        {{"car.fce", "model"}, {"\xc3\x84rger.tga", "umlaut"}, {"\xe9.tga", "latin-1"}}));
    ASSERT_TRUE(read.has_value());
    archive = *read;
  }
  viv::File archive;
};

TEST_F(VivNames, FindMatchesWithoutRegardToCase) {
  struct Case {
    std::string name;
    std::optional<std::size_t> index;
  };
  // Case is folded for ASCII and for valid UTF-8, so Ä and ä match. The lone byte E9 is not valid
  // UTF-8 and matches just itself: not C9, its Latin-1 capital, not the UTF-8 form of é, and not
  // the replacement character. The ASCII letters around it still fold, as E9 with .TGA shows.
  const std::vector<Case> cases = {
      {"car.fce", 0},
      {"CAR.FCE", 0},
      {"Car.Fce", 0},
      {"car.fc", std::nullopt},
      {"car.fcee", std::nullopt},
      {"\xc3\xa4RGER.TGA", 1},
      {"\xe9.tga", 2},
      {"\xe9.TGA", 2},
      {"\xe8.tga", std::nullopt},
      {"\xc9.tga", std::nullopt},
      {"\xc3\xa9.tga", std::nullopt},
      {"\xef\xbf\xbd.tga", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Some names hold bytes that are not valid UTF-8, so the trace shows them quoted.
    SCOPED_TRACE(common::quote(c.name));
    EXPECT_EQ(archive.Find(c.name), c.index);
  }
}

// Set looks names up the way Find does and gives false when nothing matches. It does not append
// the entry in that case, so the archive still has three entries afterwards.
TEST_F(VivNames, SetReplacesDataAndKeepsTheStoredName) {
  EXPECT_TRUE(archive.Set("CAR.FCE", bytesOf("new model")));
  EXPECT_FALSE(archive.Set("\xe8.tga", bytesOf("other")));
  EXPECT_FALSE(archive.Set("missing", bytesOf("other")));
  EXPECT_EQ(
      entriesOf(archive),
      (Entries{{"car.fce", "new model"}, {"\xc3\x84rger.tga", "umlaut"}, {"\xe9.tga", "latin-1"}}));
}

// A name that differs from a stored one just in case is a clash: Add gives false and leaves the
// old data alone. A new name goes to the end with its spelling kept, as Dash.FCE shows.
TEST_F(VivNames, AddAppendsOnlyNewNames) {
  EXPECT_FALSE(archive.Add("CAR.FCE", bytesOf("clash")));
  EXPECT_FALSE(archive.Add("\xc3\xa4rger.TGA", bytesOf("clash")));
  EXPECT_FALSE(archive.Add("\xe9.TGA", bytesOf("clash")));
  EXPECT_TRUE(archive.Add("\xe8.tga", bytesOf("grave")));
  EXPECT_TRUE(archive.Add("Dash.FCE", bytesOf("dash")));
  EXPECT_EQ(entriesOf(archive), (Entries{{"car.fce", "model"},
                                         {"\xc3\x84rger.tga", "umlaut"},
                                         {"\xe9.tga", "latin-1"},
                                         {"\xe8.tga", "grave"},
                                         {"Dash.FCE", "dash"}}));
}

// Returns whether an entry was removed. The entries behind it move up by one, so indexes from an
// earlier Find no longer hold.
TEST_F(VivNames, RemoveDeletesTheFirstMatchAndKeepsTheOrder) {
  EXPECT_FALSE(archive.Remove("\xe8.tga"));
  EXPECT_FALSE(archive.Remove("missing"));
  EXPECT_EQ(archive.Entries.size(), 3u);
  EXPECT_TRUE(archive.Remove("CAR.fce"));
  EXPECT_EQ(entriesOf(archive), (Entries{{"\xc3\x84rger.tga", "umlaut"}, {"\xe9.tga", "latin-1"}}));
}

TEST(VivDuplicates, OperationsActOnTheFirstOfEqualNames) {
  const auto read =
      readArchive(makeArchive({{"a.txt", "first"}, {"b.txt", "middle"}, {"A.TXT", "second"}}));
  ASSERT_TRUE(read.has_value());
  viv::File archive = *read;
  EXPECT_EQ(archive.Find("a.txt"), 0u);
  EXPECT_TRUE(archive.Set("a.TXT", bytesOf("changed")));
  EXPECT_EQ(entriesOf(archive),
            (Entries{{"a.txt", "changed"}, {"b.txt", "middle"}, {"A.TXT", "second"}}));
  EXPECT_TRUE(archive.Remove("a.txt"));
  EXPECT_EQ(entriesOf(archive), (Entries{{"b.txt", "middle"}, {"A.TXT", "second"}}));
  // With the first match gone, the same call now reaches A.TXT, so removing a name completely
  // takes repeated calls until one gives false.
  EXPECT_TRUE(archive.Remove("a.txt"));
  EXPECT_EQ(entriesOf(archive), (Entries{{"b.txt", "middle"}}));
  EXPECT_FALSE(archive.Remove("a.txt"));
}

}  // namespace
