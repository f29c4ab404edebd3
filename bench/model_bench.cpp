// Model extraction against what it has to keep up with: the OBJ text of a
// model of 64 parts and 1,000,000 vertices generated in memory (whole, and in
// pieces as fce extract writes it), and fce extract of that model as a whole
// process beside one plain write of as many bytes as the extraction writes,
// without and with flushing them to the disk; and fce create of an OBJ file of
// 10,000,000 vertices as a whole process, with its time and peak memory, beside
// a plain copy of the created model.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/bench_support.hpp"
#include "common/byte_writer.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce_obj.hpp"

namespace {

namespace fs = std::filesystem;
using common::ByteVector;

constexpr std::uint32_t kParts = 64;
constexpr std::uint32_t kVertices = 1'000'000;
constexpr std::uint32_t kTriangles = 1'000'000;

// The parts share the vertices and triangles evenly, the last one takes what
// is left; coordinates, normals and texture coordinates are random in the
// ranges of a car, four materials per part.
ByteVector syntheticModel() {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-2.5f, 2.5f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  common::ByteWriter out;
  out.pad(resources::kFCEHeaderSize);
  ByteVector header(resources::kFCEHeaderSize);
  resources::fcePut(header, resources::kFCEVersionWord, resources::kFCEVersion);
  resources::fcePut(header, resources::kFCETriangleCount, kTriangles);
  resources::fcePut(header, resources::kFCEVertexCount, kVertices);
  resources::fcePut(header, resources::kFCETexturePages, 4);
  resources::fceWriteVector(header, resources::kFCEHalfSize, {2.5f, 2.5f, 2.5f});
  resources::fcePut(header, resources::kFCEPartCount, kParts);
  const std::uint32_t partVertices = kVertices / kParts;
  const std::uint32_t partTriangles = kTriangles / kParts;
  for (std::uint32_t i = 0; i < kParts; ++i) {
    const bool last = i + 1 == kParts;
    resources::fcePut(header, resources::kFCEPartFirstVertex + 4 * i, i * partVertices);
    resources::fcePut(header, resources::kFCEPartVertexCount + 4 * i,
                      last ? kVertices - i * partVertices : partVertices);
    resources::fcePut(header, resources::kFCEPartFirstTriangle + 4 * i, i * partTriangles);
    resources::fcePut(header, resources::kFCEPartTriangleCount + 4 * i,
                      last ? kTriangles - i * partTriangles : partTriangles);
    resources::fceWriteVector(header, resources::kFCEPartOrigins + 12 * i,
                              {coordinate(random), coordinate(random) / 4, coordinate(random)});
    const std::string name = ":P" + std::to_string(i);
    std::memcpy(&header[resources::kFCEPartNames + 64 * i], name.data(), name.size());
  }

  ByteVector body;
  const auto table = [&](std::size_t field) {
    resources::fcePut(header, field, static_cast<std::uint32_t>(body.size()));
  };
  const auto vectors = [&](bool normals) {
    for (std::uint32_t v = 0; v < kVertices; ++v) {
      float xyz[3] = {coordinate(random), coordinate(random), coordinate(random)};
      if (normals) {
        const float length = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]);
        for (float& c : xyz) c /= length;
      }
      for (const float c : xyz) {
        std::uint8_t bytes[4];
        common::writeLittleEndian32(bytes, std::bit_cast<std::uint32_t>(c));
        body.insert(body.end(), bytes, bytes + 4);
      }
    }
  };
  const auto filler = [&](std::size_t size) { body.resize(body.size() + size, 0x5A); };
  table(0x14), vectors(false);
  table(0x18), vectors(true);
  table(0x1C);
  for (std::uint32_t t = 0; t < kTriangles; ++t) {
    const std::uint32_t part = std::min(t / partTriangles, kParts - 1);
    const std::uint32_t count = part + 1 == kParts ? kVertices - part * partVertices : partVertices;
    std::uint8_t record[56]{};
    common::writeLittleEndian32(record, (t / 997) % 4);
    for (std::size_t c = 0; c < 3; ++c) {
      common::writeLittleEndian32(record + 4 + 4 * c, static_cast<std::uint32_t>(random() % count));
      common::writeLittleEndian32(record + 32 + 4 * c, std::bit_cast<std::uint32_t>(unit(random)));
      common::writeLittleEndian32(record + 44 + 4 * c, std::bit_cast<std::uint32_t>(unit(random)));
    }
    common::writeLittleEndian32(record + 28, 0x105);
    body.insert(body.end(), record, record + 56);
  }
  table(0x20), filler(32 * std::size_t{kVertices});
  table(0x24), filler(12 * std::size_t{kVertices});
  table(0x28), filler(12 * std::size_t{kVertices});
  table(0x34), vectors(false);
  table(0x38), vectors(true);
  table(0x3C), filler(4 * std::size_t{kVertices});
  table(0x40), filler(4 * std::size_t{kVertices});
  table(0x44), filler(4 * std::size_t{kVertices});
  table(0x48), filler(12 * std::size_t{kTriangles});
  resources::fcePut(header, 0x2C, resources::fceU32(header, 0x14));
  resources::fcePut(header, 0x30, resources::fceU32(header, 0x18));
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

const ByteVector& model() {
  static const ByteVector bytes = syntheticModel();
  return bytes;
}

