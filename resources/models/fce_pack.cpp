// Packing a model project: the donor model, the two OBJ files and the
// manifest's metadata back into model bytes. A project whose files are what
// extraction wrote gives back the donor itself.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "common/mapped_file.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_part_changes.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/models/text_release.hpp"

namespace resources {

namespace {

// The manifest is not among these because it reaches packing already read, as a manifestRead. The
// later lookups with at() would throw on an absent name, so these names have to be checked first.
constexpr std::array<std::string_view, 4> kRequiredFiles = {kFCEOriginal, kFCEModelOBJ,
                                                            kFCEDamagedOBJ, kFCEMaterialLibrary};
// A name outside this list is refused. "damaged.mtl" is allowed but not required, and its content
// is not read here.
constexpr std::array<std::string_view, 6> kProjectFiles = {
    kManifestName, kFCEOriginal, kFCEModelOBJ, kFCEDamagedOBJ, kFCEMaterialLibrary, "damaged.mtl"};

common::Status checkProjectFiles(const fileViews& projectFiles) {
  for (const std::string_view name : kRequiredFiles) {
    if (!projectFiles.contains(std::string(name))) {
      return common::failf("missing project file {}", name);
    }
  }
  // A surplus file is an error, not something to skip, so an edit saved under a wrong name cannot
  // go unnoticed.
  for (const auto& [name, content] : projectFiles) {
    if (std::ranges::find(kProjectFiles, name) == kProjectFiles.end()) {
      return common::failf("unreferenced project file {}", name);
    }
  }
  return {};
}

}  // namespace

// The manifest's FCE block replaces the donor's metadata as a whole; the two are not merged field
// by field, except for Colors. An unknown key found while the manifest was read becomes an error
// here.
common::Result<fceMetadata> projectMetadata(const manifestRead& read,
                                            const fceMetadata& fromDonor) {
  if (read.unknownKey) return std::unexpected(common::wrap(kManifestName, *read.unknownKey));
  fceMetadata metadata = read.manifest.FCE ? *read.manifest.FCE : fromDonor;
  // Without this, leaving Colors out of the manifest could make the metadata differ from
  // fromDonor, and streamFCEOBJ would rebuild a model that nobody changed.
  if (!metadata.Colors) metadata.Colors = fromDonor.Colors;
  return metadata;
}

namespace {

// Whether text is the donor's OBJ text, compared piece by piece as the text is
// made, so that it is never held whole and a difference ends the comparison.
// What was compared is given back, so that the two texts and the donor are
// not held at once.
bool sameAsExport(common::ByteSpan donor, bool damaged, common::ByteSpan text) {
  // The bytes of text matched so far. It never exceeds text.size(), so the subtraction in the
  // callback cannot wrap.
  std::size_t compared = 0;
  textRelease release(text);
  const auto exported = exportFCEOBJ(donor, damaged, [&](common::ByteSpan piece) -> common::Status {
    // The length is tested before subspan, which must not reach past the end. With 100 bytes of
    // text and 96 compared, a piece of 8 is more than the 4 left and counts as a difference.
    if (piece.size() > text.size() - compared ||
        !std::ranges::equal(piece, text.subspan(compared, piece.size()))) {
      // Only a signal that stops the export: the result is turned into false below and the message
      // is dropped. An export that fails by itself gives false in the same way.
      return common::fail("differs");
    }
    compared += piece.size();
    // The text is released only up to what has been compared. It still has to be readable
    // afterwards, since importFCEOBJ reads it from the start when a rebuild is needed.
    release.readTo(compared);
    return {};
  });
  // A text that goes on after the end of the export matches every piece, so only the length tells
  // it apart.
  return exported && compared == text.size();
}

}  // namespace

// The three lists run in parallel, so meshes and damage need an entry for each part, in the order
// of parts, as importFCEOBJ gives them. Positions and normals are not compared: damage may move
// vertices but not renumber them.
common::Status matchingFCEDamage(const std::vector<fcePart>& parts,
                                 const std::vector<fceMesh>& meshes,
                                 const std::vector<fceMesh>& damage) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fceMesh& mesh = meshes[i];
    const fceMesh& damaged = damage[i];
    // Equal triangle counts are also what lets the loop below use one index for both meshes.
    if (mesh.vertices.size() != damaged.vertices.size() ||
        mesh.triangles.size() != damaged.triangles.size()) {
      return common::failf("damaged.obj: {} topology must match model.obj", parts[i].name);
    }
    for (std::size_t j = 0; j < mesh.triangles.size(); ++j) {
      // Corner order counts too: a triangle 0 1 2 written as 1 2 0 is refused, although it is the
      // same face.
      if (mesh.triangles[j].Vertices != damaged.triangles[j].Vertices) {
        return common::failf("damaged.obj: {} vertex order/topology must match model.obj",
                             parts[i].name);
      }
    }
  }
  return {};
}

