// A new model from OBJ files without a donor: a bare header plays the donor
// of the rebuild, so the new model is laid out like a rebuilt one, with its
// tables in the order the game's own models have them.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "common/quote.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/models/text_release.hpp"

namespace resources {

namespace {

// The header's offset words, in the order the game's models lay their tables
// out: vertices, normals, triangles, reserved1 to reserved3, undamaged
// vertices and normals, damaged vertices and normals, reserved4, animation,
// reserved5 and reserved6.
constexpr std::size_t kLastOffsetWord = 0x48;

// The most a created model may hold. Real car models have some thousands of
// vertices; above these bounds the work and memory grow past what a model of
// the game needs (about 300 MB of model at the most).
constexpr std::uint64_t kMaxCreatedVertices = std::uint64_t{1} << 20;
constexpr std::uint64_t kMaxCreatedTriangles = std::uint64_t{1} << 21;

// Version, one colour set of 0, 0, 255, 255 in each of the four arrays, and
// tables of no element. The rebuild keeps its donor's table order, which for
// empty tables only their offsets tell: each offset word holds its own rank,
// so the tables follow the order of the offset words, and the undamaged
// tables, whose offsets differ from the vertex and normal tables', get bytes
// of their own as in every real model instead of sharing those.
common::ByteVector bareHeader() {
  common::ByteVector header(kFCEHeaderSize, 0);
  fcePut(header, kFCEVersionWord, kFCEVersion);
  for (std::size_t word = kFCEVertexTable; word <= kLastOffsetWord; word += 4) {
    fcePut(header, word, static_cast<std::uint32_t>((word - kFCEVertexTable) / 4));
  }
  fcePut(header, kFCEColorCount, 1);
  for (const std::size_t colors :
       {kFCEPrimaryColors, kFCEInteriorColors, kFCESecondaryColors, kFCEDriverColors}) {
    header[colors + 2] = 255;
    header[colors + 3] = 255;
  }
  return header;
}

// What the model OBJ makes: the metadata with one part per object, the parts
// and their meshes, and what the modder should hear about the names.
struct ModelMeshes {
  fceMetadata metadata{};
  std::vector<fcePart> parts{};
  std::vector<fceMesh> meshes{};
  std::vector<std::string> warnings{};
};

// The objects that fce extract writes are named "part_%03d_" and the part's
// name with ":" and other signs made "_", so the part :HB is the object
// part_000__HB: its part name is read back from behind the double underscore.
constexpr std::string_view kExportedObject = "part_000_";

bool exportedObjectName(std::string_view name) {
  if (name.size() < kExportedObject.size() || !name.starts_with("part_") ||
      name[kExportedObject.size() - 1] != '_') {
    return false;
  }
  const std::string_view number = name.substr(5, 3);
  return std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; });
}

// The part name of an object: an exported object's read back, any other
// object name with ":" put in front unless it has one (HB and :HB give :HB).
// An exported name with nothing behind a double underscore gives no part
// name; the part is then named after the whole object, and warning says so.
std::string partNameOf(std::string_view object, std::optional<std::string>& warning) {
  if (exportedObjectName(object)) {
    const std::string_view rest = object.substr(kExportedObject.size());
    if (rest.size() > 1 && rest.front() == '_') return fmt::format(":{}", rest.substr(1));
    warning = fmt::format(
        "object {} gives no part name after a double underscore; the part is "
        "named {}",
        common::quote(object), common::quote(fmt::format(":{}", object)));
  }
  return object.starts_with(':') ? std::string(object) : fmt::format(":{}", object);
}

common::Result<ModelMeshes> modelMeshes(common::ByteSpan modelOBJ, common::ByteSpan header) {
  auto document = parseOBJMaterials(modelOBJ, true);
  if (!document) return std::unexpected(common::wrap("model OBJ", document.error()));
  if (document->objects.empty() || document->objects.size() > kFCEMaxParts) {
    return common::fail("model needs 1..64 named objects");
  }

  ModelMeshes model{.metadata = {.Parts = std::vector<fcePartMetadata>{},
                                 .Dummies = std::vector<fceDummyMetadata>{},
                                 .TexturePages = 1}};
  std::set<std::string> names;
  for (const objObject object : document->objects) {
    std::optional<std::string> warning;
    std::string name = partNameOf(object.name, warning);
    if (warning) model.warnings.push_back(std::move(*warning));
    if (!names.insert(name).second) {
      return common::failf("duplicate FCE part name {}", common::quote(name));
    }
    if (object.faces.empty()) {
      return common::failf("object {} has no triangles", common::quote(object.name));
    }
    model.metadata.Parts->push_back(
        {.Object = std::string(object.name), .Name = name, .Origin = document->boxCentre(object)});
    for (const objFace& face : object.faces) {
      if (face.texture == std::numeric_limits<std::uint32_t>::max()) {
        return common::fail("texture page cannot be represented");
      }
      model.metadata.TexturePages =
          std::max(model.metadata.TexturePages, std::int64_t{face.texture} + 1);
    }
  }

  auto parts = model.metadata.parts(header);
  if (!parts) return std::unexpected(parts.error());
  model.parts = std::move(*parts);
  auto meshes = document->meshes(model.parts);
  if (!meshes) return std::unexpected(meshes.error());
  model.meshes = std::move(*meshes);
  return model;
}

