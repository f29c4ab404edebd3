// trakker studio through the real binary: a server on the loopback that only
// its own page, holding the token, may use, and that changes nothing but the
// field a save names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/path_text.hpp"
#include "tests/support/background_process.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::BackgroundTrakker;
using testing_support::FedataFields;
using testing_support::makeArchive;
using testing_support::makeFedata;
using testing_support::readText;
using testing_support::TempDir;
using testing_support::writeText;
using json = nlohmann::json;

// Serial 7 puts this car ahead of the Diablo with 8 in the server's list, which the tests that
// index the list rely on.
FedataFields viper() {
  return {.carId = "VIPR",
          .serial = 7,
          .carClass = 1,
          .price = 150000,
          .manufacturer = "Dodge",
          .carName = "Viper GTS"};
}

FedataFields diablo() {
  return {.carId = "DIAB",
          .serial = 8,
          .carClass = 0,
          .price = 250000,
          .manufacturer = "Lamborghini",
          .carName = "Diablo SV"};
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The archive of a car with English and German records of the same fields.
Entries carEntries(const FedataFields& fields) {
  // Tests address these entries by position: 1 is the English record, 2 the German one, 3 the
  // model. The model is 64 filler bytes, yet its format must still be reported as fce.
  return {{"carp.txt", "parameters"},
          {"fedata.eng", makeFedata(fields)},
          {"fedata.ger", makeFedata(fields)},
          {"car.fce", std::string(64, '\x11')}};
}

// An installation of two cars under DATA/CARS, served by trakker studio.
class Studio : public testing::Test {
 protected:
  // Writes the cars but leaves the server off, so that a test can damage an archive before it
  // calls start().
  void SetUp() override {
    writeCar("car00", carEntries(viper()));
    writeCar("car01", carEntries(diablo()));
  }

  void writeCar(const std::string& folder, const Entries& entries) {
    const auto path = dir.path() / "DATA" / "CARS" / folder;
    std::filesystem::create_directories(path);
    writeText(path / "car.viv", makeArchive(entries));
  }
  std::filesystem::path archivePath(const std::string& folder) const {
    return dir.path() / "DATA" / "CARS" / folder / "car.viv";
  }

  // Starts the server and reads its address from the line it prints.
  void start() {
    // Passing the temporary directory makes the server list the cars in it, and -no-browser keeps
    // a test run from opening a page. An ASSERT that fails in here returns from start() and not
    // from the calling test.
    server = std::make_unique<BackgroundTrakker>(
        std::vector<std::string>{"studio", "-no-browser", common::fromPath(dir.path())});
    const std::string line = server->firstLine();
    const std::string prefix = "trakker studio: http://127.0.0.1:";
    ASSERT_THAT(line, testing::StartsWith(prefix));
    // std::stoi stops at the first character that is no digit, so the /?token= behind the port
    // does no harm.
    port = std::stoi(line.substr(prefix.size()));
    const std::string tokenMark = "/?token=";
    ASSERT_NE(line.find(tokenMark), std::string::npos) << line;
    // The token is the rest of the line, so the server must print nothing behind it; the length
    // check of 32 would catch that.
    token = line.substr(line.find(tokenMark) + tokenMark.size());
    ASSERT_EQ(token.size(), 32u) << line;
  }

  // Each request gets a client and a connection of its own. No state passes from one request to
  // the next, and the threads of the concurrent test share no client.
  httplib::Client client() const {
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(60, 0);
    http.set_keep_alive(false);
    return http;
  }
  // Adds the token to the caller's headers, so a test can send a wrong Host or Origin and know
  // that the token is not what gets refused.
  httplib::Headers withToken(httplib::Headers headers = {}) const {
    headers.emplace("X-Trakker-Token", token);
    return headers;
  }
  // Sends just the headers it is given, so an empty set makes a request without the token. The
  // overload below adds the token.
  httplib::Result get(const std::string& path, const httplib::Headers& headers) const {
    return client().Get(path, headers);
  }
  httplib::Result get(const std::string& path) const { return get(path, withToken()); }
  httplib::Result post(const std::string& path, const json& body,
                       const httplib::Headers& headers) const {
    return client().Post(path, headers, body.dump(), "application/json");
  }
  httplib::Result save(const std::string& key, const json& body) const {
    return post("/api/car/" + key + "/fedata", body, withToken());
  }

  // GoogleTest's ASSERT macros need a function that returns void, so a missing reply is recorded
  // with EXPECT and answered with an empty array.
  json cars() const {
    const auto reply = get("/api/cars");
    EXPECT_TRUE(reply);
    if (!reply) return json::array();
    EXPECT_EQ(reply->status, 200) << reply->body;
    return json::parse(reply->body).at("cars");
  }
  // Keys come from the server and are looked up by folder, never built by the tests. Each call
  // fetches the list anew, and an unknown folder fails the test and gives an empty key.
  std::string keyOf(const std::string& folder) const {
    for (const json& car : cars()) {
      if (car.at("folder") == folder) return car.at("key").get<std::string>();
    }
    ADD_FAILURE() << "no car in " << folder;
    return {};
  }

  // Members are destroyed in reverse order, so the server goes before the directory it serves.
  // Keep dir declared ahead of server.
  TempDir dir;
  std::unique_ptr<BackgroundTrakker> server;
  int port = 0;
  std::string token;
};

// A reply that tests false means that no HTTP answer came at all, so this check has to come before
// the reply is dereferenced.
void expectErrorJSON(const httplib::Result& reply, int status) {
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, status) << reply->body;
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
  EXPECT_TRUE(json::parse(reply->body).contains("error")) << reply->body;
}

