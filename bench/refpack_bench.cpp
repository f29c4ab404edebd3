// RefPack decoding of the largest output the header holds (16 MiB less one
// byte): streams of long back-references, of literal runs (as encodeRefPack
// writes incompressible bytes), and of short
// references as in compressed textures; beside a plain copy of as many bytes.
// Throughput counts decoded bytes.
//
// RefPack encoding of texture-like data of the sizes of the game's compressed
// containers (about 1 MB): gradients, flat areas, noise, indexed images,
// 16-bit and 32-bit pixels, and a container of all of them. Each reports the
// compressed size and its ratio to the input beside zlib's level 9 (gzip -9)
// of the same bytes, and beside the size of the reference compressor below
// (to_reference); throughput counts input bytes. The Huffman and pair-tree
// compressions encode and decode the same data, beside its RefPack size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/byte_writer.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/refpack.hpp"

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

// Texture-like images of 512 × 512 pixels (and the container of them).
constexpr std::size_t kSide = 512;

// A smooth field of values 0 to 255: random corners of a 16-pixel lattice,
// blended, as the shading of a painted surface.
std::vector<double> smoothField(std::uint32_t seed) {
  std::mt19937 random(seed);
  constexpr std::size_t kCell = 16;
  constexpr std::size_t kCorners = kSide / kCell + 1;
  std::vector<double> corners(kCorners * kCorners);
  for (double& corner : corners) corner = static_cast<double>(random() % 256);
  std::vector<double> field(kSide * kSide);
  for (std::size_t y = 0; y < kSide; ++y) {
    for (std::size_t x = 0; x < kSide; ++x) {
      const std::size_t cx = x / kCell;
      const std::size_t cy = y / kCell;
      const double fx = static_cast<double>(x % kCell) / double{kCell};
      const double fy = static_cast<double>(y % kCell) / double{kCell};
      const double top =
          corners[cy * kCorners + cx] * (1 - fx) + corners[cy * kCorners + cx + 1] * fx;
      const double bottom =
          corners[(cy + 1) * kCorners + cx] * (1 - fx) + corners[(cy + 1) * kCorners + cx + 1] * fx;
      field[y * kSide + x] = top * (1 - fy) + bottom * fy;
    }
  }
  return field;
}

std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// Smooth gradients in 32-bit pixels (B, G, R, A) with a light grain.
ByteVector gradient32() {
  std::mt19937 random(11);
  const auto field = smoothField(12);
  ByteVector pixels;
  for (std::size_t i = 0; i < kSide * kSide; ++i) {
    const double grain = static_cast<double>(random() % 3) - 1;
    const auto x = static_cast<double>(i % kSide);
    pixels.push_back(channel(field[i] + grain));
    pixels.push_back(channel(x / 2 + grain));
    pixels.push_back(channel((field[i] + x / 2) / 2));
    pixels.push_back(0xFF);
  }
  return pixels;
}

// Flat areas in 32-bit pixels: rectangles of one colour each, overlapping.
ByteVector flat32() {
  std::mt19937 random(13);
  std::vector<std::uint32_t> image(kSide * kSide, 0xFF202020);
  for (int shape = 0; shape < 60; ++shape) {
    const std::size_t x0 = random() % kSide;
    const std::size_t y0 = random() % kSide;
    const std::size_t w = random() % 160 + 8;
    const std::size_t h = random() % 160 + 8;
    const auto colour = static_cast<std::uint32_t>(0xFF000000 | (random() & 0xFFFFFF));
    for (std::size_t y = y0; y < std::min(kSide, y0 + h); ++y) {
      for (std::size_t x = x0; x < std::min(kSide, x0 + w); ++x) image[y * kSide + x] = colour;
    }
  }
  ByteVector pixels(image.size() * 4);
  std::memcpy(pixels.data(), image.data(), pixels.size());
  return pixels;
}

