// Archive reading and writing of a 64 MiB archive of 4,096 entries, and the
// commands as whole processes beside their limits, in pairs that meet the same
// load: viv extract of 1,024, 4,096 and 16,384 entries of 16 KiB into a new
// folder beside cp -r of the same files and one sync -f, and viv pack of that
// folder beside cat of its files and one sync. Every output is compared byte
// for byte with what it must be before its time counts; the check itself is
// not timed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "bench/bench_support.hpp"
#include "viv/viv.hpp"

namespace {

namespace fs = std::filesystem;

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

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder by its relative path, with its bytes.
std::map<std::string, std::string> folderContent(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder)] = contentOf(entry);
  }
  return files;
}

// A folder holding archive.viv of count entries of 16 KiB and its extraction
// in files/, made once, with the bytes both must have.
struct Workload {
  std::string folder;
  std::string archive;
  std::map<std::string, std::string> files;
};

const Workload& workload(std::int64_t count) {
  static std::map<std::int64_t, Workload> made;
  auto found = made.find(count);
  if (found != made.end()) return found->second;
  Workload work;
  work.folder = bench::scratchFolder("viv-" + std::to_string(count));
  const auto bytes = bench::syntheticArchive(static_cast<std::size_t>(count),
                                             static_cast<std::size_t>(count) * 16384);
  bench::writeBytes(work.folder + "/archive.viv", bytes);
  work.archive.assign(bytes.begin(), bytes.end());
  fs::remove_all(work.folder + "/files");
  if (bench::runTrakkerQuietly(
          {"viv", "extract", work.folder + "/archive.viv", "-o", work.folder + "/files"}) != 0) {
    throw std::runtime_error("viv extract failed");
  }
  work.files = folderContent(work.folder + "/files");
  return made.emplace(count, std::move(work)).first->second;
}

// What clears target before a run.
std::function<void()> clearing(const std::string& target) {
  return [target] { fs::remove_all(target); };
}

// viv extract into a new folder beside cp -r of the same files and one sync -f.
void BM_VivExtractBesideCopy(benchmark::State& state) {
  const Workload& work = workload(state.range(0));
  const std::string out = work.folder + "/extracted";
  const std::string copied = work.folder + "/copied";
  const std::string script =
      "cp -r '" + work.folder + "/files' '" + copied + "' && sync -f '" + copied + "'";
  bench::timeBesideLimit(
      state,
      {.words = {TRAKKER_BINARY, "viv", "extract", work.folder + "/archive.viv", "-o", out},
       .prepare = clearing(out),
       .check = [&] { return folderContent(out) == work.files; }},
      {.words = {"sh", "-c", script}, .prepare = clearing(copied), .check = [&] {
         return folderContent(copied) == work.files;
       }});
}

// viv pack of the extracted folder beside cat of its files and one sync. cat
// joins the entries' files in the shell's order, not the archive's: the same
// bytes in another order, so its output is checked by its size.
void BM_VivPackBesideCat(benchmark::State& state) {
  const Workload& work = workload(state.range(0));
  const std::string out = work.folder + "/packed.viv";
  const std::string joined = work.folder + "/joined";
  const std::string script =
      "cat '" + work.folder + "/files'/*.bin > '" + joined + "' && sync '" + joined + "'";
  std::size_t expected = 0;
  for (const auto& [name, data] : work.files) {
    if (name.ends_with(".bin")) expected += data.size();
  }
  bench::timeBesideLimit(
      state,
      {.words = {TRAKKER_BINARY, "viv", "pack", work.folder + "/files", "-o", out},
       .prepare = clearing(out),
       .check = [&] { return contentOf(out) == work.archive; }},
      {.words = {"sh", "-c", script}, .prepare = clearing(joined), .check = [&] {
         return fs::file_size(joined) == expected;
       }});
}

void entryCounts(benchmark::internal::Benchmark* bench) {
  bench->ArgName("entries")->Arg(1024)->Arg(4096)->Arg(16384);
  bench->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
}

BENCHMARK(BM_VivExtractBesideCopy)->Apply(entryCounts);
BENCHMARK(BM_VivPackBesideCat)->Apply(entryCounts);

}  // namespace

BENCHMARK_MAIN();