TEST_F(Studio, EveryRequestNeedsTheTokenWhichTheAddressSetsAsACookie) {
  start();
  // No token, a wrong one of the right length, a cookie with one character too many and a wrong
  // token in the address: all four get the same 403.
  expectErrorJSON(get("/api/cars", {}), 403);
  expectErrorJSON(get("/api/cars", {{"X-Trakker-Token", std::string(32, '0')}}), 403);
  expectErrorJSON(get("/api/cars", {{"Cookie", "trakker_token=" + token + "x"}}), 403);
  expectErrorJSON(get("/?token=" + std::string(32, 'f'), {}), 403);

  // The client does not follow redirects by default, so the 303 itself can be checked. Its
  // Location is a bare slash, which takes the token out of the browser's address.
  const auto entry = get("/?token=" + token, {});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->status, 303);
  EXPECT_EQ(entry->get_header_value("Location"), "/");
  const std::string cookie = entry->get_header_value("Set-Cookie");
  EXPECT_EQ(cookie, "trakker_token=" + token + "; HttpOnly; SameSite=Strict; Path=/");

  // The token cookie stands second, so the server has to find it among others and not just at the
  // start of the header.
  const auto listed = get("/api/cars", {{"Cookie", "other=1; trakker_token=" + token}});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200) << listed->body;
  const json list = json::parse(listed->body);
  ASSERT_EQ(list.at("cars").size(), 2u);
  EXPECT_EQ(list.at("cars")[0].at("car_id"), "VIPR");
  // Written out, as GoogleTest's regular expressions on Windows have no classes.
  const std::string key = list.at("cars")[0].at("key").get<std::string>();
  // Tests put the key straight into a URL path, which works because these characters need no
  // escaping there.
  EXPECT_TRUE(!key.empty() && std::ranges::all_of(key, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  })) << key;
  EXPECT_TRUE(list.at("cars")[0].at("validation").contains("status"));

  // Every answer, refusals too, carries the same safety headers and no CORS.
  const auto refused = get("/api/cars", {});
  // One accepted and one refused answer are compared, as a refusal made early could miss headers
  // that are set later.
  for (const httplib::Result* reply : {&listed, &refused}) {
    ASSERT_TRUE(*reply);
    EXPECT_EQ((*reply)->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ((*reply)->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ((*reply)->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_THAT((*reply)->get_header_value("Content-Security-Policy"),
                testing::HasSubstr("frame-ancestors 'none'"));
    EXPECT_FALSE((*reply)->has_header("Access-Control-Allow-Origin"));
  }
}

TEST_F(Studio, RefusesOtherHostsAndOrigins) {
  start();
  const std::string own = std::to_string(port);
  // The token is valid throughout, so the Host is what gets refused: a foreign name, the next
  // port, a missing port, a name that merely begins with the right address, and an empty one.
  for (const std::string& host :
       std::vector<std::string>{"evil.example:" + own, "127.0.0.1:" + std::to_string(port + 1),
                                "localhost", "127.0.0.1.evil.example:" + own, ""}) {
    expectErrorJSON(get("/api/cars", withToken({{"Host", host}})), 403);
  }
  const auto local = get("/api/cars", withToken({{"Host", "localhost:" + own}}));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);

  // An origin must match in scheme, host and port as a whole: https on the right port fails, and
  // so does the right address with more text behind it.
  for (const std::string& origin :
       std::vector<std::string>{"http://evil.example", "null", "https://127.0.0.1:" + own,
                                "http://127.0.0.1:" + own + ".evil.example"}) {
    expectErrorJSON(get("/api/cars", withToken({{"Origin", origin}})), 403);
  }
  const auto same = get("/api/cars", withToken({{"Origin", "http://127.0.0.1:" + own}}));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
}

TEST_F(Studio, AChangeNeedsTheTokenHeaderAndJSON) {
  start();
  const std::string key = keyOf("car00");
  const std::string before = readText(archivePath("car00"));
  const json change = {{"lang", "eng"}, {"field", "serial"}, {"value", "99"}};
  const std::string path = "/api/car/" + key + "/fedata";
  // The cookie that is enough to read the list is not enough for a change. Browsers attach cookies
  // by themselves, while a custom header has to be set by the page's own script.
  expectErrorJSON(post(path, change, {{"Cookie", "trakker_token=" + token}}), 403);
  expectErrorJSON(post(path, change, withToken({{"Origin", "http://evil.example"}})), 403);
  // The body is valid JSON, so the content type is what brings the 415.
  expectErrorJSON(client().Post(path, withToken(), change.dump(), "text/plain"), 415);
  // 2 << 20 is 2097152 bytes, two MiB of spaces. The 413 shows that the size is judged before the
  // missing JSON would give another error.
  expectErrorJSON(client().Post(path, withToken(), std::string(2 << 20, ' '), "application/json"),
                  413);
  EXPECT_EQ(readText(archivePath("car00")), before);
}

TEST_F(Studio, PathsOutsideTheListReachNothing) {
  start();
  const std::string key = keyOf("car00");
  const std::string before = readText(archivePath("car00"));
  // The file list is compared as well as the archive, since a stray path could create a file
  // without touching this car.
  const auto filesBefore = testing_support::filesIn(dir.path());
  // The paths mix encoded and plain parent steps, a folder name in place of a key, a real key with
  // something added, and a direct path to an archive that does exist.
  for (const std::string& path : std::vector<std::string>{
           "/api/car/..%2F..%2Fetc%2Fpasswd", "/api/car/..%2F..%2Fetc/passwd", "/api/car/car00",
           "/api/car/" + key + "x", "/api/car/" + key + "/../../DATA", "/api/car/" + key + "%2F..",
           "/api/car/nokey/textures", "/assets/../x", "/assets/..%2F..%2Fetc%2Fpasswd",
           "/assets/nothing.js", "/DATA/CARS/car00/car.viv",
           "/api/car/" + key + "/texture/..%2Fx.png"}) {
    const auto reply = get(path);
    ASSERT_TRUE(reply) << path;
    EXPECT_THAT(reply->status, testing::AnyOf(403, 404)) << path << ": " << reply->body;
  }
  // Saves through keys that are no keys of the list.
  for (const std::string& wrong : std::vector<std::string>{"..%2Fcar00", "nokey", key + "/.."}) {
    const auto reply = post("/api/car/" + wrong + "/fedata",
                            {{"lang", "eng"}, {"field", "serial"}, {"value", "1"}}, withToken());
    ASSERT_TRUE(reply) << wrong;
    EXPECT_THAT(reply->status, testing::AnyOf(403, 404)) << wrong;
  }
  EXPECT_EQ(readText(archivePath("car00")), before);
  EXPECT_EQ(testing_support::filesIn(dir.path()), filesBefore);
}

TEST_F(Studio, ACarPageShowsEntriesRecordsAndVerdict) {
  start();
  const auto reply = get("/api/car/" + keyOf("car00"));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200) << reply->body;
  const json page = json::parse(reply->body);
  EXPECT_EQ(page.at("folder"), "car00");
  ASSERT_EQ(page.at("entries").size(), 4u);
  EXPECT_EQ(
      page.at("entries")[1],
      json({{"name", "fedata.eng"}, {"size", makeFedata(viper()).size()}, {"format", "fedata"}}));
  EXPECT_EQ(page.at("entries")[3].at("format"), "fce");
  EXPECT_EQ(
      page.at("fedata").at("languages"),
      json::parse(R"([{"lang":"eng","entry":"fedata.eng"},{"lang":"ger","entry":"fedata.ger"}])"));
  const json& fields = page.at("fedata").at("fields");
  // The record has 74 fields, and serial is the second. Even numbers arrive as strings, one for
  // each language, so that differing records can be shown side by side.
  EXPECT_EQ(fields.size(), 74u);
  EXPECT_EQ(fields[1],
            json::parse(R"({"name":"serial","kind":"number","values":{"eng":"7","ger":"7"}})"));
  // The fixture is no complete car, so the test accepts each of the three verdicts and checks the
  // shape of the answer.
  const std::string status = page.at("validation").at("status");
  EXPECT_THAT(status, testing::AnyOf("ok", "warnings", "errors"));
  EXPECT_TRUE(page.at("validation").at("issues").is_array());
}