// Smooth shading in 16-bit 5-6-5 pixels, dithered as converted art is.
ByteVector shaded16() {
  std::mt19937 random(17);
  const auto field = smoothField(18);
  const auto other = smoothField(19);
  ByteVector pixels;
  for (std::size_t i = 0; i < kSide * kSide; ++i) {
    const double dither = static_cast<double>(random() % 8);
    const auto r = static_cast<std::uint32_t>(channel(field[i] + dither)) >> 3;
    const auto g = static_cast<std::uint32_t>(channel(other[i] + dither / 2)) >> 2;
    const auto b = static_cast<std::uint32_t>(channel((field[i] + other[i]) / 2 + dither)) >> 3;
    const std::uint32_t pixel = (r << 11) | (g << 5) | b;
    pixels.push_back(static_cast<std::uint8_t>(pixel));
    pixels.push_back(static_cast<std::uint8_t>(pixel >> 8));
  }
  return pixels;
}

// An 8-bit indexed image: areas of a few indices, shading bands and specks.
ByteVector indexed8() {
  std::mt19937 random(23);
  const auto field = smoothField(24);
  ByteVector pixels;
  for (std::size_t i = 0; i < kSide * kSide; ++i) {
    auto index = static_cast<std::uint8_t>(static_cast<int>(field[i]) / 16 * 16);
    if (random() % 10 == 0) index = static_cast<std::uint8_t>(index + random() % 4);
    pixels.push_back(index);
  }
  return pixels;
}

ByteVector noise() {
  std::mt19937 random(29);
  ByteVector pixels(kSide * kSide);
  for (auto& byte : pixels) byte = static_cast<std::uint8_t>(random());
  return pixels;
}

// A container as the game's cars carry them: a header, then a flat, a
// gradient, a 16-bit and an indexed image with its palette, and noise
// (a photographed detail); about 1 MB, the size of the game's containers.
ByteVector container() {
  ByteVector out = {'S', 'H', 'P', 'I', 0, 0, 0, 0, 5, 0, 0, 0, 'G', 'I', 'M', 'X'};
  const auto half = [](ByteVector image) {
    image.resize(image.size() / 4);
    return image;
  };
  for (const ByteVector& part :
       {half(flat32()), half(gradient32()), half(shaded16()), indexed8(), half(noise())}) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::size_t zlibLevel9Size(const ByteVector& data) {
  uLongf size = compressBound(data.size());
  ByteVector packed(size);
  if (compress2(packed.data(), &size, data.data(), data.size(), 9) != Z_OK) return 0;
  return size;
}

// The game's own compressor is not at hand: a reference of the kind it is,
// a lazy parse over hash chains followed 4,096 deep through the whole window,
// writes the "game's size" that encodeRefPack is held against. Slow, and
// only its size is used.
class ReferenceRefPack {
 public:
  static std::size_t size(const ByteVector& data) {
    ReferenceRefPack reference(data);
    return reference.encode();
  }

 private:
  explicit ReferenceRefPack(const ByteVector& data)
      : data_(data), head_(std::size_t{1} << 16, -1), previous_(data.size(), -1) {}

  struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
    long gain() const { return static_cast<long>(length) - static_cast<long>(cost()); }
    std::size_t cost() const {
      if (length <= 10 && distance <= 1024) return 2;
      return length <= 67 && distance <= 16384 ? 3 : 4;
    }
  };

  std::size_t hash(std::size_t at) const {
    const std::uint32_t key = data_[at] << 16 | data_[at + 1] << 8 | data_[at + 2];
    return (key * 2654435761u) >> 16;
  }

  void insert(std::size_t at) {
    if (at + 3 > data_.size()) return;
    const std::size_t slot = hash(at);
    previous_[at] = head_[slot];
    head_[slot] = static_cast<long>(at);
  }

  Match best(std::size_t at) const {
    Match found;
    if (at + 3 > data_.size()) return found;
    const std::size_t limit = std::min<std::size_t>(1028, data_.size() - at);
    long candidate = head_[hash(at)];
    for (int step = 0; step < 4096 && candidate >= 0; ++step) {
      const std::size_t distance = at - static_cast<std::size_t>(candidate);
      if (distance > 131072) break;
      std::size_t length = 0;
      while (length < limit &&
             data_[static_cast<std::size_t>(candidate) + length] == data_[at + length])
        ++length;
      const bool fits =
          (length >= 3 && distance <= 1024) || (length >= 4 && distance <= 16384) || length >= 5;
      const Match match{length, distance};
      if (fits && match.gain() > found.gain()) found = match;
      candidate = previous_[static_cast<std::size_t>(candidate)];
    }
    return found;
  }

  // The stream's size: literal runs of up to 112 bytes, copies with their
  // 0 to 3 carried literals, the stop.
  std::size_t encode() {
    std::size_t size = 5;
    std::size_t literalsFrom = 0;
    const auto literalRuns = [&](std::size_t upTo) {
      const std::size_t runs = (upTo - literalsFrom) / 4 * 4;
      size += runs + (runs + 111) / 112;
      literalsFrom += runs;
      size += upTo - literalsFrom;
    };
    for (std::size_t at = 0; at < data_.size();) {
      const Match match = best(at);
      insert(at);
      if (match.length == 0 || best(at + 1).gain() > match.gain() + 1) {
        ++at;
        continue;
      }
      literalRuns(at);
      size += match.cost();
      for (std::size_t inside = 1; inside < match.length; ++inside) insert(at + inside);
      at += match.length;
      literalsFrom = at;
    }
    literalRuns(data_.size());
    return size + 1;
  }

  const ByteVector& data_;
  std::vector<long> head_;
  std::vector<long> previous_;
};

