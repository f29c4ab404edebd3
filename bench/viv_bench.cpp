// Archive reading and writing of a 64 MiB archive of 4,096 entries.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "viv/viv.hpp"

namespace {

// The static is built on the first call and then shared. Both benchmarks fetch it before their
// timed loop, so building the 64 MiB archive stays out of the measurements.
const common::ByteVector& archiveBytes() {
  static const common::ByteVector bytes = bench::syntheticArchive(4096, 64 << 20);
  return bytes;
}

void BM_Read(benchmark::State& state) {
  const common::ByteVector& bytes = archiveBytes();
  for (auto _ : state) {
    auto archive = viv::Read(common::ByteSpan(bytes));
    benchmark::DoNotOptimize(archive);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMicrosecond);

void BM_Bytes(benchmark::State& state) {
  const common::ByteVector& bytes = archiveBytes();
  // Parsed once outside the loop, so that the loop times Bytes alone.
  const auto archive = viv::Read(common::ByteSpan(bytes));
  for (auto _ : state) {
    auto written = archive->Bytes();
    benchmark::DoNotOptimize(written);
  }
  // Throughput is counted against the size of the source archive, not of what Bytes returned.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Bytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
