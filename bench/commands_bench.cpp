// Whole commands run as a user runs them, each beside the plain file work it
// has to beat: viv replace on a 64 MiB archive against copying the file; viv
// extract and pack of its 4,096 entries against cp and one sync, and pack also
// against cat of the 4,096 files into one and a sync; fce extract of
// a small model against its CPU time; serials -json over 500 cars of 4 MiB
// against reading every archive whole.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "bench/bench_support.hpp"
#include "common/byte_reader.hpp"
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

// The copy flushed to the disk as the atomic write flushes its file.
void BM_PlainCopyFlushed(benchmark::State& state) {
  const std::string& dir = replaceFolder();
  for (auto _ : state) {
    fs::copy_file(dir + "/big.viv", dir + "/copy.viv", fs::copy_options::overwrite_existing);
    const int fd = ::open((dir + "/copy.viv").c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
  }
}
BENCHMARK(BM_PlainCopyFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes by the system's own tools as whole processes: copied to a
// temporary name, flushed to the disk as the atomic write flushes, moved over
// the output.
void BM_CopyThenMove(benchmark::State& state) {
  const std::string& dir = replaceFolder();
  for (auto _ : state) {
    if (bench::runQuietly({"cp", dir + "/big.viv", dir + "/copy.tmp"}) != 0 ||
        bench::runQuietly({"sync", dir + "/copy.tmp"}) != 0 ||
        bench::runQuietly({"mv", dir + "/copy.tmp", dir + "/copy.viv"}) != 0) {
      state.SkipWithError("cp, sync or mv failed");
    }
  }
}
BENCHMARK(BM_CopyThenMove)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archive's entries as files, for the folder benchmarks.
const std::string& extractedFolder() {
  static const std::string folder = [] {
    const std::string& dir = replaceFolder();
    if (bench::runTrakkerQuietly({"viv", "extract", dir + "/big.viv", "-o", dir + "/files"}) != 0) {
      throw std::runtime_error("viv extract failed");
    }
    return dir + "/files";
  }();
  return folder;
}

void BM_VivExtract(benchmark::State& state) {
  const std::string& dir = replaceFolder();
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"viv", "extract", dir + "/big.viv", "-o", dir + "/extracted"}) !=
        0) {
      state.SkipWithError("viv extract failed");
    }
  }
}
BENCHMARK(BM_VivExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VivPack(benchmark::State& state) {
  const std::string& files = extractedFolder();
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"viv", "pack", files, "-o", replaceFolder() + "/packed.viv"}) !=
        0) {
      state.SkipWithError("viv pack failed");
    }
  }
}
BENCHMARK(BM_VivPack)->Unit(benchmark::kMillisecond)->UseRealTime();

// What extract then pack has to beat: copying the entries' files to another
// folder and the archive to another file, every copy flushed to the disk.
void BM_CopyFilesAndArchive(benchmark::State& state) {
  const std::string& files = extractedFolder();
  const std::string& dir = replaceFolder();
  std::vector<std::string> flushFiles = {"sync"};
  for (const auto& entry : fs::directory_iterator(files)) {
    flushFiles.push_back(dir + "/copied/" + entry.path().filename().string());
  }
  flushFiles.push_back(dir + "/copy.viv");
  for (auto _ : state) {
    if (bench::runQuietly({"cp", "-rT", files, dir + "/copied"}) != 0 ||
        bench::runQuietly({"cp", dir + "/big.viv", dir + "/copy.viv"}) != 0 ||
        bench::runQuietly(flushFiles) != 0) {
      state.SkipWithError("cp or sync failed");
    }
  }
}
BENCHMARK(BM_CopyFilesAndArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// What viv extract has to come near: copying the entries' files to a folder
// and flushing that folder's file system once.
void BM_CopyFolderThenSyncOnce(benchmark::State& state) {
  const std::string& files = extractedFolder();
  const std::string& dir = replaceFolder();
  for (auto _ : state) {
    if (bench::runQuietly({"cp", "-rT", files, dir + "/copied-once"}) != 0 ||
        bench::runQuietly({"sync", "-f", dir + "/copied-once"}) != 0) {
      state.SkipWithError("cp or sync failed");
    }
  }
}
BENCHMARK(BM_CopyFolderThenSyncOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// What viv pack has to come near: copying the archive and flushing the copy.
void BM_CopyArchiveThenSync(benchmark::State& state) {
  const std::string& dir = replaceFolder();
  for (auto _ : state) {
    if (bench::runQuietly({"cp", dir + "/big.viv", dir + "/copy.viv"}) != 0 ||
        bench::runQuietly({"sync", dir + "/copy.viv"}) != 0) {
      state.SkipWithError("cp or sync failed");
    }
  }
}
BENCHMARK(BM_CopyArchiveThenSync)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same plain copy from the entries' files: every file of the folder
// joined into one by cat, and that file flushed, as viv pack reads 4,096 files
// and writes one.
void BM_CatFilesThenSync(benchmark::State& state) {
  const std::string& files = extractedFolder();
  const std::string& dir = replaceFolder();
  const std::string joined = dir + "/joined.bin";
  const std::string script =
      fmt::format("cat '{}'/*.bin > '{}' && sync '{}'", files, joined, joined);
  for (auto _ : state) {
    if (bench::runQuietly({"sh", "-c", script}) != 0) state.SkipWithError("cat or sync failed");
  }
}
BENCHMARK(BM_CatFilesThenSync)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small model as fce create makes it from a grid of 12 by 12 vertices.
const std::string& smallModelFolder() {
  static const std::string folder = [] {
    const std::string dir = bench::scratchFolder("small-model");
    std::string obj = "o body\n";
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) obj += fmt::format("v {} {} 0\n", x * 0.1, y * 0.1);
    }
    obj += "vt 0 0\nvn 0 0 1\n";
    for (int y = 0; y + 1 < 12; ++y) {
      for (int x = 0; x + 1 < 12; ++x) {
        const int a = y * 12 + x + 1;
        obj += fmt::format("f {0}/1/1 {1}/1/1 {2}/1/1\nf {1}/1/1 {3}/1/1 {2}/1/1\n", a, a + 1,
                           a + 12, a + 13);
      }
    }
    bench::writeBytes(dir + "/small.obj", common::asBytes(obj));
    if (bench::runTrakkerQuietly({"fce", "create", dir + "/small.obj", "-o", dir + "/small.fce"}) !=
        0) {
      throw std::runtime_error("fce create failed");
    }
    return dir;
  }();
  return folder;
}

double childCPUSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// fce extract of a small model, with the CPU time it used beside its wall time.
void BM_SmallModelExtract(benchmark::State& state) {
  const std::string& dir = smallModelFolder();
  const double before = childCPUSeconds();
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"fce", "extract", dir + "/small.fce", "-o", dir + "/small.d"}) !=
        0) {
      state.SkipWithError("fce extract failed");
    }
  }
  state.counters["cpu_ms"] =
      benchmark::Counter((childCPUSeconds() - before) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SmallModelExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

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
                archive.begin() + common::ByteReader(archive).from(16).u32be().value_or(0));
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

}  // namespace

BENCHMARK_MAIN();
