// trakker studio through the real binary: a server on the loopback that only
// its own page, holding the token, may use, and that changes nothing but the
// field a save names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "common/path_text.hpp"
#include "tests/support/background_process.hpp"
#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/studio_session.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::BackgroundTrakker;
using testing_support::diablo;
using testing_support::FedataFields;
using testing_support::makeArchive;
using testing_support::makeFedata;
using testing_support::readText;
using testing_support::StudioSession;
using testing_support::TempDir;
using testing_support::viper;
using testing_support::writeText;
using json = nlohmann::json;

using Entries = std::vector<std::pair<std::string, std::string>>;

// The archive of a car with English and German records of the same fields.
Entries carEntries(const FedataFields& fields) {
  return {{"carp.txt", "parameters"},
          {"fedata.eng", makeFedata(fields)},
          {"fedata.ger", makeFedata(fields)},
          {"car.fce", std::string(64, '\x11')}};
}

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void closeSocket(Socket socket) {
  ::closesocket(socket);
}
int pollSockets(pollfd* sockets, unsigned long count, int milliseconds) {
  return ::WSAPoll(sockets, count, milliseconds);
}
constexpr int kSendFlags = 0;
using SendSize = int;
// Winsock wants starting once per program.
const bool socketsStarted = [] {
  WSADATA data;
  return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void closeSocket(Socket socket) {
  ::close(socket);
}
int pollSockets(pollfd* sockets, nfds_t count, int milliseconds) {
  return ::poll(sockets, count, milliseconds);
}
// A write to a connection the server has closed fails rather than raising SIGPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;
using SendSize = std::size_t;
#endif

// A plain TCP connection to the studio, for what no HTTP client sends: a head
// without its body, heads that never end, bodies past the cap.
class RawConnection {
 public:
  explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ != kNoSocket &&
        ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      closeSocket(socket_);
      socket_ = kNoSocket;
    }
  }
  ~RawConnection() {
    if (socket_ != kNoSocket) closeSocket(socket_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return socket_ != kNoSocket; }
  // Sends all of the bytes; false once the server has closed the connection.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      pollfd ready{socket_, POLLOUT, 0};
      if (pollSockets(&ready, 1, 10000) <= 0 || (ready.revents & (POLLERR | POLLHUP)) != 0) {
        return false;
      }
      const auto piece = static_cast<SendSize>(std::min<std::size_t>(bytes.size(), 1u << 16));
      const auto sent = ::send(socket_, bytes.data(), piece, kSendFlags);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }
  // Whether the server closes the connection within the time, keeping what it
  // sent before in received().
  bool closedByServer(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      pollfd ready{socket_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (pollSockets(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) {
        continue;
      }
      char buffer[4096];
      const auto got = ::recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) return true;
      received_.append(buffer, static_cast<std::size_t>(got));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  const std::string& received() const { return received_; }

 private:
  Socket socket_;
  std::string received_;
};

// An installation of two cars under DATA/CARS, served by trakker studio.
class StudioProcess {
 public:
  StudioProcess() {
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
    ASSERT_NO_FATAL_FAILURE(session.start(dir.path()));
    port = session.port;
    token = session.token;
  }

  std::string cookie() const { return "trakker_token_" + std::to_string(port) + "=" + token; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  httplib::Client client() const { return session.client(); }
  httplib::Headers withToken(httplib::Headers headers = {}) const {
    return session.withToken(std::move(headers));
  }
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

  TempDir dir;
  StudioSession session;
  int port = 0;
  std::string token;
};

class Studio : public testing::Test, public StudioProcess {};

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
  expectErrorJSON(get("/api/cars", {}), 403);
  expectErrorJSON(get("/api/cars", {{"X-Trakker-Token", std::string(32, '0')}}), 403);
  expectErrorJSON(get("/api/cars", {{"Cookie", cookie() + "x"}}), 403);
  expectErrorJSON(get("/?token=" + std::string(32, 'f'), {}), 403);

  const auto entry = get("/?token=" + token, {});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->status, 303);
  EXPECT_EQ(entry->get_header_value("Location"), "/");
  EXPECT_EQ(entry->get_header_value("Set-Cookie"),
            cookie() + "; HttpOnly; SameSite=Strict; Path=/");

  const auto listed = get("/api/cars", {{"Cookie", "other=1; " + cookie()}});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200) << listed->body;
  const json list = json::parse(listed->body);
  ASSERT_EQ(list.at("cars").size(), 2u);
  EXPECT_EQ(list.at("cars")[0].at("car_id"), "VIPR");
  // Written out, as GoogleTest's regular expressions on Windows have no classes.
  const std::string key = list.at("cars")[0].at("key").get<std::string>();
  EXPECT_TRUE(!key.empty() && std::ranges::all_of(key, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  })) << key;
  EXPECT_TRUE(list.at("cars")[0].at("validation").contains("status"));

  // Every answer, refusals too, carries the same safety headers and no CORS.
  const auto refused = get("/api/cars", {});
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
  expectErrorJSON(post(path, change, {{"Cookie", cookie()}}), 403);
  expectErrorJSON(post(path, change, withToken({{"Origin", "http://evil.example"}})), 403);
  expectErrorJSON(client().Post(path, withToken(), change.dump(), "text/plain"), 415);
  // A body past the cap is refused on its head alone, before any of it is sent.
  RawConnection large(port);
  ASSERT_TRUE(large.connected());
  ASSERT_TRUE(large.send("POST " + path + " HTTP/1.1\r\nHost: " + host() + "\r\nX-Trakker-Token: " +
                         token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(2 << 20) + "\r\n\r\n"));
  EXPECT_TRUE(large.closedByServer(std::chrono::seconds(30)));
  EXPECT_THAT(large.received(), testing::StartsWith("HTTP/1.1 413 "));
  EXPECT_THAT(large.received(), testing::HasSubstr("\"error\": "));
  EXPECT_EQ(readText(archivePath("car00")), before);
}

