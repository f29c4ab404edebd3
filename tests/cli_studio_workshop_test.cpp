// The studio's workshop through its HTTP interface and the real binary: a
// form's staged changes written in one save, every replaced archive kept and
// put back byte for byte, and a car archive added to the installation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/path_text.hpp"
#include "resources/textures/tga.hpp"
#include "tests/support/carp_fixtures.hpp"
#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/studio_session.hpp"
#include "tests/support/test_support.hpp"

namespace {

using namespace testing_support;
using json = nlohmann::json;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The order matters: carEntries pairs records with these names by index, so a fourth record would
// read past the end.
const std::vector<std::string> kLanguages = {"eng", "ger", "fre"};

// The smallest sound FCE4 model: its version word, no parts.
std::string model() {
  // Everything after the version word stays zero, so any count read from the model is zero.
  std::string data(0x2038, '\0');
  data.replace(0, 4, le32(0x00101014));
  return data;
}

std::string skin() {
  resources::tgaImage image{.Width = 8, .Height = 8};
  // Four bytes for each pixel, 8 * 8 * 4 = 256 in all; the buffer has to match Width and Height.
  image.Pixels.assign(8 * 8 * 4, 0x80);
  const auto bytes = resources::encodeTGA(image);
  return std::string(bytes.begin(), bytes.end());
}

// A car that passes the car profile, with one record per language.
Entries carEntries(const std::vector<FedataFields>& records) {
  // At least one record is needed. carp.txt holds a single serial and class, so both come from the
  // first record, whatever the other languages say.
  const FedataFields& first = records.front();
  Entries entries = {
      {"car.fce", model()},
      {"car00.tga", skin()},
      {"carp.txt",
       carpText(withCarpValue(withCarpValue(zelkCarpLines(), 0, std::to_string(first.serial)), 1,
                              std::to_string(first.carClass)))}};
  // The three fixed entries come first, so record i lands at index 3 + i. Tests that replace
  // single records in an expected archive rely on this.
  for (std::size_t i = 0; i < records.size(); ++i) {
    entries.emplace_back("fedata." + kLanguages[i], makeFedata(records[i]));
  }
  return entries;
}

Entries carEntries(const FedataFields& fields) {
  return carEntries(std::vector<FedataFields>(kLanguages.size(), fields));
}

// Each test gets a fresh fixture, and with it its own folder, server and history, so version
// numbers start at 000001 every time.
class Workshop : public testing::Test {
 protected:
  // Both cars are on disk before the server starts. If the start fails, the fatal failure keeps
  // the test body from running against no server.
  void SetUp() override {
    writeCar("car00", carEntries(viper()));
    writeCar("car01", carEntries(diablo()));
    ASSERT_NO_FATAL_FAILURE(studio.start(dir.path()));
  }

  // Writes straight to disk past the server, so a test can also use it while the studio is running
  // to place a car that an upload might refuse.
  void writeCar(const std::string& folder, const Entries& entries) {
    writeCarArchive(dir.path() / "DATA" / "CARS" / folder, entries);
  }
  std::filesystem::path archivePath(const std::string& folder) const {
    return dir.path() / "DATA" / "CARS" / folder / "car.viv";
  }
  // The history mirrors the car's path below the installation root. The folder does not exist
  // until a first version is kept, which tests use to show that nothing was written.
  std::filesystem::path historyOf(const std::string& folder) const {
    return dir.path() / ".trakker-history" / "DATA" / "CARS" / folder;
  }

