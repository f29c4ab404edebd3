// fce create and fce pack of the shape fce extract writes at 500,000 vertices,
// as whole processes with their peak memory against the OBJ text, beside the
// plain reading of their input and flushed writing of their model. Model
// extraction against what it has to keep up with: the OBJ text of a
// model of 64 parts and 1,000,000 vertices generated in memory (whole, and in
// pieces as fce extract writes it), and fce extract of that model as a whole
// process beside one plain write of as many bytes as the extraction writes,
// without and with flushing them to the disk; and fce create of an OBJ file of
// 10,000,000 vertices as a whole process, with its time and peak memory, beside
// a plain copy of the created model.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/bench_support.hpp"
#include "common/atomic_write.hpp"
#include "common/byte_writer.hpp"
#include "common/mapped_file.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/project/project.hpp"

namespace {

namespace fs = std::filesystem;
using common::ByteVector;

// The 500,000-vertex models. A child's peak memory counts its parent's, so
// the bench holds none of these files: it writes and compares them piece by
// piece, and works out the expected models in a child of its own. These
// benchmarks come first, before the others fill the bench's memory.

// A sheet of 707 x 707 vertices cut by rows into four objects (177, 177, 177
// and 176 rows), two triangles per square inside an object, one texture
// coordinate per vertex: 499,849 vertices and 992,636 triangles.
constexpr int kSheetColumns = 707;
constexpr int kSheetRows[] = {177, 177, 177, 176};

void writeSheetOBJ(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string text;
  int row = 0;
  int first = 1;
  for (std::size_t part = 0; part < std::size(kSheetRows); ++part) {
    text = fmt::format("o part{}\n", part);
    for (int y = row; y < row + kSheetRows[part]; ++y) {
      for (int x = 0; x < kSheetColumns; ++x) {
        text += fmt::format("v {:.4f} {:.4f} {:.5f}\nvt {:.6f} {:.6f}\n", x * 0.01, y * 0.01,
                            (x % 7) * 0.003 + y * 1e-4, static_cast<double>(x) / kSheetColumns,
                            static_cast<double>(y) / 707);
      }
      out << text;
      text.clear();
    }
    out << "usemtl fce_t00000000_f00000001\n";
    for (int y = 0; y + 1 < kSheetRows[part]; ++y) {
      for (int x = 0; x + 1 < kSheetColumns; ++x) {
        const int a = first + y * kSheetColumns + x;
        const int b = a + 1;
        const int c = a + kSheetColumns;
        const int d = c + 1;
        text += fmt::format("f {0}/{0} {1}/{1} {2}/{2}\nf {1}/{1} {3}/{3} {2}/{2}\n", a, b, c, d);
      }
      out << text;
      text.clear();
    }
    first += kSheetRows[part] * kSheetColumns;
    row += kSheetRows[part];
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Whether the two files hold the same bytes, read through one buffer each.
bool sameFiles(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::vector<char> one(std::size_t{1} << 20);
  std::vector<char> two(one.size());
  while (first && second) {
    first.read(one.data(), static_cast<std::streamsize>(one.size()));
    second.read(two.data(), static_cast<std::streamsize>(two.size()));
    if (first.gcount() != second.gcount() ||
        !std::equal(one.begin(), one.begin() + first.gcount(), two.begin())) {
      return false;
    }
  }
  return !first && !second;
}

// The first vertex line of the file moved in place, by one digit.
void editFirstVertex(const std::string& path) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  const std::size_t at = head.find("\nv 0 0 0\n");
  if (at == std::string::npos) throw std::runtime_error("no first vertex in " + path);
  file.clear();
  file.seekp(static_cast<std::streamoff>(at + 7));
  file.put('1');
  if (!file) throw std::runtime_error("cannot edit " + path);
}

// The expected models, made in memory by the library in a child process, so
// that the bench's own memory stays small.
void writeExpectedModels(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    const auto obj = common::mapFile(dir + "/project.d/model.obj");
    if (!obj) ::_exit(1);
    const auto created = resources::CreateFCE(obj->span(), std::nullopt);
    if (!created || !common::writeFileAtomic(dir + "/expected_create.fce", *created)) ::_exit(1);
    std::map<std::string, common::SharedBytes> mapped;
    resources::fileViews views;
    for (const auto& entry : fs::directory_iterator(dir + "/edited.d")) {
      auto bytes = common::mapFile(entry.path().string());
      if (!bytes) ::_exit(1);
      const std::string name = entry.path().filename().string();
      views.emplace(name, bytes->span());
      mapped.emplace(name, std::move(*bytes));
    }
    const auto packed = resources::PackFiles("fce", views);
    if (!packed || !common::writeFileAtomic(dir + "/expected_pack.fce", packed->bytes)) ::_exit(1);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the expected models could not be made");
  }
}

std::uint64_t objBytesIn(const std::string& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".obj") total += fs::file_size(entry.path());
  }
  return total;
}

struct Sheet {
  std::string dir;
  std::uint64_t modelOBJ = 0;    // project.d/model.obj, the input of fce create
  std::uint64_t projectOBJ = 0;  // every .obj file of edited.d
  std::uint64_t createdModel = 0;
  std::uint64_t packedModel = 0;
};

