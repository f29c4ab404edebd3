// Sound bank work against the plain copies it has to keep up with: bnk extract
// then bnk pack of a 16 MiB bank of PCM samples beside copying the bank and
// its WAV files, without and with flushing each copy to the disk.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.hpp"
#include "common/byte_writer.hpp"

namespace {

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
  static const std::string folder = bench::resourceFolder("bnk", bigBank());
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  bench::registerResourceRoundTrip("BM_BnkExtractThenPack", "BM_CopyBankAndWAVs", "bnk", ".wav",
                                   bankFolder);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