  // The reply's status and its JSON body.
  std::pair<int, json> get(const std::string& path) const {
    const auto reply = studio.client().Get(path, studio.withToken());
    EXPECT_TRUE(reply);
    // EXPECT_TRUE does not leave the function, so a missing reply must return here before it is
    // dereferenced. Status 0 matches no expected status. A body that is not JSON makes parse
    // throw, so error replies have to be JSON too.
    if (!reply) return {0, {}};
    return {reply->status, json::parse(reply->body)};
  }
  std::pair<int, json> post(const std::string& path, const std::string& body,
                            const std::string& type = "application/json") const {
    const auto reply = studio.client().Post(path, studio.withToken(), body, type);
    EXPECT_TRUE(reply);
    if (!reply) return {0, {}};
    return {reply->status, json::parse(reply->body)};
  }
  std::string keyOf(const std::string& folder) const {
    // The reply needs a name of its own: the loop walks a reference into it, and before C++23 a
    // temporary in the range expression would be gone before the first step.
    const json list = get("/api/cars").second;
    for (const json& car : list.at("cars")) {
      if (car.at("folder") == folder) return car.at("key");
    }
    ADD_FAILURE() << "no car in " << folder;
    return {};
  }
  // All changes travel in one request body, which is what lets a test expect a single kept version
  // for several changes.
  std::pair<int, json> save(const std::string& key, const json& changes) const {
    return post("/api/car/" + key + "/fedata", json{{"changes", changes}}.dump());
  }
  // The query is appended as it stands, so it must bring its own question mark and be encoded
  // already.
  std::pair<int, json> addCar(const std::string& bytes, const std::string& query = "") const {
    return post("/api/cars/add" + query, bytes, "application/octet-stream");
  }

