/*
 * Maps temporary files into memory and checks what the shared views promise: the right bytes,
 * bounds-checked slices and a mapping that lives as long as some slice of it. Opening errors must
 * read the same as those of readFile, and anything but a regular file is refused. The rest deals
 * with a file that shrinks while mapped, where the platforms differ: Windows prevents it, while
 * elsewhere touching the lost bytes ends the process and readBytesInto returns an error instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/file_io.hpp"
#include "common/mapped_file.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::TempDir;
using testing_support::writeText;

TEST(MapFile, GivesTheFileBytesForAsLongAsTheyAreShared) {
  TempDir dir;
  // Three full 4096-byte blocks and a partial one. Neighbouring bytes differ by 7, so a slice that
  // starts one byte off does not compare equal.
  std::string content(3 * 4096 + 17, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  writeText(dir / "car.viv", content);

  // Declared outside the block so that it outlives mapped, the view it is cut from.
  common::SharedBytes part;
  {
    const auto mapped = common::mapFile(dir / "car.viv");
    ASSERT_TRUE(mapped.has_value()) << mapped.error().message;
    EXPECT_EQ(common::asText(mapped->span()), content);
    part = mapped->slice(4096, 100).value();
    // One byte too long: 4096 + (12305 - 4095) = 12306, past the 12305 bytes of the file. An
    // offset behind the end is refused even for no bytes, while an empty slice exactly at the end
    // is allowed.
    EXPECT_FALSE(mapped->slice(4096, content.size() - 4095));
    EXPECT_FALSE(mapped->slice(content.size() + 1, 0));
    EXPECT_TRUE(mapped->slice(content.size(), 0));
  }
  // The slice keeps the mapping alive after the whole view has gone.
  EXPECT_EQ(common::asText(part.span()), content.substr(4096, 100));
}

// Given back or not, the bytes read the same: released pages come back from
// the file, and bytes outside any mapping are left alone.
TEST(MapFile, ReleasedPagesReadTheFileAgain) {
  TempDir dir;
  std::string content(5 * 4096 + 123, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + 5);
  writeText(dir / "model.obj", content);
  const auto mapped = common::mapFile(dir / "model.obj");
  ASSERT_TRUE(mapped.has_value()) << mapped.error().message;
  const common::ByteSpan bytes = mapped->span();
  // Covers ranges that do and do not line up with pages. With 4096-byte pages, 100 to 12388 holds
  // just two whole pages and parts of two others; the rest are the whole file, exactly one page,
  // the last byte and nothing at all.
  for (const auto& [offset, size] : {std::pair<std::size_t, std::size_t>{100, 3 * 4096},
                                     {0, content.size()},
                                     {4096, 4096},
                                     {content.size() - 1, 1},
                                     {content.size(), 0}}) {
    common::releaseMappedPages(bytes.subspan(offset, size));
    // Compares the whole file, not only the released range, so damage to neighbouring pages would
    // show too.
    EXPECT_EQ(common::asText(bytes), content) << offset << " " << size;
  }
  // An ordinary heap copy has no file behind it, so its contents could not be brought back if its
  // pages were dropped.
  common::ByteVector held(bytes.begin(), bytes.end());
  common::releaseMappedPages(held);
  EXPECT_EQ(common::asText(held), content);
}

// POSIX mmap rejects a length of zero, so an empty file needs to succeed without a real mapping.
TEST(MapFile, EmptyFileGivesNoBytes) {
  TempDir dir;
  writeText(dir / "empty", "");
  const auto mapped = common::mapFile(dir / "empty");
  ASSERT_TRUE(mapped.has_value()) << mapped.error().message;
  EXPECT_TRUE(mapped->empty());
}

TEST(MapFile, FailsLikeReadingWhole) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "folder");
  for (const std::string& path : {dir / "missing", dir / "folder", dir / "missing/x"}) {
    const auto mapped = common::mapFile(path);
    const auto read = common::readFile(path);
    ASSERT_FALSE(mapped.has_value()) << path;
    ASSERT_FALSE(read.has_value()) << path;
    EXPECT_EQ(mapped.error().message, read.error().message);
  }
  // Spelled out once, because the loop only shows that both functions agree, not what they say.
  EXPECT_EQ(common::mapFile(dir / "missing").error().message,
            "open " + dir / "missing" + ": no such file or directory");
}

TEST(MapFile, RefusesWhatIsNotARegularFile) {
#ifdef _WIN32
  const auto paths = {"NUL"};
#else
  // Reading /dev/zero would never reach an end, and some of these can be opened without trouble,
  // so the refusal has to come from the kind of file.
  const auto paths = {"/dev/zero", "/dev/null", "."};
#endif
  for (const std::string path : paths) {
    const auto mapped = common::mapFile(path);
    ASSERT_FALSE(mapped.has_value()) << path;
    EXPECT_EQ(mapped.error().message, "open " + path + ": not a regular file");
  }
}

#ifdef _WIN32
// Windows refuses to shorten a file while a view of it is mapped, so a mapping
// never loses its bytes there.
TEST(MapFile, AMappedFileCannotBeShortened) {
  TempDir dir;
  writeText(dir / "car.viv", std::string(3 * 4096, 'x'));
  const auto mapped = common::mapFile(dir / "car.viv");
  ASSERT_TRUE(mapped.has_value()) << mapped.error().message;
  std::error_code error;
  // With an error_code the refused resize is reported there instead of being thrown.
  std::filesystem::resize_file(dir.path() / "car.viv", 10, error);
  EXPECT_TRUE(error);
  EXPECT_EQ(mapped->span()[3 * 4096 - 1], 'x');
}
#else
TEST(MapFileDeathTest, AFileShortenedWhileMappedEndsTheProcessWithItsName) {
  TempDir dir;
  writeText(dir / "car.viv", std::string(3 * 4096, 'x'));
  const std::string path = dir / "car.viv";
  // The code runs in a child process. Ten bytes keep only the first page backed by the file, so
  // reading byte 12287 faults. The volatile variable keeps the compiler from dropping that read.
  // Exit codes 2 and 3 stand for a failed mapping and a read that went through, so neither passes
  // for the expected 1.
  EXPECT_EXIT(
      {
        const auto mapped = common::mapFile(path);
        if (!mapped) std::_Exit(2);
        std::filesystem::resize_file(path, 10);
        volatile std::uint8_t last = mapped->span()[3 * 4096 - 1];
        (void)last;
        std::_Exit(3);
      },
      testing::ExitedWithCode(1), "^error: " + path + ": file changed while it was being read\n$");
}

// Read through the file rather than the mapping, a shortened file is an error
// like any other.
TEST(ReadBytesInto, AMappedFileShortenedSinceItWasMappedFails) {
  TempDir dir;
  writeText(dir / "car.viv", std::string(3 * 4096, 'x'));
  const std::string path = dir / "car.viv";
  const auto mapped = common::mapFile(path);
  ASSERT_TRUE(mapped.has_value()) << mapped.error().message;
  std::vector<std::uint8_t> into(100);
  // Reads once before the file shrinks, which shows that the later failure comes from the new
  // length and not from the range. The span is the middle of the mapping, so the file and position
  // must be found from its address.
  ASSERT_TRUE(common::readBytesInto(mapped->span().subspan(4096, 100), into).has_value());
  EXPECT_EQ(into, std::vector<std::uint8_t>(100, 'x'));
  std::filesystem::resize_file(path, 10);
  const auto read = common::readBytesInto(mapped->span().subspan(4096, 100), into);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, path + ": file changed while it was being read");
}
#endif

}  // namespace
