// OBJ import and model packing at the sizes they must handle: parseOBJ of the
// model.obj of a 1,000,000-vertex model as fce extract writes it (throughput
// in bytes of OBJ text), and packing the project of a model whose part of
// 50,000 vertices grew, so that every vertex of the part is matched to its
// nearest donor vertex.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_obj_import.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/project/project.hpp"

namespace {

// One object "HB" of a columns x rows grid of vertices on a gently curved
// sheet, two triangles per grid square, one texture coordinate per vertex.
std::string gridOBJ(int columns, int rows) {
  std::string obj = "o HB\n";
  obj.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 80);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      obj += fmt::format("v {} {} {}\nvt {} {}\n", x * 0.01, y * 0.01, (x % 7) * 0.003 + y * 1e-4,
                         static_cast<double>(x) / columns, static_cast<double>(y) / rows);
    }
  }
  obj += "usemtl fce_t00000000_f00000001\n";
  for (int y = 0; y + 1 < rows; ++y) {
    for (int x = 0; x + 1 < columns; ++x) {
      const int a = y * columns + x + 1;
      const int b = a + 1;
      const int c = a + columns;
      const int d = c + 1;
      obj += fmt::format("f {0}/{0} {1}/{1} {2}/{2}\nf {1}/{1} {3}/{3} {2}/{2}\n", a, b, c, d);
    }
  }
  return obj;
}

common::ByteVector bytesOf(const std::string& text) {
  return common::ByteVector(text.begin(), text.end());
}

// The project of a model created from the grid, as fce extract writes it.
resources::files gridProject(int columns, int rows) {
  const auto model = resources::CreateFCE(common::asBytes(gridOBJ(columns, rows)), std::nullopt);
  if (!model) throw std::runtime_error(model.error().message);
  auto project = resources::Extract("fce", *model);
  if (!project) throw std::runtime_error(project.error().message);
  return *project;
}

void BM_ParseModelOBJ(benchmark::State& state) {
  // 1000 x 1000 vertices.
  const resources::files project = gridProject(1000, 1000);
  const common::ByteVector& obj = project.at("model.obj");
  for (auto _ : state) {
    auto document = resources::parseOBJ(obj);
    if (!document) state.SkipWithError(document.error().message.c_str());
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(obj.size()));
  state.counters["obj_bytes"] = static_cast<double>(obj.size());
}
BENCHMARK(BM_ParseModelOBJ)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackGrownPart(benchmark::State& state) {
  // 250 x 200 = 50,000 donor vertices; one triangle of three new vertices added.
  resources::files project = gridProject(250, 200);
  std::string obj(project.at("model.obj").begin(), project.at("model.obj").end());
  const std::size_t faces = obj.find("usemtl");
  obj.insert(faces, "v 0.005 0.005 0.5\nv 0.015 0.005 0.5\nv 0.005 0.015 0.5\n");
  obj += "f -3/1 -2/2 -1/3\n";
  project["model.obj"] = bytesOf(obj);
  for (auto _ : state) {
    auto packed = resources::Pack("fce", project);
    if (!packed) state.SkipWithError(packed.error().message.c_str());
    benchmark::DoNotOptimize(packed);
  }
}
BENCHMARK(BM_PackGrownPart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
