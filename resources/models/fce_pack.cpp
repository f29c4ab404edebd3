// Packing a model project: the donor model, the two OBJ files and the
// manifest's metadata back into model bytes. A project whose files are what
// extraction wrote gives back the donor itself.
#include <algorithm>
#include <array>

#include "common/mapped_file.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_part_changes.hpp"
#include "resources/models/fce_rebuild.hpp"

namespace resources {

namespace {

constexpr std::array<std::string_view, 4> kRequiredFiles = {kFCEOriginal, kFCEModelOBJ,
                                                            kFCEDamagedOBJ, kFCEMaterialLibrary};
constexpr std::array<std::string_view, 6> kProjectFiles = {
    kManifestName, kFCEOriginal, kFCEModelOBJ, kFCEDamagedOBJ, kFCEMaterialLibrary, "damaged.mtl"};

common::Status checkProjectFiles(const fileViews& projectFiles) {
  for (const std::string_view name : kRequiredFiles) {
    if (!projectFiles.contains(std::string(name))) {
      return common::failf("missing project file {}", name);
    }
  }
  for (const auto& [name, content] : projectFiles) {
    if (std::ranges::find(kProjectFiles, name) == kProjectFiles.end()) {
      return common::failf("unreferenced project file {}", name);
    }
  }
  return {};
}

}  // namespace

common::Result<fceMetadata> projectMetadata(const manifestRead& read,
                                            const fceMetadata& fromDonor) {
  if (read.unknownKey) return std::unexpected(common::wrap(kManifestName, *read.unknownKey));
  fceMetadata metadata = read.manifest.FCE ? *read.manifest.FCE : fromDonor;
  if (!metadata.Colors) metadata.Colors = fromDonor.Colors;
  return metadata;
}

namespace {

// The compared text is given back every this many bytes when it is mapped.
constexpr std::size_t kReleasedRun = std::size_t{4} << 20;

// Whether text is the donor's OBJ text, compared piece by piece as the text is
// made, so that it is never held whole and a difference ends the comparison.
// What was compared is given back, so that the two texts and the donor are
// not held at once.
bool sameAsExport(common::ByteSpan donor, bool damaged, common::ByteSpan text) {
  std::size_t compared = 0;
  std::size_t released = 0;
  const auto exported = exportFCEOBJ(donor, damaged, [&](common::ByteSpan piece) -> common::Status {
    if (piece.size() > text.size() - compared ||
        !std::ranges::equal(piece, text.subspan(compared, piece.size()))) {
      return common::fail("differs");
    }
    compared += piece.size();
    if (compared - released >= kReleasedRun) {
      common::releaseMappedPages(text.subspan(released, compared - released));
      released = compared;
    }
    return {};
  });
  common::releaseMappedPages(text.subspan(released, compared - released));
  return exported && compared == text.size();
}

}  // namespace

common::Status matchingFCEDamage(const std::vector<fcePart>& parts,
                                 const std::vector<fceMesh>& meshes,
                                 const std::vector<fceMesh>& damage) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fceMesh& mesh = meshes[i];
    const fceMesh& damaged = damage[i];
    if (mesh.vertices.size() != damaged.vertices.size() ||
        mesh.triangles.size() != damaged.triangles.size()) {
      return common::failf("damaged.obj: {} topology must match model.obj", parts[i].name);
    }
    for (std::size_t j = 0; j < mesh.triangles.size(); ++j) {
      if (mesh.triangles[j].Vertices != damaged.triangles[j].Vertices) {
        return common::failf("damaged.obj: {} vertex order/topology must match model.obj",
                             parts[i].name);
      }
    }
  }
  return {};
}

common::Result<packedResource> packFCEOBJ(const manifestRead& manifest,
                                          const fileViews& projectFiles) {
  if (auto checked = checkProjectFiles(projectFiles); !checked) {
    return std::unexpected(checked.error());
  }
  const common::ByteSpan donor = projectFiles.at(std::string(kFCEOriginal));
  if (auto valid = Validate("fce", donor, 0); !valid) {
    return std::unexpected(common::wrap(kFCEOriginal, valid.error()));
  }
  if (isFCE3(donor)) {
    return common::failf("{} is an FCE3 model of the previous game; packing it is not supported",
                         kFCEOriginal);
  }
  const common::ByteSpan modelOBJ = projectFiles.at(std::string(kFCEModelOBJ));
  const common::ByteSpan damagedOBJ = projectFiles.at(std::string(kFCEDamagedOBJ));
  const bool modelSame = sameAsExport(donor, false, modelOBJ);
  const bool damagedSame = sameAsExport(donor, true, damagedOBJ);

  const fceMetadata fromDonor = metadataFromFCE(donor);
  auto metadata = projectMetadata(manifest, fromDonor);
  if (!metadata) return std::unexpected(metadata.error());
  auto parts = metadata->parts(donor);
  if (!parts) return std::unexpected(common::wrap(kManifestName, parts.error()));
  if (modelSame && damagedSame && *metadata == fromDonor) {
    return packedResource{.bytes = common::ByteVector(donor.begin(), donor.end())};
  }

  auto meshes = importFCEOBJ(modelOBJ, *parts);
  if (!meshes) return std::unexpected(common::wrap(kFCEModelOBJ, meshes.error()));
  std::optional<std::vector<fceMesh>> damage;
  if (!damagedSame) {
    auto damaged = importFCEOBJ(damagedOBJ, *parts);
    if (!damaged) return std::unexpected(common::wrap(kFCEDamagedOBJ, damaged.error()));
    if (auto matching = matchingFCEDamage(*parts, *meshes, *damaged); !matching) {
      return std::unexpected(matching.error());
    }
    damage = std::move(*damaged);
  }
  packedResource packed{
      .bytes = rebuildFCE(donor, *metadata, *parts, *meshes, damage ? &*damage : nullptr)};
  if (auto valid = Validate("fce", packed.bytes, 0); !valid) {
    return std::unexpected(common::wrap("rebuilt fce", valid.error()));
  }
  packed.warnings = fcePartCountChanges(*metadata, *parts, packed.bytes);
  return packed;
}

}  // namespace resources
