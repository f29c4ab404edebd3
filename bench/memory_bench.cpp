// Peak memory of the fedata commands on a 1 GiB archive that holds one fedata
// record and one sparse 1 GiB entry: it should stay near the record's size, not
// the file's. A program of its own, since a child's peak memory counts the
// parent's as it was when the child started.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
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

}  // namespace

BENCHMARK_MAIN();
