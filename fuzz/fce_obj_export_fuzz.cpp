// OBJ export of FCE4 models: every model that passes its check exports both
// OBJ files with one "o" line per part, one "v" and one "vn" line per vertex
// of a part, three "vt" lines and one "f" line per triangle of a part, every
// line ended by one line feed; exporting again gives the same bytes, and the
// whole project extracts. An input that does not begin with the version word
// describes a model in a few bytes (counts, part ranges, then table
// contents), so that most inputs are models.
#include <algorithm>
#include <string_view>

#include "common/byte_reader.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/triangles.hpp"
#include "resources/project/project.hpp"

namespace {

// A model of up to 16 parts over up to 63 vertices and 63 triangles, tables
// end to end behind the header, every table byte taken from the input in turn.
common::ByteVector describedModel(common::ByteSpan input) {
  std::size_t next = 0;
  const auto byte = [&]() -> std::uint8_t {
    return input.empty() ? 0 : input[next++ % input.size()];
  };
  common::ByteVector model(resources::kFCEHeaderSize);
  resources::fcePut(model, resources::kFCEVersionWord, resources::kFCEVersion);
  const std::uint32_t parts = byte() % 17;
  const std::uint32_t vertices = byte() % 64;
  const std::uint32_t triangles = byte() % 64;
  resources::fcePut(model, resources::kFCEPartCount, parts);
  resources::fcePut(model, resources::kFCEVertexCount, vertices);
  resources::fcePut(model, resources::kFCETriangleCount, triangles);
  for (std::uint32_t i = 0; i < parts; ++i) {
    const std::uint32_t firstV = byte() % (vertices + 1);
    const std::uint32_t firstT = byte() % (triangles + 1);
    resources::fcePut(model, resources::kFCEPartFirstVertex + 4 * i, firstV);
    resources::fcePut(model, resources::kFCEPartVertexCount + 4 * i,
                      byte() % (vertices - firstV + 1));
    resources::fcePut(model, resources::kFCEPartFirstTriangle + 4 * i, firstT);
    resources::fcePut(model, resources::kFCEPartTriangleCount + 4 * i,
                      byte() % (triangles - firstT + 1));
    model[resources::kFCEPartNames + 64 * i] = byte();
    model[resources::kFCEPartNames + 64 * i + 1] = byte();
  }
  std::uint32_t offset = 0;
  for (const resources::fceGeometryTable& table : resources::fceGeometryTables) {
    resources::fcePut(model, table.field, offset);
    const std::size_t length = table.stride * (table.triangles ? triangles : vertices);
    for (std::size_t i = 0; i < length; ++i) model.push_back(byte());
    offset += static_cast<std::uint32_t>(length);
  }
  resources::fcePut(model, resources::kFCEUndamagedVertexTable,
                    resources::fceU32(model, resources::kFCEVertexTable));
  resources::fcePut(model, resources::kFCEUndamagedNormalTable,
                    resources::fceU32(model, resources::kFCENormalTable));
  return model;
}

std::size_t linesStartingWith(std::string_view text, std::string_view start) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (text.substr(at, end - at).starts_with(start)) ++count;
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return count;
}

void checkExport(common::ByteSpan model, bool damaged) {
  const common::ByteVector obj = resources::exportFCEOBJ(model, damaged);
  const std::string_view text = common::asText(obj);
  std::size_t vertices = 0;
  std::size_t triangles = 0;
  const std::vector<resources::fcePart> parts = resources::fceParts(model);
  for (const resources::fcePart& part : parts) {
    vertices += part.numV;
    triangles += part.numT;
  }
  fuzz::require(text.ends_with('\n') && text.find('\r') == std::string_view::npos,
                "every line ends with one line feed");
  fuzz::require(linesStartingWith(text, "o ") == parts.size(), "one object per part");
  fuzz::require(
      linesStartingWith(text, "v ") == vertices && linesStartingWith(text, "vn ") == vertices,
      "one position and one normal per vertex");
  fuzz::require(
      linesStartingWith(text, "vt ") == 3 * triangles && linesStartingWith(text, "f ") == triangles,
      "three texture coordinates and one face per triangle");
  fuzz::require(resources::exportFCEOBJ(model, damaged) == obj, "exporting is repeatable");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const bool raw = common::ByteReader(input).u32le() == resources::kFCEVersion;
  const common::ByteVector model =
      raw ? common::ByteVector(input.begin(), input.end()) : describedModel(input);
  if (!resources::Validate("fce", model, 0)) return;
  checkExport(model, false);
  checkExport(model, true);
  const auto project = resources::Extract("fce", model);
  fuzz::require(project.has_value() && project->size() == 5, "a valid model extracts");
  fuzz::require(std::ranges::equal(project->at("original.fce"), model),
                "the project keeps the model");
}
