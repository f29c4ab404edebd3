// Texture work against the plain copies it has to keep up with: the pixel
// conversion of a 2048x2048 FSH image in each 16-bit format and in 24 and 32
// bits, both ways, beside a memcpy of the converted image's bytes; and fsh
// extract then fsh pack of a 16 MiB container of 32-bit images beside copying
// the container and its TGA files. Throughput counts the 32-bit B, G, R, A
// bytes on one side of each conversion.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.hpp"
#include "common/byte_writer.hpp"
#include "resources/textures/fsh_pixels.hpp"

namespace {

using common::ByteVector;

constexpr std::size_t kSide = 2048;
constexpr std::size_t kPixels = kSide * kSide;

ByteVector randomBytes(std::size_t size) {
  std::mt19937 random(11);
  ByteVector bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

void setThroughput(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPixels * 4));
}

// Packed pixels of the format into B, G, R, A, as fsh extract turns an image
// into its TGA pixels.
void BM_DecodePixels(benchmark::State& state) {
  const auto stride = static_cast<std::size_t>(state.range(0));
  const auto kind = static_cast<std::uint8_t>(state.range(1));
  const ByteVector packed = randomBytes(kPixels * stride);
  ByteVector bgra(kPixels * 4);
  for (auto _ : state) {
    resources::decodePackedPixels(bgra.data(), packed.data(), kPixels, stride, kind);
    benchmark::DoNotOptimize(bgra.data());
    benchmark::ClobberMemory();
  }
  setThroughput(state);
}

// B, G, R, A into packed pixels of the format, as fsh pack stores a TGA.
void BM_EncodePixels(benchmark::State& state) {
  const auto stride = static_cast<std::size_t>(state.range(0));
  const auto kind = static_cast<std::uint8_t>(state.range(1));
  const ByteVector bgra = randomBytes(kPixels * 4);
  ByteVector packed(kPixels * stride);
  for (auto _ : state) {
    resources::encodePackedPixels(packed.data(), bgra.data(), kPixels, stride, kind);
    benchmark::DoNotOptimize(packed.data());
    benchmark::ClobberMemory();
  }
  setThroughput(state);
}

// Stride and format code: 5-6-5, 1-5-5-5, 4-4-4-4, B-G-R and B-G-R-A.
void pixelFormats(benchmark::internal::Benchmark* b) {
  b->ArgNames({"stride", "code"});
  for (const auto& [stride, code] :
       {std::pair{2, 0x78}, {2, 0x7E}, {2, 0x6D}, {3, 0x7F}, {4, 0x7D}}) {
    b->Args({stride, code});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_DecodePixels)->Apply(pixelFormats);
BENCHMARK(BM_EncodePixels)->Apply(pixelFormats);

// The 32-bit image's bytes, and a 16-bit image's, copied.
void BM_Memcpy(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const ByteVector source = randomBytes(size);
  ByteVector target(size);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), size);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_Memcpy)->Arg(kPixels * 4)->Arg(kPixels * 2)->Unit(benchmark::kMicrosecond);

// A 16 MiB container: 16 images of 512x512 in 32 bits, each behind its
// directory entry, and a footer of 16 bytes on every other image.
ByteVector bigContainer() {
  constexpr std::size_t kImages = 16;
  constexpr std::size_t kImageSide = 512;
  constexpr std::size_t kPixelBytes = kImageSide * kImageSide * 4;
  const ByteVector pixels = randomBytes(kPixelBytes);
  common::ByteWriter out;
  out.bytes(common::asBytes("SHPI"));
  const auto total = out.reserve<4>();
  out.u32le(kImages);
  out.bytes(common::asBytes("GIMX"));
  std::vector<common::ByteWriter::Slot<4>> offsets;
  for (std::size_t i = 0; i < kImages; ++i) {
    out.bytes(common::asBytes("im" + std::to_string(10 + i)));
    offsets.push_back(out.reserve<4>());
  }
  for (std::size_t i = 0; i < kImages; ++i) {
    out.patchU32le(offsets[i], static_cast<std::uint32_t>(out.size()));
    const bool footer = i % 2 == 1;
    out.u8(0x7D);
    out.u24le(footer ? static_cast<std::uint32_t>(16 + kPixelBytes) : 0);
    out.u16le(kImageSide);
    out.u16le(kImageSide);
    out.pad(8, 0x55);
    out.bytes(pixels);
    if (footer) out.pad(16, 0x22);
  }
  out.patchU32le(total, static_cast<std::uint32_t>(out.size()));
  return out.take();
}

const std::string& containerFolder() {
  static const std::string folder = bench::resourceFolder("fsh", bigContainer());
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  bench::registerResourceRoundTrip("BM_FshExtractThenPack", "BM_CopyContainerAndTGAs", "fsh",
                                   ".tga", containerFolder);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