  // Members are destroyed in reverse order, so the studio goes before the folder it works in.
  // Swapping the two would remove the folder under a running server.
  TempDir dir;
  StudioSession studio;
};

TEST_F(Workshop, AStagedSaveOfThreeLanguagesIsOneWriteOfExactlyThoseBytes) {
  const std::string key = keyOf("car00");
  const std::string before = readText(archivePath("car00"));
  const auto [status, reply] =
      save(key, json::array({
                    {{"lang", "all"}, {"field", "serial"}, {"value", "42"}},
                    {{"lang", "all"}, {"field", "class"}, {"value", "B"}},
                    {{"lang", "eng"}, {"field", "car_name"}, {"value", "One"}},
                    {{"lang", "ger"}, {"field", "car_name"}, {"value", "Zwei"}},
                    {{"lang", "fre"}, {"field", "car_name"}, {"value", "Trois"}},
                }));
  ASSERT_EQ(status, 200) << reply.dump();
  // The count is of changes, not of records or files: a change for "all" languages counts once, so
  // two of those and three names make 5.
  EXPECT_EQ(reply.at("saved"), 5);

  std::vector<FedataFields> records;
  for (const std::string name : {"One", "Zwei", "Trois"}) {
    FedataFields fields = viper();
    fields.serial = 42;
    // The class is stored as its index in the choices AAA, AA, A, B, so "B" is 3.
    fields.carClass = 3;
    fields.carName = name;
    records.push_back(fields);
  }
  // The expected archive starts from the unchanged car, so its carp.txt still has serial 7 while
  // the records say 42. The byte comparison thus also proves that a save leaves carp.txt and the
  // other entries alone.
  Entries expected = carEntries(viper());
  for (std::size_t i = 0; i < 3; ++i) expected[3 + i].second = makeFedata(records[i]);
  EXPECT_EQ(readText(archivePath("car00")), makeArchive(expected));
  EXPECT_EQ(readText(archivePath("car01")), makeArchive(carEntries(diablo())));

  // One write: one version kept, the archive as it was.
  EXPECT_EQ(filesIn(historyOf("car00")), (std::vector<std::string>{"000001.json", "000001.viv"}));
  // A version holds the archive as it was before the write that created it, not the result of that
  // write.
  EXPECT_EQ(readText(historyOf("car00") / "000001.viv"), before);
  const auto [listed, history] = get("/api/car/" + key + "/history");
  ASSERT_EQ(listed, 200);
  EXPECT_THAT(history.at("versions")[0].at("change").get<std::string>(),
              testing::AllOf(testing::HasSubstr("serial, class, car_name"),
                             testing::HasSubstr("fedata.eng, fedata.ger, fedata.fre")));

  // The reply is the file read back.
  for (const json& field : reply.at("fedata").at("fields")) {
    if (field.at("name") == "car_name") {
      EXPECT_EQ(field.at("values"), json({{"eng", "One"}, {"ger", "Zwei"}, {"fre", "Trois"}}));
    }
    if (field.at("name") == "class") {
      EXPECT_EQ(field.at("kind"), "choice");
      EXPECT_EQ(field.at("choices"), json({"AAA", "AA", "A", "B"}));
    }
  }
}

// The serial change is valid by itself, yet it must not be written either: one bad change refuses
// the whole save. Of the letters in the price, ó is U+00F3 and fits Latin-1, so only the three
// characters above U+00FF are named.
TEST_F(Workshop, ATextTheRecordCannotHoldIsRefusedWithItsCharactersNamed) {
  const std::string key = keyOf("car00");
  const std::string before = readText(archivePath("car00"));
  const auto [status, reply] = save(
      key, json::array({{{"lang", "all"}, {"field", "serial"}, {"value", "9"}},
                        {{"lang", "eng"}, {"field", "price_text"}, {"value", "€ 29.990 Łódź"}}}));
  EXPECT_EQ(status, 400);
  EXPECT_EQ(reply.at("field"), "price_text");
  EXPECT_EQ(reply.at("error"),
            "price_text: € (U+20AC), Ł (U+0141), ź (U+017A) cannot be stored in the record's "
            "Latin-1 text");
  EXPECT_EQ(readText(archivePath("car00")), before);
  EXPECT_FALSE(std::filesystem::exists(historyOf("car00")));
}

// A restore is itself a write that keeps what it replaces. The save keeps the original as 000001,
// restoring that keeps the saved state as 000002, and restoring 000002 brings the saved state
// back.
TEST_F(Workshop, UndoRestoresTheEarlierArchiveByteForByteAndCanItselfBeUndone) {
  const std::string key = keyOf("car00");
  const std::string original = readText(archivePath("car00"));
  ASSERT_EQ(save(key, json::array({{{"lang", "all"}, {"field", "serial"}, {"value", "11"}}})).first,
            200);
  const std::string saved = readText(archivePath("car00"));
  ASSERT_NE(saved, original);

  const auto [status, history] = post("/api/car/" + key + "/history/000001/restore", "{}");
  ASSERT_EQ(status, 200) << history.dump();
  EXPECT_EQ(readText(archivePath("car00")), original);
  // Versions are listed newest first, so index 0 is the one the restore has just made.
  ASSERT_EQ(history.at("versions").size(), 2u);
  EXPECT_EQ(history.at("versions")[0].at("change"), "restored version 000001");
  // The page shows what the file holds now.
  EXPECT_EQ(get("/api/cars").second.at("cars")[0].at("serial"), 7);

  ASSERT_EQ(post("/api/car/" + key + "/history/000002/restore", "{}").first, 200);
  EXPECT_EQ(readText(archivePath("car00")), saved);
  EXPECT_EQ(post("/api/car/" + key + "/history/000009/restore", "{}").first, 404);
  // The ID decodes to ../../x. It gets the same 404 as an unknown number, and the archive stays as
  // it was.
  EXPECT_EQ(post("/api/car/" + key + "/history/..%2F..%2Fx/restore", "{}").first, 404);
  EXPECT_EQ(readText(archivePath("car00")), saved);
}

// Serials 100 to 121 make 22 saves and versions 000001 to 000022. The first two are dropped, and
// the numbers of the rest do not shift.
TEST_F(Workshop, HistoryKeepsTheLastTwentyVersionsOldestDroppedFirst) {
  const std::string key = keyOf("car00");
  for (int serial = 100; serial < 122; ++serial) {
    ASSERT_EQ(
        save(key, json::array(
                      {{{"lang", "all"}, {"field", "serial"}, {"value", std::to_string(serial)}}}))
            .first,
        200);
  }
  const json versions = get("/api/car/" + key + "/history").second.at("versions");
  ASSERT_EQ(versions.size(), 20u);
  EXPECT_EQ(versions.front().at("id"), "000022");
  EXPECT_EQ(versions.back().at("id"), "000003");
  // Each version is a .json and a .viv, so 20 versions are 40 files; a dropped version must lose
  // both.
  EXPECT_EQ(filesIn(historyOf("car00")).size(), 40u);
}

// The upload equals car00, so serial and car ID both clash. The first request only gets an offer
// and creates no folder; the second sends the same bytes again with the offered values in the
// query.
TEST_F(Workshop, AnAddedCarWhoseSerialAndCarIdClashGetsFreeOnesInTheSameWrite) {
  const std::string upload = makeArchive(carEntries(viper()));
  const auto [clash, offer] = addCar(upload);
  ASSERT_EQ(clash, 409) << offer.dump();
  EXPECT_EQ(offer.at("error"), "another car of the installation has serial 7 and car ID VIPR");
  EXPECT_EQ(offer.at("offer"), json({{"serial", 9}, {"car_id", "VIP0"}}));
  EXPECT_FALSE(std::filesystem::exists(archivePath("car02").parent_path()));

  const auto [status, added] = addCar(upload, "?serial=9&car_id=VIP0");
  ASSERT_EQ(status, 200) << added.dump();
  EXPECT_EQ(added.at("folder"), "car02");
  EXPECT_EQ(added.at("serial"), 9);
  FedataFields fields = viper();
  fields.serial = 9;
  fields.carId = "VIP0";
  // Unlike a save of the form, adding a car also changes carp.txt: carEntries writes serial 9
  // there as well as into every record.
  Entries expected = carEntries(fields);
  EXPECT_EQ(readText(archivePath("car02")), makeArchive(expected));
  // The command line program checks the written archive independently of the server that wrote it.
  const RunResult checked = runTrakker({"viv", "validate", common::fromPath(archivePath("car02"))});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(get("/api/cars").second.at("cars").size(), 3u);
  EXPECT_EQ(get("/api/car/" + added.at("key").get<std::string>()).first, 200);
}

TEST_F(Workshop, ARefusedArchiveIsNotCopied) {
  Entries noModel = carEntries(FedataFields{.carId = "NEW1", .serial = 30});
  // The first entry is car.fce, so the rest of the archive stays valid and the error has to name
  // the model.
  noModel.erase(noModel.begin());
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"no model", makeArchive(noModel)},
      {"not an archive", "BIGF but nothing more"},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : refused) {
    const auto [status, reply] = addCar(bytes);
    EXPECT_EQ(status, 422) << name << " " << reply.dump();
    EXPECT_TRUE(reply.at("error").is_string()) << name;
  }
  EXPECT_THAT(addCar(makeArchive(noModel)).second.at("error").get<std::string>(),
              testing::HasSubstr("car.fce"));
  // Not even an empty car02 folder may remain after a refusal.
  EXPECT_EQ(filesIn(dir.path() / "DATA" / "CARS"), (std::vector<std::string>{"car00", "car01"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".trakker-history"));
  // An upload past 64 MiB is refused before it is read; the server closes the
  // connection while the client still sends, which must not end the test.
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // One byte past the limit: 64 * 1024 * 1024 + 1 = 67108865.
  const auto large = studio.upload("/api/cars/add", std::string((64u << 20) + 1, 'B'));
  // Depending on when the connection closes, the client sees the 413 or no reply at all; both
  // count as refused.
  EXPECT_TRUE(!large || large->status == 413);
  EXPECT_EQ(filesIn(dir.path() / "DATA" / "CARS"), (std::vector<std::string>{"car00", "car01"}));
  // And the server keeps serving.
  EXPECT_EQ(get("/api/cars").first, 200);
}

// The first byte is changed in the records of all three languages, so no intact one is left to
// show instead. The page must still answer 200, with the error inside its fedata part.
TEST_F(Workshop, ACarWhoseRecordFailsShowsAllElseWithTheErrorWhereTheRecordWouldBe) {
  Entries entries = carEntries(viper());
  for (auto& [name, data] : entries) {
    if (name.starts_with("fedata.")) data[0] = '\x05';
  }
  writeCar("car02", entries);
  const std::string key = keyOf("car02");
  const auto [status, page] = get("/api/car/" + key);
  ASSERT_EQ(status, 200) << page.dump();
  EXPECT_THAT(page.at("fedata").at("error").get<std::string>(),
              testing::HasSubstr("fedata: bad magic 0x05, expected 0x04 (ZELK)"));
  // The broken records are still listed as entries, so all six are counted.
  EXPECT_EQ(page.at("entries").size(), entries.size());
  EXPECT_TRUE(page.at("validation").at("issues").is_array());
  for (const std::string what : {"textures", "models", "sounds"}) {
    EXPECT_EQ(get("/api/car/" + key + "/" + what).first, 200) << what;
  }
}

}  // namespace
