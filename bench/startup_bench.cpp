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
#include "common/byte_writer.hpp"

namespace {

// A car.viv of the real shape: the records first, then the larger entries.
const std::string& carArchive() {
  static const std::string path = [] {
    const std::string folder = bench::scratchFolder("startup");
    struct Entry {
      std::string name;
      common::ByteVector data;
    };
    std::vector<Entry> entries;
    for (const char* language : {"eng", "bri", "fre", "ger", "ita", "spa", "swe"}) {
      entries.push_back({std::string("fedata.") + language, bench::syntheticFedata(7)});
    }
    const std::pair<const char*, std::size_t> larger[] = {
        {"car.fce", 620'000},  {"car00.tga", 262'188},  {"carp.txt", 6'000},
        {"dash.fsh", 420'000}, {"engine.bnk", 480'000}, {"horn.bnk", 90'000},
        {"skin.fsh", 262'160}};
    for (const auto& [name, size] : larger) {
      common::ByteVector data(size);
      for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + size);
      entries.push_back({name, std::move(data)});
    }
    std::size_t directory = 16;
    for (const Entry& entry : entries) directory += 8 + entry.name.size() + 1;
    std::size_t total = directory;
    for (const Entry& entry : entries) total += entry.data.size();
    common::ByteWriter out(total);
    out.bytes(common::asBytes(std::string_view("BIGF")));
    out.u32be(static_cast<std::uint32_t>(total));
    out.u32be(static_cast<std::uint32_t>(entries.size()));
    out.u32be(static_cast<std::uint32_t>(directory));
    std::size_t offset = directory;
    for (const Entry& entry : entries) {
      out.u32be(static_cast<std::uint32_t>(offset));
      out.u32be(static_cast<std::uint32_t>(entry.data.size()));
      out.bytes(common::asBytes(std::string_view(entry.name)));
      out.u8(0);
      offset += entry.data.size();
    }
    for (const Entry& entry : entries) out.bytes(entry.data);
    const std::string archive = folder + "/car.viv";
    bench::writeBytes(archive, out.take());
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

BENCHMARK(BM_VersionBesideTrue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);
BENCHMARK(BM_VivListBesideTrue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);
BENCHMARK(BM_FedataShowBesideTrue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);

}  // namespace

BENCHMARK_MAIN();
