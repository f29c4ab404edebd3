// A new model from OBJ files without a donor: a bare header plays the donor
// of the rebuild, so the new model is laid out like a rebuilt one.
#include <algorithm>
#include <limits>
#include <set>

#include "common/quote.hpp"
#include "resources/fce_rebuild.hpp"

namespace resources {

namespace {

// Version, one colour set of 0, 0, 255, 255 in each of the four arrays, and
// nothing else.
common::ByteVector bareHeader() {
  common::ByteVector header(kFCEHeaderSize, 0);
  fcePut(header, kFCEVersionWord, kFCEVersion);
  fcePut(header, kFCEColorCount, 1);
  for (const std::size_t colors :
       {kFCEPrimaryColors, kFCEInteriorColors, kFCESecondaryColors, kFCEDriverColors}) {
    header[colors + 2] = 255;
    header[colors + 3] = 255;
  }
  return header;
}

// The centre of the mesh's bounding box.
fceVec boxCentre(const fceMesh& mesh) {
  // The box starts at the first vertex, so the mesh must have one; CreateFCE refuses an object
  // without triangles before it calls this. Starting from zero would stretch the box to the
  // origin: x from 2 to 6 must give 4, not 3.
  std::array<float, 3> low = {mesh.vertices[0].x, mesh.vertices[0].y, mesh.vertices[0].z};
  std::array<float, 3> high = low;
  for (const fceVec& v : mesh.vertices) {
    const std::array<float, 3> p = {v.x, v.y, v.z};
    for (std::size_t a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], p[a]);
      high[a] = std::max(high[a], p[a]);
    }
  }
  const auto centre = [&](std::size_t a) {
    // The sum is made in double because two large floats can overflow: 3e38 + 3e38 is beyond a
    // float, but half of it fits again.
    return static_cast<float>((static_cast<double>(low[a]) + static_cast<double>(high[a])) * 0.5);
  };
  return {centre(0), centre(1), centre(2)};
}

}  // namespace

// Works in two passes over the model: the first turns each object into part metadata and counts
// texture pages, the second reads the meshes against the finished parts. The optional damaged OBJ
// is read against those same parts. The first failure ends the call, so no partial model is
// returned.
common::Result<common::ByteVector> CreateFCE(common::ByteSpan modelOBJ,
                                             std::optional<common::ByteSpan> damagedOBJ) {
  auto document = parseOBJMaterials(modelOBJ, true);
  if (!document) return std::unexpected(common::wrap("model OBJ", document.error()));
  if (document->objects.empty() || document->objects.size() > kFCEMaxParts) {
    return common::fail("model needs 1..64 named objects");
  }

  const common::ByteVector header = bareHeader();
  fceMetadata metadata{.Parts = std::vector<fcePartMetadata>{},
                       .Dummies = std::vector<fceDummyMetadata>{},
                       .TexturePages = 1};
  std::set<std::string> names;
  for (const objObject object : document->objects) {
    // A part name starts with a colon, added only when the object lacks one. Objects "body" and
    // ":body" therefore both become ":body" and are refused as duplicates.
    std::string name = object.name.starts_with(':') ? "" : ":";
    name += object.name;
    if (!names.insert(name).second) {
      return common::failf("duplicate FCE part name {}", common::quote(name));
    }
    // This mesh serves only to check for triangles and to find the part's origin. The meshes that
    // are written are made further down, once the parts are known.
    const fceMesh mesh = document->mesh(object, {});
    if (mesh.triangles.empty()) {
      return common::failf("object {} has no triangles", common::quote(object.name));
    }
    metadata.Parts->push_back(
        {.Object = std::string(object.name), .Name = name, .Origin = boxCentre(mesh)});
    for (const objFace& face : object.faces) {
      // The page count is the highest page plus one, so page 0xFFFFFFFF would need a count that
      // does not fit in 32 bits.
      if (face.texture == std::numeric_limits<std::uint32_t>::max()) {
        return common::fail("texture page cannot be represented");
      }
      // Widened before adding, so the sum cannot wrap. Faces on pages 0 and 3 give 4 pages,
      // counting the unused ones between; the count starts at 1.
      metadata.TexturePages = std::max(metadata.TexturePages, std::int64_t{face.texture} + 1);
    }
  }

  auto parts = metadata.parts(header);
  if (!parts) return std::unexpected(parts.error());
  auto meshes = document->meshes(*parts);
  if (!meshes) return std::unexpected(meshes.error());

  std::optional<std::vector<fceMesh>> damage;
  if (damagedOBJ) {
    auto damagedDocument = parseOBJMaterials(*damagedOBJ, true);
    if (!damagedDocument) {
      return std::unexpected(common::wrap("damaged OBJ", damagedDocument.error()));
    }
    // The damaged OBJ adds no names, origins or texture pages of its own: it is fitted to the
    // model's parts, and matchingFCEDamage then compares both sets of meshes.
    auto damaged = damagedDocument->meshes(*parts);
    if (!damaged) return std::unexpected(common::wrap("damaged OBJ", damaged.error()));
    if (auto matching = matchingFCEDamage(*parts, *meshes, *damaged); !matching) {
      return std::unexpected(matching.error());
    }
    damage = std::move(*damaged);
  }

  common::ByteVector out =
      rebuildFCE(header, metadata, *parts, *meshes, damage ? &*damage : nullptr);
  // The finished bytes pass the same Validate call that extractFCEOBJ makes, so a model that
  // extraction would refuse is reported here instead.
  if (auto valid = Validate("fce", out, 0); !valid) {
    return std::unexpected(common::wrap("created fce", valid.error()));
  }
  return out;
}

}  // namespace resources
