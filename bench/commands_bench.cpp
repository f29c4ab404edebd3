// Whole commands run as a user runs them, each beside the plain file work it
// has to beat: viv replace on a 64 MiB archive against copying the file, and
// serials -json over 500 cars of 4 MiB against reading every archive whole.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/bench_support.hpp"
#include "common/file_io.hpp"

namespace {

namespace fs = std::filesystem;

const std::string& replaceFolder() {
  static const std::string folder = [] {
    const std::string dir = bench::scratchFolder("replace");
    bench::writeBytes(dir + "/big.viv", bench::syntheticArchive(4096, 64 << 20));
    bench::writeBytes(dir + "/new.bin", common::ByteVector(4096, 7));
    return dir;
  }();
  return folder;
}

void BM_VivReplace(benchmark::State& state) {
  const std::string& dir = replaceFolder();
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"viv", "replace", dir + "/big.viv", "entry100.bin",
                                  dir + "/new.bin", "-o", dir + "/out.viv"}) != 0) {
      state.SkipWithError("viv replace failed");
    }
  }
}
BENCHMARK(BM_VivReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state) {
  const std::string& dir = replaceFolder();
  for (auto _ : state) {
    fs::copy_file(dir + "/big.viv", dir + "/copy.viv", fs::copy_options::overwrite_existing);
  }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kCars = 500;

const std::string& carsFolder() {
  static const std::string folder = [] {
    const std::string dir = bench::scratchFolder("cars");
    // Each car: its fedata records first, then about 4 MiB of models and textures.
    for (int car = 0; car < kCars; ++car) {
      const std::string carDir = dir + "/car" + std::to_string(car);
      const std::string archivePath = carDir + "/car.viv";
      if (fs::exists(archivePath)) continue;
      fs::create_directories(carDir);
      common::ByteVector archive = bench::syntheticArchive(40, 4 << 20);
      const common::ByteVector record = bench::syntheticFedata(static_cast<unsigned>(car));
      // Put the record into the first entry's place under the name fedata.eng.
      std::copy(record.begin(), record.end(),
                archive.begin() + common::readBigEndian32(archive, 16));
      common::writeBigEndian32(&archive[20], static_cast<std::uint32_t>(record.size()));
      std::memcpy(&archive[24], "fedata.eng", 10);
      bench::writeBytes(archivePath, archive);
    }
    return dir;
  }();
  return folder;
}

void BM_SerialsJson(benchmark::State& state) {
  const std::string& dir = carsFolder();
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"serials", "-json", dir}) != 0) {
      state.SkipWithError("serials failed");
    }
  }
}
BENCHMARK(BM_SerialsJson)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllCarsWhole(benchmark::State& state) {
  const std::string& dir = carsFolder();
  for (auto _ : state) {
    std::size_t total = 0;
    for (int car = 0; car < kCars; ++car) {
      const auto bytes = common::readFile(dir + "/car" + std::to_string(car) + "/car.viv");
      total += bytes ? bytes->size() : 0;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadAllCarsWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1 GiB archive that holds one fedata record and a sparse 1 GiB entry: the
// fedata commands should need memory near the record's size, not the file's.
const std::string& sparseArchive() {
  static const std::string path = [] {
    const std::string file = bench::scratchFolder("sparse") + "/big.viv";
    const common::ByteVector record = bench::syntheticFedata(7);
    constexpr std::uint32_t kHuge = 1u << 30;
    constexpr std::string_view kNames[] = {"fedata.eng", "huge.bin"};
    const std::uint32_t dataStart = 16 + (10 + 9) + (8 + 9);
    const std::uint32_t sizes[] = {static_cast<std::uint32_t>(record.size()), kHuge};
    common::ByteVector head(dataStart);
    std::memcpy(head.data(), "BIGF", 4);
    common::writeBigEndian32(&head[4], dataStart + sizes[0] + sizes[1]);
    common::writeBigEndian32(&head[8], 2);
    common::writeBigEndian32(&head[12], dataStart);
    std::size_t position = 16;
    std::uint32_t offset = dataStart;
    for (int i = 0; i < 2; ++i) {
      common::writeBigEndian32(&head[position], offset);
      common::writeBigEndian32(&head[position + 4], sizes[i]);
      std::memcpy(&head[position + 8], kNames[i].data(), kNames[i].size());
      position += kNames[i].size() + 9;
      offset += sizes[i];
    }
    head.insert(head.end(), record.begin(), record.end());
    bench::writeBytes(file, head);
    fs::resize_file(file, head.size() + kHuge);
    return file;
  }();
  return path;
}

void fedataMemory(benchmark::State& state, const std::vector<std::string>& args) {
  long maxResident = 0;
  for (auto _ : state) {
    if (bench::runTrakkerQuietly(args, &maxResident) != 0) state.SkipWithError("fedata failed");
  }
  state.counters["max_resident_MiB"] = static_cast<double>(maxResident) / 1024.0;
}

void BM_FedataShowOfSparseGiB(benchmark::State& state) {
  fedataMemory(state, {"fedata", "show", sparseArchive()});
}
BENCHMARK(BM_FedataShowOfSparseGiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FedataExportOfSparseGiB(benchmark::State& state) {
  fedataMemory(state, {"fedata", "export", sparseArchive()});
}
BENCHMARK(BM_FedataExportOfSparseGiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