TEST_F(Studio, TwoStudiosInOneBrowserKeepTheirOwnCookies) {
  start();
  StudioProcess other;
  other.start();
  ASSERT_NE(other.port, port);
  const auto entry = other.get("/?token=" + other.token, {});
  ASSERT_TRUE(entry);
  EXPECT_THAT(entry->get_header_value("Set-Cookie"), testing::StartsWith(other.cookie() + ";"));
  // A browser sends both studios' cookies to each, as it keeps them apart by host only.
  const std::string both = cookie() + "; " + other.cookie();
  for (const StudioProcess* studio :
       {static_cast<const StudioProcess*>(this), static_cast<const StudioProcess*>(&other)}) {
    const auto listed = studio->get("/api/cars", {{"Cookie", both}});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200) << listed->body;
  }
  expectErrorJSON(other.get("/api/cars", {{"Cookie", cookie()}}), 403);
  expectErrorJSON(other.get("/api/cars", {{"Cookie", "trakker_token_" + std::to_string(other.port) +
                                                         "=" + token}}),
                  403);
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

// A studio save and a fedata set of the command line on the same archive at
// the same time, 200 times: both changes are in the file whenever both were
// reported made.
TEST_F(Studio, NoReportedChangeIsLostBetweenTheStudioAndTheCommandLine) {
  start();
  const std::string key = keyOf("car00");
  const std::string archive = common::fromPath(archivePath("car00"));
  for (int race = 0; race < 200; ++race) {
    SCOPED_TRACE(race);
    const std::string serial = std::to_string(100 + race);
    const std::string price = std::to_string(5000 + race);
    int savedStatus = 0;
    std::string savedBody;
    testing_support::RunResult set;
    std::thread studio([&] {
      const auto saved = save(key, {{"lang", "all"}, {"field", "serial"}, {"value", serial}});
      if (saved) savedStatus = saved->status, savedBody = saved->body;
    });
    std::thread command([&] {
      set = testing_support::runTrakker({"fedata", "set", "-lang", "all", archive, "price", price});
    });
    studio.join();
    command.join();
    ASSERT_EQ(savedStatus, 200) << savedBody;
    ASSERT_EQ(set.status, 0) << set.err;
    const auto shown =
        testing_support::runTrakker({"fedata", "show", "-json", "-lang", "all", archive});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const json& record : json::parse(shown.out)) {
      ASSERT_EQ(record.at("serial"), 100 + race);
      ASSERT_EQ(record.at("price"), 5000 + race);
    }
  }
}

// An archive replaced by a copy of the same size and modification time, as
// cp -p and tar make, is a new version all the same.
TEST_F(Studio, ACarPageFollowsAReplacementWithTheSameSizeAndTime) {
  start();
  const std::string key = keyOf("car00");
  const auto before = get("/api/car/" + key);
  ASSERT_TRUE(before);
  ASSERT_EQ(json::parse(before->body).at("fedata").at("fields")[1].at("values").at("eng"), "7");

  FedataFields changed = viper();
  changed.serial = 9;
  const auto path = archivePath("car00");
  const auto copy = path.parent_path() / "copy.viv";
  writeText(copy, makeArchive(carEntries(changed)));
  ASSERT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(path));
  std::filesystem::last_write_time(copy, std::filesystem::last_write_time(path));
  std::filesystem::rename(copy, path);

  const auto after = get("/api/car/" + key);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->status, 200) << after->body;
  EXPECT_EQ(json::parse(after->body).at("fedata").at("fields")[1].at("values").at("eng"), "9");
  for (const json& car : cars()) {
    if (car.at("folder") == "car00") {
      EXPECT_EQ(car.at("serial"), 9);
    }
  }
}

