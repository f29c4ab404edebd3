// The history of a car's archive: each version kept whole, newest first, and
// the oldest dropped once there are too many or they take too many bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/path_text.hpp"
#include "studio/history.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::TempDir;

std::vector<std::string> idsOf(const studio::History& history) {
  std::vector<std::string> ids;
  for (const auto& version : history.versions()) ids.push_back(version.id);
  return ids;
}

struct BoundCase {
  std::string name;
  studio::HistoryBounds bounds;
  std::vector<std::size_t> sizes;
  std::vector<std::string> kept;
};

TEST(StudioHistory, KeepsTheNewestVersionsWithinBothBoundsAndAlwaysTheNewest) {
  const std::vector<BoundCase> cases = {
      {"under both", {3, 100}, {10, 10}, {"000002", "000001"}},
      {"by count", {3, 100}, {10, 10, 10, 10, 10}, {"000005", "000004", "000003"}},
      {"by bytes", {20, 25}, {10, 10, 10, 10}, {"000004", "000003"}},
      {"one larger than the bound", {20, 25}, {10, 40}, {"000002"}},
  };
  for (const BoundCase& one : cases) {
    TempDir dir;
    const studio::History history(common::fromPath(dir.path()), "car00", one.bounds);
    for (std::size_t i = 0; i < one.sizes.size(); ++i) {
      const std::string bytes(one.sizes[i], static_cast<char>('a' + i));
      ASSERT_TRUE(history.keep(common::asBytes(bytes), "change " + std::to_string(i))) << one.name;
    }
    EXPECT_EQ(idsOf(history), one.kept) << one.name;
    // What is kept reads back whole, with what its save changed.
    const auto newest = history.versions().front();
    EXPECT_EQ(newest.change, "change " + std::to_string(one.sizes.size() - 1)) << one.name;
    EXPECT_GT(newest.time, 0) << one.name;
    const auto bytes = history.read(newest.id);
    ASSERT_TRUE(bytes) << one.name;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
              std::string(one.sizes.back(), static_cast<char>('a' + one.sizes.size() - 1)))
        << one.name;
    // Nothing but the versions and their descriptions is left in its folder.
    EXPECT_EQ(testing_support::filesIn(dir.path() / "car00").size(), 2 * one.kept.size())
        << one.name;
  }
}

TEST(StudioHistory, ADescriptionWithoutItsVersionIsNotListedAndGoesAtTheNextSave) {
  TempDir dir;
  const studio::History history(common::fromPath(dir.path()), "car00");
  ASSERT_TRUE(history.keep(common::asBytes(std::string_view("first")), "one"));
  // A save killed after its description was in place and before its bytes.
  testing_support::writeText(dir.path() / "car00" / "000002.json",
                             "{\"time\": 1, \"change\": \"x\"}");
  EXPECT_EQ(idsOf(history), std::vector<std::string>{"000001"});
  ASSERT_TRUE(history.keep(common::asBytes(std::string_view("second")), "two"));
  EXPECT_EQ(idsOf(history), (std::vector<std::string>{"000003", "000001"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "car00" / "000002.json"));
}

TEST(StudioHistory, ReadsOnlyVersionsByTheirIds) {
  TempDir dir;
  const studio::History history(common::fromPath(dir.path()), "car00");
  ASSERT_TRUE(history.keep(common::asBytes(std::string_view("first")), "one"));
  for (const std::string id : {"000002", "1", "../car00/000001", "000001.json", ""}) {
    EXPECT_FALSE(history.read(id)) << id;
  }
  EXPECT_TRUE(history.read("000001"));
}

}  // namespace