namespace {

// What a rebuilt model's writing reads besides the project's files.
struct RebuildInputs {
  fceMetadata metadata{};
  std::vector<fcePart> parts{};
  std::vector<fceMesh> meshes{};
  // Empty when damaged.obj is still the donor's own export; the rebuild then gets a null pointer
  // in its place.
  std::optional<std::vector<fceMesh>> damage{};
};

// Checks the project, then either hands back the donor's bytes or sets up a rebuild. The model's
// bytes are written only when the result's write function is called.
common::Result<streamedFCE> streamFCEOBJ(const manifestRead& manifest,
                                         const fileViews& projectFiles) {
  if (auto checked = checkProjectFiles(projectFiles); !checked) {
    return std::unexpected(checked.error());
  }
  const common::ByteSpan donor = projectFiles.at(std::string(kFCEOriginal));
  if (auto valid = Validate("fce", donor, 0); !valid) {
    return std::unexpected(common::wrap(kFCEOriginal, valid.error()));
  }
  // A separate test is needed because project::parseFCE accepts FCE3 models as well.
  if (isFCE3(donor)) {
    return common::failf("{} is an FCE3 model of the previous game; packing it is not supported",
                         kFCEOriginal);
  }
  const common::ByteSpan modelOBJ = projectFiles.at(std::string(kFCEModelOBJ));
  const common::ByteSpan damagedOBJ = projectFiles.at(std::string(kFCEDamagedOBJ));
  // Both texts are compared even if the first one differs, because damagedSame alone decides later
  // whether damaged.obj is imported.
  const bool modelSame = sameAsExport(donor, false, modelOBJ);
  const bool damagedSame = sameAsExport(donor, true, damagedOBJ);
  // The donor is read again only table by table as the model is written.
  common::releaseMappedPages(donor);

  const fceMetadata fromDonor = metadataFromFCE(donor);
  auto metadata = projectMetadata(manifest, fromDonor);
  if (!metadata) return std::unexpected(metadata.error());
  auto parts = metadata->parts(donor);
  if (!parts) return std::unexpected(common::wrap(kManifestName, parts.error()));
  // All three must be unchanged. The donor is then returned byte for byte, including data that the
  // OBJ files cannot carry.
  if (modelSame && damagedSame && *metadata == fromDonor) {
    const common::ByteVector header(donor.begin(), donor.begin() + kFCEHeaderSize);
    return streamedFCE{
        .model = {.header = header,
                  .size = donor.size(),
                  .write = [donor](const common::PieceWriter& write) { return write(donor); }}};
  }

  // On the heap and shared, so that the metadata, parts and meshes keep their addresses after this
  // function returns and while the model is being written.
  auto inputs = std::make_shared<RebuildInputs>();
  inputs->metadata = std::move(*metadata);
  inputs->parts = std::move(*parts);
  // model.obj is imported even if it is unchanged, since a change in the metadata or in
  // damaged.obj alone also leads to a rebuild, which needs the meshes.
  auto meshes = importFCEOBJ(modelOBJ, inputs->parts);
  if (!meshes) return std::unexpected(common::wrap(kFCEModelOBJ, meshes.error()));
  inputs->meshes = std::move(*meshes);
  if (!damagedSame) {
    auto damaged = importFCEOBJ(damagedOBJ, inputs->parts);
    if (!damaged) return std::unexpected(common::wrap(kFCEDamagedOBJ, damaged.error()));
    if (auto matching = matchingFCEDamage(inputs->parts, inputs->meshes, *damaged); !matching) {
      return std::unexpected(matching.error());
    }
    inputs->damage = std::move(*damaged);
  }
  // Bound before the call because arguments are evaluated in no fixed order: reading through
  // inputs next to std::move(inputs) could meet a pointer already emptied. The object itself does
  // not move.
  const RebuildInputs& made = *inputs;
  return streamCheckedRebuild(donor, made.metadata, made.parts, made.meshes,
                              made.damage ? &*made.damage : nullptr, std::move(inputs),
                              "rebuilt fce");
}

}  // namespace

// The same work as streaming, with the pieces gathered into one result in memory.
common::Result<packedResource> packFCEOBJ(const manifestRead& manifest,
                                          const fileViews& projectFiles) {
  auto streamed = streamFCEOBJ(manifest, projectFiles);
  if (!streamed) return std::unexpected(streamed.error());
  return collectStreamedFCE(*streamed);
}

// Three outcomes: an error when the manifest cannot be read or packing fails, an empty optional
// when the project is not packed by this route, and otherwise the model ready to be streamed.
common::Result<std::optional<streamedFCE>> streamFCEProject(const fileViews& projectFiles) {
  const auto read = projectManifest(projectFiles);
  if (!read) return std::unexpected(read.error());
  if (!packsAsVersion2("fce", read->manifest)) return std::nullopt;
  auto streamed = streamFCEOBJ(*read, projectFiles);
  if (!streamed) return std::unexpected(streamed.error());
  return std::move(*streamed);
}

}  // namespace resources