TEST_F(Studio, ASaveChangesOnlyThatFieldOnDisk) {
  start();
  const std::string key = keyOf("car00");
  FedataFields changed = viper();
  changed.serial = 0x1234;

  // The value is sent in hex and comes back in decimal: 0x1234 = 4660. The reply names the German
  // record alone, since that is the one the save addressed.
  const auto saved = save(key, {{"lang", "ger"}, {"field", "serial"}, {"value", "0x1234"}});
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  EXPECT_EQ(json::parse(saved->body), json::parse(R"({"field":"serial","values":{"ger":"4660"}})"));
  // The expected archive is built afresh with entry 2 changed, so the comparison also covers the
  // English record, still at serial 7, and the other entries.
  Entries expected = carEntries(viper());
  expected[2].second = makeFedata(changed);
  EXPECT_EQ(readText(archivePath("car00")), makeArchive(expected));

  // The German record already holds 4660, so this save brings the English one level with it.
  const auto all = save(key, {{"lang", "all"}, {"field", "serial"}, {"value", "4660"}});
  ASSERT_TRUE(all);
  ASSERT_EQ(all->status, 200) << all->body;
  EXPECT_EQ(readText(archivePath("car00")), makeArchive(carEntries(changed)));
  EXPECT_EQ(readText(archivePath("car01")), makeArchive(carEntries(diablo())));
  // The list and the page show the saved record at once.
  EXPECT_EQ(cars()[0].at("serial"), 8);

  const std::string before = readText(archivePath("car00"));
  // A refused value answers with the field's name and the value in quotes, so that the page can
  // show the error where it belongs.
  const auto refused = save(key, {{"lang", "eng"}, {"field", "class"}, {"value", "ZZ"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  const json error = json::parse(refused->body);
  EXPECT_EQ(error.at("field"), "class");
  EXPECT_THAT(error.at("error").get<std::string>(), testing::HasSubstr("\"ZZ\""));
  expectErrorJSON(save(key, {{"lang", "eng"}, {"field", "no_such_field"}, {"value", "1"}}), 400);
  expectErrorJSON(save(key, {{"lang", "eng"}, {"field", "serial"}}), 400);
  EXPECT_EQ(readText(archivePath("car00")), before);
}

TEST_F(Studio, ABrokenArchiveFailsOnlyItsOwnPage) {
  const std::string whole = makeArchive(carEntries(diablo()));
  // The cut is made before start(), so the server meets the broken archive on its first look at
  // the folder.
  writeText(archivePath("car01"), whole.substr(0, whole.size() - 40));
  start();
  const json list = cars();
  ASSERT_EQ(list.size(), 2u);
  // The broken car keeps its place and its key in the list, with an error added. Its page, its
  // textures and a save all answer 422.
  const json& broken = list[1];
  EXPECT_EQ(broken.at("folder"), "car01");
  EXPECT_TRUE(broken.contains("error"));
  expectErrorJSON(get("/api/car/" + broken.at("key").get<std::string>()), 422);
  expectErrorJSON(get("/api/car/" + broken.at("key").get<std::string>() + "/textures"), 422);
  expectErrorJSON(save(broken.at("key"), {{"lang", "eng"}, {"field", "serial"}, {"value", "1"}}),
                  422);

  EXPECT_EQ(cars().size(), 2u);
  const auto good = get("/api/car/" + keyOf("car00"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
}

TEST_F(Studio, ConcurrentSavesOfOneCarLeaveOneWholeResult) {
  start();
  const std::string key = keyOf("car00");
  // The names differ greatly in length, so the two results differ in size and a mixture of both
  // writes would match neither.
  const std::vector<std::string> names = {"A", std::string(300, 'L')};
  std::vector<std::thread> savers;
  for (const std::string& name : names) {
    savers.emplace_back([&, name] {
      // Two threads with five saves each give ten saves that can overlap, and each of them has to
      // succeed, not just the last.
      for (int round = 0; round < 5; ++round) {
        const auto reply = save(key, {{"lang", "all"}, {"field", "car_name"}, {"value", name}});
        EXPECT_TRUE(reply && reply->status == 200);
      }
    });
  }
  // The archive may be read only after both threads have ended, as a save could still be under way
  // before that.
  for (std::thread& saver : savers) saver.join();
  const std::string after = readText(archivePath("car00"));
  std::vector<std::string> wholes;
  // Either name may win, so both complete archives are built and the file must equal one of them
  // byte for byte.
  for (const std::string& name : names) {
    FedataFields fields = viper();
    fields.carName = name;
    wholes.push_back(makeArchive(carEntries(fields)));
  }
  EXPECT_THAT(after, testing::AnyOfArray(wholes));
}

TEST(StudioCommand, FailsAtOnceWithoutCarFoldersOrWithABadPort) {
  TempDir dir;
  // runTrakker returns the finished result, so the command has to end by itself here instead of
  // serving an empty list.
  const auto empty =
      testing_support::runTrakker({"studio", "-no-browser", common::fromPath(dir.path())});
  EXPECT_EQ(empty.status, 1);
  EXPECT_THAT(empty.err, testing::StartsWith("error: no car folder found; looked for "));
  EXPECT_EQ(empty.out, "");
  // 70000 lies above 65535, the highest TCP port. The message must quote the option as it was
  // given.
  const auto port = testing_support::runTrakker({"studio", "-no-browser", "-port", "70000"});
  EXPECT_EQ(port.status, 1);
  EXPECT_THAT(port.err, testing::HasSubstr("-port 70000"));
}

#ifndef _WIN32
TEST_F(Studio, AnInterruptEndsItCleanly) {
  start();
  // An answered request proves that the server is up and serving before it is interrupted.
  ASSERT_TRUE(get("/api/cars"));
  EXPECT_EQ(server->interrupt(), 0);
}
#endif

}  // namespace