void encode(benchmark::State& state, const ByteVector& data) {
  // The stream counts only once it decodes back to the data byte for byte.
  const auto checked = resources::encodeRefPack(data);
  const auto decoded = checked ? resources::decodeRefPack(*checked) : checked;
  if (!decoded || *decoded != data) {
    state.SkipWithError("the stream does not decode back to the data");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    auto encoded = resources::encodeRefPack(data);
    if (!encoded) {
      state.SkipWithError("the data does not encode");
      break;
    }
    size = encoded->size();
    benchmark::DoNotOptimize(encoded->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
  const auto input = static_cast<double>(data.size());
  const auto gzip = static_cast<double>(zlibLevel9Size(data));
  state.counters["input"] = input;
  state.counters["refpack"] = static_cast<double>(size);
  state.counters["gzip9"] = gzip;
  state.counters["ratio"] = static_cast<double>(size) / input;
  state.counters["gzip9_ratio"] = gzip / input;
  const auto reference = static_cast<double>(ReferenceRefPack::size(data));
  state.counters["reference"] = reference;
  state.counters["to_reference"] = static_cast<double>(size) / reference;
}

void BM_Encode(benchmark::State& state, ByteVector (*make)()) {
  encode(state, make());
}
BENCHMARK_CAPTURE(BM_Encode, Gradient32, gradient32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Flat32, flat32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Shaded16, shaded16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Indexed8, indexed8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Noise, noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Container, container)->Unit(benchmark::kMillisecond);

// The shape of the container that packed worst: an FSH container of a 32-bit
// (0x7D) and a 16-bit 5-6-5 (0x78) image, both 250 pixels wide, painted as
// car skins are: shaded areas of one paint with a light grain, decals of flat
// colour, with one pixel changed.
constexpr std::size_t kSkinWidth = 250;
constexpr std::size_t kSkinHeight = 256;

ByteVector skinPixels(std::size_t bytesPerPixel, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto field = smoothField(seed + 1);
  std::vector<std::uint32_t> colours(kSkinWidth * kSkinHeight);
  for (std::size_t y = 0; y < kSkinHeight; ++y) {
    for (std::size_t x = 0; x < kSkinWidth; ++x) {
      const double grain = static_cast<double>(random() % 3) - 1;
      const std::uint8_t shade = channel(field[y * kSide + x] / 4 + 100 + grain);
      colours[y * kSkinWidth + x] = 0xFF000000u | std::uint32_t{shade} << 16 |
                                    std::uint32_t{channel(shade * 0.8)} << 8 | channel(shade * 0.5);
    }
  }
  for (int decal = 0; decal < 40; ++decal) {
    const std::size_t x0 = random() % kSkinWidth;
    const std::size_t y0 = random() % kSkinHeight;
    const std::size_t w = random() % 60 + 4;
    const std::size_t h = random() % 60 + 4;
    const auto colour = static_cast<std::uint32_t>(0xFF000000 | (random() & 0xFFFFFF));
    for (std::size_t y = y0; y < std::min(kSkinHeight, y0 + h); ++y) {
      for (std::size_t x = x0; x < std::min(kSkinWidth, x0 + w); ++x) {
        colours[y * kSkinWidth + x] = colour;
      }
    }
  }
  ByteVector pixels;
  for (const std::uint32_t colour : colours) {
    if (bytesPerPixel == 4) {
      for (int shift : {0, 8, 16, 24}) pixels.push_back(static_cast<std::uint8_t>(colour >> shift));
    } else {
      const std::uint32_t pixel =
          ((colour >> 19 & 0x1F) << 11) | ((colour >> 10 & 0x3F) << 5) | (colour >> 3 & 0x1F);
      pixels.push_back(static_cast<std::uint8_t>(pixel));
      pixels.push_back(static_cast<std::uint8_t>(pixel >> 8));
    }
  }
  return pixels;
}

ByteVector skinContainer() {
  struct Image {
    std::uint8_t type;
    ByteVector pixels;
  };
  const std::array<Image, 2> images = {Image{0x7D, skinPixels(4, 31)},
                                       Image{0x78, skinPixels(2, 37)}};
  common::ByteWriter out;
  const std::size_t directory = 16 + 8 * images.size();
  std::size_t total = directory;
  for (const Image& image : images) total += 16 + image.pixels.size();
  out.bytes(common::asBytes(std::string_view("SHPI")));
  out.u32le(static_cast<std::uint32_t>(total));
  out.u32le(static_cast<std::uint32_t>(images.size()));
  out.bytes(common::asBytes(std::string_view("GIMX")));
  std::size_t offset = directory;
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.bytes(common::asBytes(std::string_view(i == 0 ? "skn0" : "skn1")));
    out.u32le(static_cast<std::uint32_t>(offset));
    offset += 16 + images[i].pixels.size();
  }
  for (const Image& image : images) {
    out.u8(image.type);
    out.u24le(static_cast<std::uint32_t>(16 + image.pixels.size()));
    out.u16le(kSkinWidth);
    out.u16le(kSkinHeight);
    out.pad(8, 0);
    out.bytes(image.pixels);
  }
  ByteVector bytes = out.take();
  bytes[directory + 16 + 125 * 4 + 2] ^= 0x40;  // the changed pixel
  return bytes;
}

// encodeRefPack against the reference's size of the same container.
BENCHMARK_CAPTURE(BM_Encode, Skin250, skinContainer)->Unit(benchmark::kMillisecond);

// The other compressions of the series, each by its own encoder, beside
// RefPack's size of the same bytes and their order-0 entropy (the least any
// code of single bytes takes); decoding counts decoded bytes.
std::uint16_t typeOf(const ByteVector& stream) {
  return static_cast<std::uint16_t>((stream[0] << 8) | stream[1]);
}

double entropyBytes(const ByteVector& data) {
  std::array<double, 256> counts{};
  for (const std::uint8_t b : data) ++counts[b];
  double bits = 0;
  for (const double c : counts) {
    if (c > 0) bits -= c * std::log2(c / static_cast<double>(data.size()));
  }
  return bits / 8;
}

const resources::compressionKind& kindOf(std::uint16_t type) {
  const std::array<std::uint8_t, 2> header = {static_cast<std::uint8_t>(type >> 8),
                                              static_cast<std::uint8_t>(type)};
  return *resources::compressionOf(header);
}

void BM_EncodeKind(benchmark::State& state, std::uint16_t type, ByteVector (*make)()) {
  const ByteVector data = make();
  const resources::compressionKind& kind = kindOf(type);
  std::size_t size = 0;
  for (auto _ : state) {
    auto encoded = kind.encode(data, type);
    if (!encoded || typeOf(*encoded) != type) {
      state.SkipWithError("the data does not encode");
      break;
    }
    size = encoded->size();
    benchmark::DoNotOptimize(encoded->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
  const auto input = static_cast<double>(data.size());
  state.counters["input"] = input;
  state.counters["size"] = static_cast<double>(size);
  state.counters["ratio"] = static_cast<double>(size) / input;
  state.counters["refpack"] = static_cast<double>(resources::encodeRefPack(data)->size());
  state.counters["entropy0"] = entropyBytes(data);
}

void BM_DecodeKind(benchmark::State& state, std::uint16_t type, ByteVector (*make)()) {
  const ByteVector data = make();
  const resources::compressionKind& kind = kindOf(type);
  const ByteVector stream = *kind.encode(data, type);
  for (auto _ : state) {
    auto decoded = kind.decode(stream);
    if (!decoded || decoded->size() != data.size()) {
      state.SkipWithError("the stream does not decode");
      break;
    }
    benchmark::DoNotOptimize(decoded->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

#define KIND_BENCHMARKS(name, type, make)                                            \
  BENCHMARK_CAPTURE(BM_EncodeKind, name, type, make)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_DecodeKind, name, type, make)->Unit(benchmark::kMillisecond)

// A container of the plain size of the game's Huffman and pair-tree ones,
// 142,986 bytes: the same parts as container(), each cut to the same share.
ByteVector realSized() {
  constexpr std::size_t kSize = 142986;
  ByteVector out = {'S', 'H', 'P', 'I', 0, 0, 0, 0, 5, 0, 0, 0, 'G', 'I', 'M', 'X'};
  const std::size_t whole = container().size();
  const auto share = [&](const ByteVector& image, std::size_t quarters) {
    const std::size_t length = image.size() * quarters / 4 * kSize / whole;
    out.insert(out.end(), image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
  };
  share(flat32(), 1);
  share(gradient32(), 1);
  share(shaded16(), 1);
  share(indexed8(), 4);
  share(noise(), 1);
  out.resize(kSize, 0);
  return out;
}

KIND_BENCHMARKS(huffman_container, 0x30FB, container);
KIND_BENCHMARKS(huffman_real_size, 0x30FB, realSized);
KIND_BENCHMARKS(huffman_sum_real_size, 0x32FB, realSized);
KIND_BENCHMARKS(pair_tree_real_size, 0x46FB, realSized);
KIND_BENCHMARKS(huffman_sum_container, 0x32FB, container);
KIND_BENCHMARKS(huffman_two_sums_container, 0x34FB, container);
KIND_BENCHMARKS(huffman_gradient32, 0x30FB, gradient32);
KIND_BENCHMARKS(huffman_sum_gradient32, 0x32FB, gradient32);
KIND_BENCHMARKS(huffman_indexed8, 0x30FB, indexed8);
KIND_BENCHMARKS(huffman_noise, 0x30FB, noise);
KIND_BENCHMARKS(pair_tree_container, 0x46FB, container);
KIND_BENCHMARKS(pair_tree_gradient32, 0x46FB, gradient32);
KIND_BENCHMARKS(pair_tree_indexed8, 0x46FB, indexed8);
KIND_BENCHMARKS(pair_tree_noise, 0x46FB, noise);
KIND_BENCHMARKS(refpack_sized_container, 0x11FB, container);

}  // namespace

BENCHMARK_MAIN();