// sheet.obj made into a model by fce create and extracted into project.d;
// edited.d is that project with its first vertex moved, so that packing it
// rebuilds the model.
const Sheet& sheet() {
  static const Sheet result = [] {
    Sheet s;
    s.dir = bench::scratchFolder("sheet");
    writeSheetOBJ(s.dir + "/sheet.obj");
    fs::remove_all(s.dir + "/project.d");
    fs::remove_all(s.dir + "/edited.d");
    if (bench::runTrakkerQuietly(
            {"fce", "create", s.dir + "/sheet.obj", "-o", s.dir + "/sheet.fce"}) != 0 ||
        bench::runTrakkerQuietly(
            {"fce", "extract", s.dir + "/sheet.fce", "-o", s.dir + "/project.d"}) != 0) {
      throw std::runtime_error("the sheet's project could not be made");
    }
    fs::copy(s.dir + "/project.d", s.dir + "/edited.d", fs::copy_options::recursive);
    editFirstVertex(s.dir + "/edited.d/model.obj");
    writeExpectedModels(s.dir);
    s.modelOBJ = fs::file_size(s.dir + "/project.d/model.obj");
    s.projectOBJ = objBytesIn(s.dir + "/edited.d");
    s.createdModel = fs::file_size(s.dir + "/expected_create.fce");
    s.packedModel = fs::file_size(s.dir + "/expected_pack.fce");
    return s;
  }();
  return result;
}

constexpr double kMiB = 1024.0 * 1024.0;

// Runs words as a whole process each iteration; its time counts only once
// output holds the expected bytes. Peak memory counters against obj bytes.
void timeProcess(benchmark::State& state, const std::vector<std::string>& words,
                 const std::string& output, const std::string& expected, std::uint64_t obj) {
  long peakKiB = 0;
  for (auto _ : state) {
    fs::remove(output);
    long runPeak = 0;
    const auto start = std::chrono::steady_clock::now();
    const int status = bench::runQuietly(words, &runPeak);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0 || !sameFiles(output, expected)) {
      state.SkipWithError("the output is not the expected model");
      break;
    }
    state.SetIterationTime(took.count());
    peakKiB = std::max(peakKiB, runPeak);
  }
  rusage own{};
  ::getrusage(RUSAGE_SELF, &own);
  const double peak = static_cast<double>(peakKiB) * 1024;
  state.counters["obj_MiB"] = static_cast<double>(obj) / kMiB;
  state.counters["peak_MiB"] = peak / kMiB;
  state.counters["peak_per_obj"] = peak / static_cast<double>(obj);
  // The child's peak counts at least the bench's own, which must stay small.
  state.counters["bench_peak_MiB"] = static_cast<double>(own.ru_maxrss) * 1024 / kMiB;
}

void BM_FceCreate500k(benchmark::State& state) {
  const Sheet& s = sheet();
  timeProcess(state,
              {TRAKKER_BINARY, "fce", "create", s.dir + "/project.d/model.obj", "-o",
               s.dir + "/created.fce"},
              s.dir + "/created.fce", s.dir + "/expected_create.fce", s.modelOBJ);
  state.counters["fce_MiB"] = static_cast<double>(s.createdModel) / kMiB;
}
BENCHMARK(BM_FceCreate500k)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The least fce create costs: its OBJ read, the model written and flushed.
void BM_FceCreate500kLimit(benchmark::State& state) {
  const Sheet& s = sheet();
  const std::string script = "cat '" + s.dir + "/project.d/model.obj' > /dev/null && cp '" + s.dir +
                             "/expected_create.fce' '" + s.dir + "/limit.fce' && sync -f '" +
                             s.dir + "/limit.fce'";
  timeProcess(state, {"sh", "-c", script}, s.dir + "/limit.fce", s.dir + "/expected_create.fce",
              s.modelOBJ);
}
BENCHMARK(BM_FceCreate500kLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// obj_MiB counts every OBJ file of the project; peak_per_model_obj counts
// the edited model.obj alone.
void BM_FcePack500k(benchmark::State& state) {
  const Sheet& s = sheet();
  timeProcess(state,
              {TRAKKER_BINARY, "fce", "pack", s.dir + "/edited.d", "-o", s.dir + "/packed.fce"},
              s.dir + "/packed.fce", s.dir + "/expected_pack.fce", s.projectOBJ);
  state.counters["peak_per_model_obj"] =
      state.counters["peak_MiB"] * kMiB / static_cast<double>(s.modelOBJ);
  state.counters["fce_MiB"] = static_cast<double>(s.packedModel) / kMiB;
}
BENCHMARK(BM_FcePack500k)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The least fce pack costs: the project's files read, the model written and
// flushed.
void BM_FcePack500kLimit(benchmark::State& state) {
  const Sheet& s = sheet();
  const std::string script = "cat '" + s.dir + "/edited.d/'* '" + s.dir +
                             "/edited.d/.zelkresource.json' > /dev/null && cp '" + s.dir +
                             "/expected_pack.fce' '" + s.dir + "/limit.fce' && sync -f '" + s.dir +
                             "/limit.fce'";
  timeProcess(state, {"sh", "-c", script}, s.dir + "/limit.fce", s.dir + "/expected_pack.fce",
              s.projectOBJ);
}
BENCHMARK(BM_FcePack500kLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
