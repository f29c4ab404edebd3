// Programs that change the same archive at the same time: every change that
// one of them reports made is in the file at the end, and one that finds the
// file changed under it writes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/change_lock.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using json = nlohmann::json;

std::string carArchive() {
  return makeArchive({{"carp.txt", "parameters"},
                      {"fedata.eng", makeFedata({.carId = "RACE", .serial = 1, .price = 1000})},
                      {"fedata.ger", makeFedata({.carId = "RACE", .serial = 1, .price = 1000})}});
}

json fieldsOf(const TempDir& dir) {
  const RunResult shown = runTrakker({"fedata", "show", "-json", "car.viv"}, {}, dir.path());
  EXPECT_EQ(shown.status, 0) << shown.err;
  return json::parse(shown.out);
}

// Two fedata commands and a viv command each change their own part of one
// archive at once, 200 times over.
TEST(Writers, NoReportedChangeIsLostBetweenCommands) {
  TempDir dir;
  for (int race = 0; race < 200; ++race) {
    SCOPED_TRACE(race);
    writeText(dir.path() / "car.viv", carArchive());
    writeText(dir.path() / "entry.bin", "entry " + std::to_string(race));
    const std::string serial = std::to_string(100 + race);
    const std::string price = std::to_string(2000 + race);
    RunResult serialSet;
    RunResult priceSet;
    RunResult added;
    std::thread first([&] {
      serialSet = runTrakker({"fedata", "set", "car.viv", "serial", serial}, {}, dir.path());
    });
    std::thread second([&] {
      priceSet = runTrakker({"fedata", "set", "car.viv", "price", price}, {}, dir.path());
    });
    std::thread third([&] {
      added = runTrakker({"viv", "add", "car.viv", "new.bin", "entry.bin"}, {}, dir.path());
    });
    first.join();
    second.join();
    third.join();
    ASSERT_EQ(serialSet.status, 0) << serialSet.err;
    ASSERT_EQ(priceSet.status, 0) << priceSet.err;
    ASSERT_EQ(added.status, 0) << added.err;
    const json fields = fieldsOf(dir);
    ASSERT_EQ(fields.at("serial"), 100 + race);
    ASSERT_EQ(fields.at("price"), 2000 + race);
    const RunResult entry = runTrakker({"viv", "read", "car.viv", "new.bin"}, {}, dir.path());
    ASSERT_EQ(entry.out, "entry " + std::to_string(race));
  }
}

// A writer that takes no lock (an editor, a copy) changed the file between
// the read and the write: the change is kept and the writer says so.
TEST(Writers, AFileChangedUnderTheLockIsNotOverwritten) {
  TempDir dir;
  const fs::path path = dir.path() / "car.viv";
  for (const bool sameSize : {false, true}) {
    SCOPED_TRACE(sameSize);
    writeText(path, "before");
    const auto lock = common::ChangeLock::take(path.string());
    ASSERT_TRUE(lock.has_value());
    ASSERT_TRUE(lock->confirmUnchanged().has_value());
    // Replaced, as an editor saves; the same size when sameSize.
    const fs::path copy = dir.path() / "copy";
    writeText(copy, sameSize ? "BEFORE" : "after, longer");
    fs::rename(copy, path);
    const auto confirmed = lock->confirmUnchanged();
    ASSERT_FALSE(confirmed.has_value());
    EXPECT_EQ(confirmed.error().message,
              path.string() +
                  " was changed by another program while this one worked on it; nothing was "
                  "written");
  }
}

// A command waits for the program that holds the lock and then works on the
// file as that program left it.
TEST(Writers, ACommandWaitsForTheWriterBeforeIt) {
  TempDir dir;
  writeText(dir.path() / "car.viv", carArchive());
  RunResult waited;
  std::thread command;
  {
    const auto lock = common::ChangeLock::take((dir.path() / "car.viv").string());
    ASSERT_TRUE(lock.has_value());
    command = std::thread([&] {
      waited = runTrakker({"fedata", "set", "car.viv", "serial", "55"}, {}, dir.path());
    });
    // Whether the command is already waiting or not yet started, it must see
    // the archive only as the holder leaves it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const fs::path replacement = dir.path() / "replacement";
    writeText(replacement,
              makeArchive({{"fedata.eng", makeFedata({.carId = "NEWR", .serial = 2})}}));
    fs::rename(replacement, dir.path() / "car.viv");
  }
  command.join();
  ASSERT_EQ(waited.status, 0) << waited.err;
  const json fields = fieldsOf(dir);
  EXPECT_EQ(fields.at("car_id"), "NEWR");
  EXPECT_EQ(fields.at("serial"), 55);
}

}  // namespace
