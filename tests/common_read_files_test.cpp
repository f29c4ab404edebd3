#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::TempDir;
using testing_support::writeText;

std::string patterned(std::size_t size, unsigned seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * seed + seed);
  return text;
}

// Empty files, files of a page less one, and one past a large page, so that
// both kinds of memory the files are read into are met.
TEST(ReadFiles, GivesEveryFileWholeInOrderAndBackToBack) {
  TempDir dir;
  const std::vector<std::size_t> sizes = {17, 0, 4095, 3 << 20, 1, 0, 65536};
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    paths.push_back(dir / ("file" + std::to_string(i)));
    contents.push_back(patterned(sizes[i], static_cast<unsigned>(i) + 3));
    writeText(paths.back(), contents.back());
  }
  for (const std::size_t files : {std::size_t{1}, std::size_t{2}, sizes.size()}) {
    const auto read = common::readFiles(std::span(paths).first(files));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    ASSERT_EQ(read->size(), files);
    for (std::size_t i = 0; i < files; ++i) {
      EXPECT_EQ(common::asText((*read)[i].span()), contents[i]) << i;
      // Back to back, so that a writer can join them into one piece.
      if (i > 0 && !(*read)[i].empty() && !(*read)[i - 1].empty()) {
        EXPECT_EQ((*read)[i - 1].data() + (*read)[i - 1].size(), (*read)[i].data()) << i;
      }
    }
  }
  EXPECT_TRUE(common::readFiles({}).value().empty());
}

TEST(ReadFiles, FailsAsReadingTheFileWholeWould) {
  TempDir dir;
  writeText(dir / "good", "bytes");
  std::filesystem::create_directories(dir.path() / "folder");
  for (const std::string& bad : {dir / "missing", dir / "folder"}) {
    const std::vector<std::string> paths = {dir / "good", bad, dir / "good"};
    const auto read = common::readFiles(paths);
    ASSERT_FALSE(read.has_value()) << bad;
    EXPECT_EQ(read.error().message, common::readFile(bad).error().message);
  }
}

}  // namespace