// The OBJ text of the undamaged geometry; throughput counts the text's bytes.
void BM_ExportModelOBJ(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    const ByteVector text = resources::exportFCEOBJ(model(), false);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_ExportModelOBJ)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text handed out in pieces through one reused buffer, as fce extract
// writes it, with nothing kept.
void BM_ExportModelOBJPieces(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    size = 0;
    const auto exported = resources::exportFCEOBJ(model(), false, [&size](common::ByteSpan piece) {
      benchmark::DoNotOptimize(piece.data());
      size += piece.size();
      return common::Status{};
    });
    if (!exported) state.SkipWithError(exported.error().message.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_ExportModelOBJPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Extracted {
  std::string dir;
  std::size_t bytes = 0;  // what fce extract writes, all files together
};

const Extracted& extracted() {
  static const Extracted result = [] {
    Extracted e;
    e.dir = bench::scratchFolder("models");
    bench::writeBytes(e.dir + "/big.fce", model());
    if (bench::runTrakkerQuietly(
            {"fce", "extract", e.dir + "/big.fce", "-o", e.dir + "/sized.d"}) != 0) {
      throw std::runtime_error("fce extract failed");
    }
    for (const auto& entry : fs::directory_iterator(e.dir + "/sized.d")) {
      e.bytes += fs::file_size(entry.path());
    }
    return e;
  }();
  return result;
}

void BM_FceExtract(benchmark::State& state) {
  const Extracted& e = extracted();
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"fce", "extract", e.dir + "/big.fce", "-o", e.dir + "/big.d"}) !=
        0) {
      state.SkipWithError("fce extract failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(e.bytes));
  state.counters["written_MB"] = static_cast<double>(e.bytes) / 1e6;
}
BENCHMARK(BM_FceExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

// As many bytes as fce extract writes, in one write to one file.
void BM_PlainWrite(benchmark::State& state) {
  const Extracted& e = extracted();
  const bool flush = state.range(0) != 0;
  const ByteVector bytes(e.bytes, 0x61);
  const std::string path = e.dir + "/plain.bin";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    if (flush) ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(e.bytes));
}
BENCHMARK(BM_PlainWrite)
    ->ArgName("flushed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An OBJ file as a 3D editor writes a large mesh, as large as fce create takes:
// kCreateVertices vertices in eight objects, every three of them one triangle
// with texture coordinates of its own corners, normals left to be generated.
constexpr std::size_t kCreateVertices = 1'048'575;
constexpr std::size_t kCreateObjects = 8;

std::string largeOBJ() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> hundredths(-250, 250);
  std::string text = "mtllib big.mtl\nvt 0 0\nvt 1 0\nvt 0 1\n";
  text.reserve(kCreateVertices * 30);
  const std::size_t perObject = kCreateVertices / 3 / kCreateObjects * 3;
  for (std::size_t v = 0; v < kCreateVertices; v += 3) {
    if (v % perObject == 0 && v / perObject < kCreateObjects) {
      text += "o part" + std::to_string(v / perObject) + "\nusemtl fce_t00000000_f00000105\n";
    }
    for (std::size_t corner = 0; corner < 3; ++corner) {
      text += "v";
      for (std::size_t axis = 0; axis < 3; ++axis) {
        const int h = hundredths(random);
        text += ' ';
        text += std::to_string(h / 100);
        if (h % 100 != 0) text += "." + std::to_string(std::abs(h % 100));
      }
      text += '\n';
    }
    text += "f " + std::to_string(v + 1) + "/1 " + std::to_string(v + 2) + "/2 " +
            std::to_string(v + 3) + "/3\n";
  }
  return text;
}

struct Created {
  std::string dir;
  std::size_t objBytes = 0;
  std::size_t modelBytes = 0;
};

const Created& created() {
  static const Created result = [] {
    Created c;
    c.dir = bench::scratchFolder("create");
    const std::string text = largeOBJ();
    c.objBytes = text.size();
    bench::writeBytes(c.dir + "/big.obj", common::asBytes(text));
    if (bench::runTrakkerQuietly({"fce", "create", c.dir + "/big.obj", "-o", c.dir + "/big.fce"}) !=
        0) {
      throw std::runtime_error("fce create failed");
    }
    c.modelBytes = fs::file_size(c.dir + "/big.fce");
    return c;
  }();
  return result;
}

// Time and peak resident memory of fce create; the counters give the peak
// against the sizes of the input and the model it writes.
void BM_FceCreate(benchmark::State& state) {
  const Created& c = created();
  long peakKiB = 0;
  for (auto _ : state) {
    if (bench::runTrakkerQuietly({"fce", "create", c.dir + "/big.obj", "-o", c.dir + "/again.fce"},
                                 &peakKiB) != 0) {
      state.SkipWithError("fce create failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.objBytes));
  const double peak = static_cast<double>(peakKiB) * 1024;
  state.counters["obj_MB"] = static_cast<double>(c.objBytes) / 1e6;
  state.counters["fce_MB"] = static_cast<double>(c.modelBytes) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_fce"] = peak / static_cast<double>(c.modelBytes);
}
BENCHMARK(BM_FceCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A plain copy of the created model, the least a process writing it costs.
void BM_CopyCreatedModel(benchmark::State& state) {
  const Created& c = created();
  long peakKiB = 0;
  for (auto _ : state) {
    if (bench::runQuietly({"cp", c.dir + "/big.fce", c.dir + "/copy.fce"}, &peakKiB) != 0) {
      state.SkipWithError("cp failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.modelBytes));
  state.counters["peak_MB"] = static_cast<double>(peakKiB) * 1024 / 1e6;
}
BENCHMARK(BM_CopyCreatedModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