TEST(StudioCommand, FailsAtOnceWithoutCarFoldersOrWithABadPort) {
  TempDir dir;
  const auto empty =
      testing_support::runTrakker({"studio", "-no-browser", common::fromPath(dir.path())});
  EXPECT_EQ(empty.status, 1);
  EXPECT_THAT(empty.err, testing::StartsWith("error: no car folder found; looked for "));
  EXPECT_EQ(empty.out, "");
  const auto port = testing_support::runTrakker({"studio", "-no-browser", "-port", "70000"});
  EXPECT_EQ(port.status, 1);
  EXPECT_THAT(port.err, testing::HasSubstr("-port 70000"));
}

#ifndef _WIN32
TEST_F(Studio, AnInterruptEndsItCleanly) {
  start();
  ASSERT_TRUE(get("/api/cars"));
  EXPECT_EQ(session.server->interrupt(), 0);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's resident memory in MiB; none where /proc does not tell it.
std::optional<double> residentMiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  }
  return std::nullopt;
}

// Clients that send a request head a line at a time, one line every interval,
// and never end it.
class Tricklers {
 public:
  Tricklers(int port, int count, const std::string& firstLine, std::chrono::milliseconds interval) {
    for (int i = 0; i < count; ++i) {
      connections_.push_back(std::make_unique<RawConnection>(port));
      closed_.emplace_back(!connections_.back()->connected() ||
                           !connections_.back()->send(firstLine));
    }
    thread_ = std::thread([this, interval] {
      for (int line = 0; !stopping_; ++line) {
        for (std::size_t i = 0; i < connections_.size(); ++i) {
          if (closed_[i]) continue;
          if (connections_[i]->closedByServer(std::chrono::milliseconds(0)) ||
              !connections_[i]->send("X-Slow-" + std::to_string(line) + ": 1\r\n")) {
            closed_[i] = true;
          }
        }
        std::this_thread::sleep_for(interval);
      }
    });
  }
  ~Tricklers() { stop(); }
  Tricklers(const Tricklers&) = delete;
  Tricklers& operator=(const Tricklers&) = delete;

  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::size_t closedCount() const {
    std::size_t closed = 0;
    for (const std::atomic<bool>& one : closed_) closed += one ? 1u : 0u;
    return closed;
  }
  std::size_t count() const { return connections_.size(); }

 private:
  std::vector<std::unique_ptr<RawConnection>> connections_;
  std::deque<std::atomic<bool>> closed_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// The attacks of a local process on the studio: each is bounded in count and
// time, and while it goes on, a request with the token is still answered; after
// it, the server's memory is back under 64 MiB.
class StudioUnderAttack : public Studio {
 protected:
  std::string headStart() const {
    return "GET /api/cars HTTP/1.1\r\nHost: " + host() + "\r\nX-Trakker-Token: " + token + "\r\n";
  }
  std::optional<double> memory() const { return residentMiB(session.server->pid()); }

  // A request of the page, which must be answered while the attack holds.
  void expectAnswered(std::string_view attack) {
    const auto start = Clock::now();
    const auto reply = get("/api/cars");
    const double seconds = secondsSince(start);
    ASSERT_TRUE(reply) << attack;
    EXPECT_EQ(reply->status, 200) << attack;
    report(attack, "a request during it answered in", fmt(seconds * 1000) + " ms");
  }
  void expectMemoryBack(std::string_view attack, std::optional<double> before) {
    const auto after = memory();
    if (!after || !before) return;
    report(attack, "memory before and after", fmt(*before) + " MiB, " + fmt(*after) + " MiB");
    EXPECT_LT(*after, 64.0) << attack;
  }
  void report(std::string_view attack, std::string_view what, const std::string& figure) {
    std::cout << "[ figures  ] " << attack << ": " << what << " " << figure << "\n";
  }
  static std::string fmt(double value) {
    std::string text = std::to_string(std::round(value * 10) / 10);
    return text.substr(0, text.find('.') + 2);
  }
};

TEST_F(StudioUnderAttack, HeadsPastTheCapAreCutOffUnread) {
  start();
  const auto before = memory();
  constexpr std::size_t kClients = 10;
  constexpr std::size_t kAttempt = 50u << 20;
  const std::string line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
  std::vector<std::size_t> sent(kClients, 0);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      RawConnection flood(port);
      if (!flood.connected() || !flood.send(headStart())) return;
      std::string block;
      while (block.size() < (1u << 16)) block += line;
      while (sent[i] < kAttempt && flood.send(block)) sent[i] += block.size();
    });
  }
  expectAnswered("10 clients sending 50 MB of headers each");
  for (std::thread& client : clients) client.join();
  for (const std::size_t bytes : sent) EXPECT_LT(bytes, 16u << 20);
  report("10 clients sending 50 MB of headers each", "most bytes one sent before it was cut off",
         fmt(static_cast<double>(std::ranges::max(sent)) / 1024) + " KiB");
  expectMemoryBack("10 clients sending 50 MB of headers each", before);
}

