// trakker studio answering a browser, measured over HTTP against the running
// program: the car list of a generated 500-car installation (the first answer
// of a fresh server and a warm one) beside reading the 500 records' archive
// heads; a car page's textures list with every thumbnail of a 2 MB FSH
// container beside reading the container; and small requests while another
// thread asks for the images of a car with a 64 MiB container.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/bench_support.hpp"
#include "common/byte_writer.hpp"
#include "common/file_io.hpp"
#include "viv/viv.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kCars = 500;

// An FSH container of count 32-bit square images of the given side.
common::ByteVector fshContainer(std::size_t count, std::uint16_t side) {
  const std::size_t pixelBytes = std::size_t{side} * side * 4;
  const common::ByteVector pixels(pixelBytes, 0x5a);
  common::ByteWriter out;
  out.bytes(common::asBytes("SHPI"));
  const auto total = out.reserve<4>();
  out.u32le(static_cast<std::uint32_t>(count));
  out.bytes(common::asBytes("GIMX"));
  std::vector<common::ByteWriter::Slot<4>> offsets;
  for (std::size_t i = 0; i < count; ++i) {
    out.bytes(common::asBytes(fmt::format("t{}", 100 + i)));
    offsets.push_back(out.reserve<4>());
  }
  for (std::size_t i = 0; i < count; ++i) {
    out.patchU32le(offsets[i], static_cast<std::uint32_t>(out.size()));
    out.u8(0x7D);
    out.u24le(0);
    out.u16le(side);
    out.u16le(side);
    out.pad(8, 0);
    out.bytes(pixels);
  }
  out.patchU32le(total, static_cast<std::uint32_t>(out.size()));
  return out.take();
}

void writeCar(const std::string& folder, unsigned serial, common::ByteVector textures,
              std::size_t filler) {
  const std::string path = folder + "/car.viv";
  if (fs::exists(path)) return;
  fs::create_directories(folder);
  viv::File archive;
  archive.Entries.push_back(
      {"fedata.eng", common::SharedBytes::own(bench::syntheticFedata(serial))});
  archive.Entries.push_back({"car.fsh", common::SharedBytes::own(std::move(textures))});
  archive.Entries.push_back({"car.fce", common::SharedBytes::own(common::ByteVector(filler, 1))});
  const auto bytes = archive.Bytes();
  if (!bytes) throw std::runtime_error(bytes.error().message);
  bench::writeBytes(path, *bytes);
}

// 500 cars of about 256 KiB under DATA/CARS; car0 holds a 2 MB texture
// container (8 images of 256 x 256) and car1 one of 64 MiB (16 of 1024 x 1024).
const std::string& installation() {
  static const std::string root = [] {
    const std::string dir = bench::scratchFolder("studio");
    const std::string cars = dir + "/DATA/CARS";
    writeCar(cars + "/car0", 0, fshContainer(8, 256), 0);
    writeCar(cars + "/car1", 1, fshContainer(16, 1024), 0);
    for (int car = 2; car < kCars; ++car) {
      writeCar(cars + "/car" + std::to_string(car), static_cast<unsigned>(car), fshContainer(1, 8),
               256 << 10);
    }
    return dir;
  }();
  return root;
}

// trakker studio on the installation, ended when the object goes.
class Studio {
 public:
  Studio() {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words = {TRAKKER_BINARY, "studio", "-no-browser", installation()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("posix_spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::string mark = "http://127.0.0.1:";
    const std::size_t at = line.find(mark);
    if (at == std::string::npos) throw std::runtime_error("trakker studio: " + line);
    port_ = std::stoi(line.substr(at + mark.size()));
    token_ = line.substr(line.find("token=") + 6);
  }
  ~Studio() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  std::string get(const std::string& path) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(120, 0);
    const auto reply = client.Get(path, {{"X-Trakker-Token", token_}});
    if (!reply || reply->status != 200) throw std::runtime_error("GET " + path + " failed");
    return reply->body;
  }
  std::string keyOf(const std::string& folder) const {
    const json list = json::parse(get("/api/cars"));
    for (const json& car : list.at("cars")) {
      if (car.at("folder") == folder) return car.at("key");
    }
    throw std::runtime_error("no car " + folder);
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

void BM_CarsFirstAnswer(benchmark::State& state) {
  installation();
  for (auto _ : state) {
    const Studio studio;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(studio.get("/api/cars"));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_CarsFirstAnswer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_CarsWarm(benchmark::State& state) {
  const Studio studio;
  studio.get("/api/cars");
  for (auto _ : state) benchmark::DoNotOptimize(studio.get("/api/cars"));
}
BENCHMARK(BM_CarsWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a list must do at the least: open every archive and read its head.
void BM_ReadArchiveHeads(benchmark::State& state) {
  const std::string cars = installation() + "/DATA/CARS/car";
  for (auto _ : state) {
    std::size_t total = 0;
    for (int car = 0; car < kCars; ++car) {
      const int fd = common::openRegularFile(cars + std::to_string(car) + "/car.viv").value_or(-1);
      if (fd < 0) continue;
      total += common::readOpenFile(fd, "", 4096).value_or(common::ByteVector{}).size();
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadArchiveHeads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The car page's texture tab: the list, then every image as PNG.
std::size_t loadThumbnails(const Studio& studio, const std::string& key) {
  const json list = json::parse(studio.get("/api/car/" + key + "/textures"));
  std::size_t bytes = 0;
  for (const json& texture : list.at("textures")) {
    if (!texture.contains("id")) continue;
    bytes +=
        studio.get("/api/car/" + key + "/texture/" + texture.at("id").get<std::string>() + ".png")
            .size();
  }
  return bytes;
}

void BM_TwoMegabyteThumbnails(benchmark::State& state) {
  const Studio studio;
  const std::string key = studio.keyOf("car0");
  for (auto _ : state) benchmark::DoNotOptimize(loadThumbnails(studio, key));
}
BENCHMARK(BM_TwoMegabyteThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTwoMegabyteArchive(benchmark::State& state) {
  const std::string path = installation() + "/DATA/CARS/car0/car.viv";
  for (auto _ : state) benchmark::DoNotOptimize(common::readFile(path));
}
BENCHMARK(BM_ReadTwoMegabyteArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight threads ask for small cars' pages while one asks for every image of
// the 64 MiB container; the time is that of the small requests alone.
void BM_SmallPagesBesideALargeCar(benchmark::State& state) {
  const Studio studio;
  const std::string large = studio.keyOf("car1");
  std::vector<std::string> small;
  for (int car = 2; car < 10; ++car) small.push_back(studio.keyOf("car" + std::to_string(car)));
  for (auto _ : state) {
    std::thread slow([&] { loadThumbnails(studio, large); });
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pages;
    for (const std::string& key : small) {
      pages.emplace_back([&studio, key] { studio.get("/api/car/" + key); });
    }
    for (std::thread& page : pages) page.join();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    slow.join();
  }
}
BENCHMARK(BM_SmallPagesBesideALargeCar)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