common::Result<std::vector<fceMesh>> damagedMeshes(common::ByteSpan damagedOBJ,
                                                   const ModelMeshes& model) {
  auto document = parseOBJMaterials(damagedOBJ, true);
  if (!document) return std::unexpected(common::wrap("damaged OBJ", document.error()));
  auto damaged = document->meshes(model.parts);
  if (!damaged) return std::unexpected(common::wrap("damaged OBJ", damaged.error()));
  if (auto matching = matchingFCEDamage(model.parts, model.meshes, *damaged); !matching) {
    return std::unexpected(matching.error());
  }
  return std::move(*damaged);
}

// The offsets of an FCE4 model are 32-bit, so the created file must stay
// below 4 GiB; this is also what bounds the memory of a creation.
common::Status tooLarge(std::string_view what, std::uint64_t count, std::uint64_t most) {
  return common::failf("{} {}; fce create makes models of at most {} {}", count, what, most, what);
}

// Lines that begin a vertex ("v "), counted before the OBJ is read, so that an
// OBJ far above the bound is refused before it takes any memory.
std::uint64_t vertexLines(common::ByteSpan obj) {
  const auto* const begin = reinterpret_cast<const char*>(obj.data());
  const char* at = begin;
  const char* const end = at + obj.size();
  textRelease release(obj);
  std::uint64_t count = 0;
  while (at < end) {
    if (end - at >= 2 && at[0] == 'v' && (at[1] == ' ' || at[1] == '\t')) ++count;
    const auto* newline =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (newline == nullptr) break;
    at = newline + 1;
    release.readTo(static_cast<std::size_t>(at - begin));
  }
  return count;
}

common::Status fitsFCE(const std::vector<fceMesh>& meshes) {
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  for (const fceMesh& mesh : meshes) {
    vertices += mesh.vertices.size();
    triangles += mesh.triangles.size();
  }
  if (vertices > kMaxCreatedVertices) return tooLarge("vertices", vertices, kMaxCreatedVertices);
  if (triangles > kMaxCreatedTriangles) {
    return tooLarge("triangles", triangles, kMaxCreatedTriangles);
  }
  return {};
}

}  // namespace

common::ByteVector bareFCEHeader() {
  return bareHeader();
}

common::Result<common::ByteVector> CreateFCE(common::ByteSpan modelOBJ,
                                             std::optional<common::ByteSpan> damagedOBJ) {
  auto created = CreateFCEWithWarnings(modelOBJ, damagedOBJ);
  if (!created) return std::unexpected(created.error());
  return std::move(created->bytes);
}

common::Result<packedResource> CreateFCEWithWarnings(common::ByteSpan modelOBJ,
                                                     std::optional<common::ByteSpan> damagedOBJ) {
  auto streamed = streamCreatedFCE(modelOBJ, damagedOBJ);
  if (!streamed) return std::unexpected(streamed.error());
  return collectStreamedFCE(*streamed);
}

namespace {

// What the writing of a created model reads: the bare header that plays its
// donor and the meshes.
struct Created {
  common::ByteVector header = bareHeader();
  ModelMeshes model{};
  std::optional<std::vector<fceMesh>> damage{};
};

}  // namespace

common::Result<streamedFCE> streamCreatedFCE(common::ByteSpan modelOBJ,
                                             std::optional<common::ByteSpan> damagedOBJ) {
  for (const auto& [label, obj] :
       {std::pair{"model OBJ", modelOBJ},
        std::pair{"damaged OBJ", damagedOBJ.value_or(common::ByteSpan{})}}) {
    if (const std::uint64_t vertices = vertexLines(obj); vertices > kMaxCreatedVertices) {
      return std::unexpected(
          common::wrap(label, tooLarge("vertices", vertices, kMaxCreatedVertices).error()));
    }
  }
  auto created = std::make_shared<Created>();
  // The OBJ documents are dropped once they gave their meshes.
  auto model = modelMeshes(modelOBJ, created->header);
  if (!model) return std::unexpected(model.error());
  created->model = std::move(*model);
  if (damagedOBJ) {
    auto damaged = damagedMeshes(*damagedOBJ, created->model);
    if (!damaged) return std::unexpected(damaged.error());
    created->damage = std::move(*damaged);
  }
  if (auto fits = fitsFCE(created->model.meshes); !fits) return std::unexpected(fits.error());

  const Created& made = *created;
  streamedFCE streamed =
      streamCheckedRebuild(made.header, made.model.metadata, made.model.parts, made.model.meshes,
                           made.damage ? &*made.damage : nullptr, created, "created fce");
  // The created parts have no donor parts, so only the names give warnings.
  streamed.warnings = std::move(created->model.warnings);
  return streamed;
}

}  // namespace resources
