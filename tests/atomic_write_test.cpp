#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_write.hpp"
#include "common/mapped_file.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::readText;
using testing_support::TempDir;
using testing_support::writeText;

// Neighbouring bytes step by 16 or 17 (seed 0 gives 0, 16, 32, 49), so a shifted or dropped byte
// shows up in the comparison.
std::string patterned(std::size_t size, unsigned seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + seed) >> 3);
  return text;
}

// Pieces of these sizes, one after another, start and end on every kind of
// offset: inside a page, on one, inside the writer's buffer and across it.
const std::vector<std::vector<std::size_t>> kPieceSizes = {
    {1, 4095, 4097, 300000, 3, 262144, 262145, 8192},
    {365738, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384},
    {4096, 4096, 1, 1, 1, 70000, 1 << 20, 5},
    {0, 17, 0, 262143, 2},
};

TEST(WriteFileAtomic, PiecesOfAnySizeFromMemoryMappingsAndStandInsArriveWhole) {
  TempDir dir;
  for (const std::vector<std::size_t>& sizes : kPieceSizes) {
    // Each piece is in turn plain memory, a mapped file and a stand-in for a
    // file (where the system has them).
    std::vector<std::string> texts;
    std::vector<std::string> paths;
    std::vector<std::uint64_t> fileSizes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      texts.push_back(patterned(sizes[i], static_cast<unsigned>(i)));
      paths.push_back(dir / ("piece" + std::to_string(i)));
      writeText(paths.back(), texts.back());
      fileSizes.push_back(sizes[i]);
    }
    // Made after the files are written, with their exact sizes; a later change of size makes the
    // write fail, as the next test shows.
    const auto standIns = common::standInFiles(paths, fileSizes);
    std::vector<common::SharedBytes> pieces;
    std::string expected;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      expected += texts[i];
      if (i % 3 == 1) {
        auto mapped = common::mapFile(paths[i]);
        ASSERT_TRUE(mapped.has_value()) << mapped.error().message;
        pieces.push_back(std::move(*mapped));
      } else if (i % 3 == 2 && standIns) {
        pieces.push_back((*standIns)[i]);
      } else {
        pieces.push_back(common::SharedBytes::own(common::ByteVector(
            reinterpret_cast<const std::uint8_t*>(texts[i].data()),
            reinterpret_cast<const std::uint8_t*>(texts[i].data()) + texts[i].size())));
      }
    }
    // The spans only point into the pieces, which must therefore live until the write is done.
    std::vector<common::ByteSpan> spans;
    for (const common::SharedBytes& piece : pieces) spans.push_back(piece.span());
    const auto written = common::writeFileAtomic(dir / "out.viv", spans);
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_EQ(readText(dir.path() / "out.viv"), expected);
  }
}

TEST(WriteFileAtomic, AStandInWhoseFileChangedReplacesNothing) {
  TempDir dir;
  writeText(dir / "entry.bin", std::string(20000, 'e'));
  writeText(dir / "out.viv", "old");
  const std::vector<std::string> paths = {dir / "entry.bin"};
  const std::vector<std::uint64_t> sizes = {20000};
  const auto standIns = common::standInFiles(paths, sizes);
  if (!standIns) GTEST_SKIP() << "no stand-ins on this system";
  writeText(dir / "entry.bin", std::string(19999, 'e'));
  const std::string header(100, 'h');
  // Ordinary bytes come first, so the failing piece is not the first one of the output.
  const std::vector<common::ByteSpan> spans = {
      common::ByteSpan(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()),
      (*standIns)[0].span()};
  const auto written = common::writeFileAtomic(dir / "out.viv", spans);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, dir / "entry.bin" + ": file changed while it was being read");
  EXPECT_EQ(readText(dir.path() / "out.viv"), "old");
  // Only entry.bin and out.viv may remain; a temporary file left by the failed write would be a
  // third.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

}  // namespace
