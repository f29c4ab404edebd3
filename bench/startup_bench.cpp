// Start-up of commands that do not serve, beside /bin/true, in pairs that meet
// the same load: trakker version, and viv ls and fedata show of a car of the
// real shape (seven fedata records and about 2 MiB of models, textures and
// sounds). /bin/true stands for the least any program's start costs, as the
// peer tools' own quickest calls cannot be run here.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "viv/viv.hpp"

namespace {

// A car.viv of the real shape: the records first, then the larger entries.
const std::string& carArchive() {
  static const std::string path = [] {
    const std::string folder = bench::scratchFolder("startup");
    viv::File car;
    for (const char* language : {"eng", "bri", "fre", "ger", "ita", "spa", "swe"}) {
      car.Entries.push_back({.Name = std::string("fedata.") + language,
                             .Data = common::SharedBytes::own(bench::syntheticFedata(7))});
    }
    const std::pair<const char*, std::size_t> larger[] = {
        {"car.fce", 620'000},  {"car00.tga", 262'188},  {"carp.txt", 6'000},
        {"dash.fsh", 420'000}, {"engine.bnk", 480'000}, {"horn.bnk", 90'000},
        {"skin.fsh", 262'160}};
    for (const auto& [name, size] : larger) {
      common::ByteVector data(size);
      for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + size);
      car.Entries.push_back({.Name = name, .Data = common::SharedBytes::own(std::move(data))});
    }
    const std::string archive = folder + "/car.viv";
    bench::writeBytes(archive, *car.Bytes());
    return archive;
  }();
  return path;
}

void besideTrue(benchmark::State& state, std::vector<std::string> args) {
  std::vector<std::string> words{TRAKKER_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  bench::timeBesideLimit(state, {.words = words}, {.words = {"/bin/true"}});
}

void BM_VersionBesideTrue(benchmark::State& state) {
  besideTrue(state, {"version"});
}

void BM_VivListBesideTrue(benchmark::State& state) {
  besideTrue(state, {"viv", "ls", carArchive()});
}

void BM_FedataShowBesideTrue(benchmark::State& state) {
  besideTrue(state, {"fedata", "show", carArchive()});
}

BENCHMARK(BM_VersionBesideTrue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(201);
BENCHMARK(BM_VivListBesideTrue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(201);
BENCHMARK(BM_FedataShowBesideTrue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(201);

}  // namespace

BENCHMARK_MAIN();