TEST_F(StudioUnderAttack, TricklingHeadsHoldNoThreadAndEndAtTheirDeadline) {
  start();
  const auto before = memory();
  Tricklers tricklers(port, 24, headStart(), std::chrono::milliseconds(500));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  expectAnswered("24 clients trickling header lines");
  EXPECT_EQ(tricklers.closedCount(), 0u);
  // However steadily the lines come, each head meets the whole head's deadline.
  const auto start = Clock::now();
  while (tricklers.closedCount() < tricklers.count() && secondsSince(start) < 60) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(tricklers.closedCount(), tricklers.count());
  tricklers.stop();
  expectMemoryBack("24 clients trickling header lines", before);
}

TEST_F(StudioUnderAttack, IdleConnectionsAreBoundedOldestFirst) {
  start();
  const auto before = memory();
  std::vector<std::unique_ptr<RawConnection>> idle;
  const auto opened = Clock::now();
  for (int i = 0; i < 300; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(idle.back()->connected());
  }
  expectAnswered("300 idle connections");
  // The bound is far below 300, and the oldest are dropped first; on a machine
  // so slow that the head deadline has passed, all of them are.
  const auto closed = [&](std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
      count += idle[i]->closedByServer(std::chrono::milliseconds(0)) ? 1u : 0u;
    }
    return count;
  };
  const auto waited = Clock::now();
  while (closed(0, 100) < 100 && secondsSince(waited) < 30) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(closed(0, 100), 100u);
  const std::size_t newestOpen = 32 - closed(idle.size() - 32, idle.size());
  if (secondsSince(opened) < 4) {
    EXPECT_EQ(newestOpen, 32u);
  }
  idle.clear();
  expectMemoryBack("300 idle connections", before);
}

TEST_F(StudioUnderAttack, AChunkedBodyPastTheCapIsCutOff) {
  start();
  const auto before = memory();
  const std::string key = keyOf("car00");
  const std::string archive = readText(archivePath("car00"));
  RawConnection upload(port);
  ASSERT_TRUE(upload.connected());
  ASSERT_TRUE(upload.send(
      "POST /api/car/" + key + "/fedata HTTP/1.1\r\nHost: " + host() + "\r\nX-Trakker-Token: " +
      token + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "10000\r\n" + std::string(1u << 16, ' ') + "\r\n";
  std::size_t sent = 0;
  // Half the cap first, then a request while the upload is open.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(upload.send(chunk));
    sent += chunk.size();
  }
  expectAnswered("a chunked body of 64 MiB");
  while (sent < (64u << 20) && upload.send(chunk)) sent += chunk.size();
  EXPECT_LT(sent, 16u << 20);
  report("a chunked body of 64 MiB", "bytes sent before it was cut off",
         fmt(static_cast<double>(sent) / 1024) + " KiB");
  EXPECT_TRUE(upload.closedByServer(std::chrono::seconds(30)));
  EXPECT_EQ(readText(archivePath("car00")), archive);
  expectMemoryBack("a chunked body of 64 MiB", before);
}

TEST_F(StudioUnderAttack, SIGTERMEndsItWhateverAClientDoes) {
  start();
  Tricklers trickler(port, 1, headStart(), std::chrono::milliseconds(200));
  RawConnection idle(port);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = Clock::now();
  ASSERT_EQ(::kill(session.server->pid(), SIGTERM), 0);
  // interrupt waits 20 s and then kills it, which gives -1.
  EXPECT_EQ(session.server->interrupt(), 0);
  report("SIGTERM with a trickling client", "the process ended after",
         fmt(secondsSince(start) * 1000) + " ms");
}
#endif

}  // namespace
