// RefPack decoding of the largest output the header holds (16 MiB less one
// byte): streams of long back-references, of literal runs as encodeRefPack
// writes them, and of short references as in compressed textures; beside a
// plain copy of as many bytes. Throughput counts decoded bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "common/byte_writer.hpp"
#include "resources/refpack.hpp"

namespace {

using common::ByteVector;

constexpr std::size_t kOutputSize = (std::size_t{1} << 24) - 1;
constexpr std::size_t kHistory = 4096;

ByteVector randomBytes(std::size_t size) {
  std::mt19937 random(7);
  ByteVector bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// kHistory random literal bytes in runs of 112 or less.
void writeHistory(common::ByteWriter& out) {
  const ByteVector history = randomBytes(kHistory);
  for (std::size_t at = 0; at < kHistory; at += 112) {
    const std::size_t run = std::min<std::size_t>(112, kHistory - at);
    out.u8(static_cast<std::uint8_t>(0xDF + run / 4));
    out.bytes(common::ByteSpan(history).subspan(at, run));
  }
}

// The last 0 to 7 bytes as literals, and the stop command.
void writeEnd(common::ByteWriter& out, std::size_t left) {
  if (left >= 4) {
    out.u8(0xE0);
    out.pad(4, 'x');
    left -= 4;
  }
  out.u8(static_cast<std::uint8_t>(0xFC + left));
  out.pad(left, 'x');
}

// Four-byte commands that copy 1028 bytes (the longest) from distance behind.
ByteVector longReferenceStream(std::size_t distance) {
  common::ByteWriter out;
  out.u8(0x10);
  out.u8(0xFB);
  out.u24be(kOutputSize);
  writeHistory(out);
  std::size_t left = kOutputSize - kHistory;
  const std::size_t d = distance - 1;
  while (left >= 5) {
    const std::size_t length = std::min<std::size_t>(left, 1028) - 5;
    out.u8(static_cast<std::uint8_t>(0xC0 | ((d >> 16) << 4) | ((length >> 8) << 2)));
    out.u8(static_cast<std::uint8_t>(d >> 8));
    out.u8(static_cast<std::uint8_t>(d));
    out.u8(static_cast<std::uint8_t>(length));
    left -= length + 5;
  }
  writeEnd(out, left);
  return out.take();
}

// Two-byte commands of one literal and a copy of 6 bytes from up to 1024
// behind: 7 decoded bytes per 3 stream bytes.
ByteVector shortReferenceStream() {
  common::ByteWriter out;
  out.u8(0x10);
  out.u8(0xFB);
  out.u24be(kOutputSize);
  writeHistory(out);
  std::size_t left = kOutputSize - kHistory;
  for (std::size_t i = 0; left >= 7; ++i, left -= 7) {
    const std::size_t d = (i * 97) % 1024;
    out.u8(static_cast<std::uint8_t>(((d >> 8) << 5) | ((6 - 3) << 2) | 1));
    out.u8(static_cast<std::uint8_t>(d));
    out.u8(static_cast<std::uint8_t>(i));
  }
  writeEnd(out, left);
  return out.take();
}

void decode(benchmark::State& state, const ByteVector& stream) {
  for (auto _ : state) {
    auto decoded = resources::decodeRefPack(stream);
    if (!decoded || decoded->size() != kOutputSize) {
      state.SkipWithError("the stream does not decode");
      break;
    }
    benchmark::DoNotOptimize(decoded->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOutputSize));
}

void BM_DecodeLongReferences(benchmark::State& state) {
  decode(state, longReferenceStream(static_cast<std::size_t>(state.range(0))));
}
// Distance 4096 copies without overlap; distance 3 repeats its last 3 bytes.
BENCHMARK(BM_DecodeLongReferences)->Arg(4096)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_DecodeLiteralRuns(benchmark::State& state) {
  decode(state, *resources::encodeRefPack(randomBytes(kOutputSize)));
}
BENCHMARK(BM_DecodeLiteralRuns)->Unit(benchmark::kMillisecond);

void BM_DecodeShortReferences(benchmark::State& state) {
  decode(state, shortReferenceStream());
}
BENCHMARK(BM_DecodeShortReferences)->Unit(benchmark::kMillisecond);

// The same number of bytes copied into a buffer allocated for each copy, as
// the decoder allocates its output, and into one kept from the last copy.
void BM_MemcpyIntoNewBuffer(benchmark::State& state) {
  const ByteVector source = randomBytes(kOutputSize);
  for (auto _ : state) {
    ByteVector target(kOutputSize);
    std::memcpy(target.data(), source.data(), kOutputSize);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOutputSize));
}
BENCHMARK(BM_MemcpyIntoNewBuffer)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  const ByteVector source = randomBytes(kOutputSize);
  ByteVector target(kOutputSize);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kOutputSize);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOutputSize));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
