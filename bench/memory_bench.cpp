// Peak memory of the fedata commands on a 1 GiB archive that holds one fedata
// record and one sparse 1 GiB entry: it should stay near the record's size, not
// the file's; of viv pack of folders of 16, 64 and 256 MiB, and of viv replace,
// add and rm in a 64 MiB archive: near the largest entry they change. A
// program of its own, since a child's peak memory counts the parent's as it
// was when the child started. Each output is checked before its figure counts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.hpp"

namespace {

namespace fs = std::filesystem;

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

void BM_FedataSetToAnotherFileOfSparseGiB(benchmark::State& state) {
  fedataMemory(state, {"fedata", "set", sparseArchive(), "serial", "3", "-o",
                       fs::path(sparseArchive()).parent_path().string() + "/out.viv"});
}
BENCHMARK(BM_FedataSetToAnotherFileOfSparseGiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder holding archive.viv of mebibytes MiB in 16 KiB entries and its
// extraction in files/, made once; nothing of it stays in this process, whose
// memory would count in its children's peaks.
const std::string& packedFolder(std::int64_t mebibytes) {
  static std::map<std::int64_t, std::string> made;
  if (const auto found = made.find(mebibytes); found != made.end()) return found->second;
  const std::string folder = bench::scratchFolder("pack-" + std::to_string(mebibytes));
  const auto total = static_cast<std::size_t>(mebibytes) << 20;
  bench::writeSyntheticArchive(folder + "/archive.viv", total / 16384, total);
  fs::remove_all(folder + "/files");
  if (bench::runTrakkerQuietly(
          {"viv", "extract", folder + "/archive.viv", "-o", folder + "/files"}) != 0) {
    throw std::runtime_error("viv extract failed");
  }
  return made.emplace(mebibytes, folder).first->second;
}

bool sameFiles(const std::string& left, const std::string& right) {
  return bench::runQuietly({"cmp", "-s", left, right}) == 0;
}

void BM_VivPackMemory(benchmark::State& state) {
  const std::string& folder = packedFolder(state.range(0));
  const std::string out = folder + "/packed.viv";
  long maxResident = 0;
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"viv", "pack", folder + "/files", "-o", out}, &maxResident) !=
        0) {
      state.SkipWithError("viv pack failed");
    }
    state.PauseTiming();
    if (!sameFiles(out, folder + "/archive.viv")) state.SkipWithError("packed archive differs");
    state.ResumeTiming();
  }
  state.counters["max_resident_MiB"] = static_cast<double>(maxResident) / 1024.0;
}
BENCHMARK(BM_VivPackMemory)
    ->ArgName("MiB")
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// viv replace of one 4 MiB entry, viv add of one and viv rm of one, each in a
// 64 MiB archive of 16 entries, written over a copy of it.
void entryMemory(benchmark::State& state, const std::string& command) {
  const std::string folder = bench::scratchFolder("entry-" + command);
  bench::writeSyntheticArchive(folder + "/original.viv", 16, 64 << 20);
  bench::writeBytes(folder + "/entry.bin", common::ByteVector(4 << 20, 0x5a));
  const std::string name = command == "add" ? "new.bin" : "entry3.bin";
  std::vector<std::string> args = {"viv", command, folder + "/in.viv", name};
  if (command != "rm") args.push_back(folder + "/entry.bin");
  long maxResident = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(folder + "/original.viv", folder + "/in.viv",
                  fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    if (bench::runTrakkerQuietly(args, &maxResident) != 0) state.SkipWithError("viv failed");
    state.PauseTiming();
    const bool right =
        command == "rm"
            ? bench::runQuietly({TRAKKER_BINARY, "viv", "read", folder + "/in.viv", name}) != 0
            : bench::runQuietly({TRAKKER_BINARY, "viv", "read", folder + "/in.viv", name, "-o",
                                 folder + "/back.bin"}) == 0 &&
                  sameFiles(folder + "/back.bin", folder + "/entry.bin");
    if (!right) state.SkipWithError("the archive was not changed as asked");
    state.ResumeTiming();
  }
  state.counters["max_resident_MiB"] = static_cast<double>(maxResident) / 1024.0;
}

void BM_VivReplaceMemory(benchmark::State& state) {
  entryMemory(state, "replace");
}
BENCHMARK(BM_VivReplaceMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VivAddMemory(benchmark::State& state) {
  entryMemory(state, "add");
}
BENCHMARK(BM_VivAddMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VivRemoveMemory(benchmark::State& state) {
  entryMemory(state, "rm");
}
BENCHMARK(BM_VivRemoveMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
