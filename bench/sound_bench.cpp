// Sound bank work against the plain copies it has to keep up with: bnk extract
// then bnk pack of a 16 MiB bank of PCM samples beside copying the bank and
// its WAV files, without and with flushing each copy to the disk.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.hpp"
#include "common/byte_writer.hpp"

namespace {

namespace fs = std::filesystem;
using common::ByteVector;

// 64 streams of 256 KiB each: mono and stereo 16-bit samples, every stream's
// PT header setting its format, count and data offset in full words.
ByteVector bigBank() {
  constexpr std::size_t kStreams = 64;
  constexpr std::size_t kSampleBytes = 256 * 1024;
  constexpr std::uint32_t kPool = 4096;
  std::mt19937 random(5);
  ByteVector samples(kSampleBytes);
  for (auto& byte : samples) byte = static_cast<std::uint8_t>(random());

  common::ByteWriter out;
  out.bytes(common::asBytes("BNKl"));
  out.u16le(4);
  out.u16le(kStreams);
  out.u32le(kPool);
  out.u32le(kStreams * kSampleBytes);
  out.u32le(0);
  std::vector<common::ByteWriter::Slot<4>> slots;
  for (std::size_t i = 0; i < kStreams; ++i) slots.push_back(out.reserve<4>());
  for (std::size_t i = 0; i < kStreams; ++i) {
    const std::uint32_t channels = i % 2 == 0 ? 1 : 2;
    out.patchU32le(slots[i], static_cast<std::uint32_t>(out.size() - slots[i].offset()));
    out.bytes(common::asBytes(std::string_view("PT\0\0\xFD", 5)));
    for (const auto& [key, value] :
         {std::pair<std::uint8_t, std::uint32_t>{0x82, channels},
          {0x84, 44100},
          {0x85, static_cast<std::uint32_t>(kSampleBytes / 2 / channels)},
          {0x88, static_cast<std::uint32_t>(kPool + i * kSampleBytes)}}) {
      out.u8(key);
      out.u8(4);
      out.u32be(value);
    }
    out.bytes(common::asBytes(std::string_view("\x8A\x01\x00\xFF", 4)));
  }
  out.pad(kPool - out.size(), 0x11);
  for (std::size_t i = 0; i < kStreams; ++i) out.bytes(samples);
  return out.take();
}

const std::string& bankFolder() {
  static const std::string folder = [] {
    const std::string dir = bench::scratchFolder("sounds");
    bench::writeBytes(dir + "/big.bnk", bigBank());
    if (bench::runTrakkerQuietly({"bnk", "extract", dir + "/big.bnk", "-o", dir + "/copied.d"}) !=
        0) {
      throw std::runtime_error("bnk extract failed");
    }
    return dir;
  }();
  return folder;
}

void BM_BnkExtractThenPack(benchmark::State& state) {
  const std::string& dir = bankFolder();
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"bnk", "extract", dir + "/big.bnk", "-o", dir + "/big.d"}) != 0 ||
        bench::runTrakkerQuietly({"bnk", "pack", dir + "/big.d", "-o", dir + "/packed.bnk"}) != 0) {
      state.SkipWithError("bnk extract or pack failed");
    }
  }
}
BENCHMARK(BM_BnkExtractThenPack)->Unit(benchmark::kMillisecond)->UseRealTime();

void copyFlushed(const fs::path& from, const fs::path& to, bool flush) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  if (!flush) return;
  const int fd = ::open(to.c_str(), O_RDONLY);
  ::fsync(fd);
  ::close(fd);
}

// What extract and pack move at the least: the bank into its WAV files and
// those back into a bank, here as plain copies of the files.
void BM_CopyBankAndWAVs(benchmark::State& state) {
  const std::string& dir = bankFolder();
  const bool flush = state.range(0) != 0;
  std::vector<fs::path> recordings;
  for (const auto& entry : fs::directory_iterator(dir + "/copied.d")) {
    if (entry.path().extension() == ".wav") recordings.push_back(entry.path());
  }
  fs::create_directories(dir + "/copies");
  for (auto _ : state) {
    for (const fs::path& recording : recordings) {
      copyFlushed(recording, dir + "/copies/" + recording.filename().string(), flush);
    }
    copyFlushed(dir + "/big.bnk", dir + "/copies/big.bnk", flush);
  }
}
BENCHMARK(BM_CopyBankAndWAVs)
    ->ArgName("flushed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
