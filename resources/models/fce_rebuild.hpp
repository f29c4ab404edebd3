#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_write.hpp"
#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/models/fce_obj_import.hpp"
#include "resources/project/project.hpp"

// Writing a model from part meshes over a donor model, which supplies what
// the OBJ files cannot carry and the byte layout, kept as far as the new table
// sizes allow.
namespace resources {

// A model written piece by piece as it is made, so that it is never held
// whole: its header and its size are known before its first byte is written.
struct fceModelStream {
  common::ByteVector header{};
  std::uint64_t size = 0;
  common::FileProducer write{};
};

// A model made from OBJ files, checked as it is written, and what the modder
// should hear about it. write owns what it reads but the bytes the model was
// made from, which must outlive it.
struct streamedFCE {
  fceModelStream model{};
  std::vector<std::string> warnings{};
};
// The model's bytes with the warnings, or the failure of its check.
common::Result<packedResource> collectStreamedFCE(const streamedFCE& streamed);

// A version-2 model project back into the model bytes, with a warning for each
// part whose vertex or triangle count changed.
common::Result<packedResource> packFCEOBJ(const manifestRead& manifest,
                                          const fileViews& projectFiles);
// packFCEOBJ as a stream, for the project files; nothing for a project that
// is not a version-2 model project.
common::Result<std::optional<streamedFCE>> streamFCEProject(const fileViews& projectFiles);
// The metadata a model project packs with: the manifest's, else the donor's,
// with the donor's colour sets when the manifest names none. A manifest key
// that no member has is refused.
common::Result<fceMetadata> projectMetadata(const manifestRead& manifest,
                                            const fceMetadata& fromDonor);
// The damaged meshes must have the vertex counts and triangles of the meshes.
common::Status matchingFCEDamage(const std::vector<fcePart>& parts,
                                 const std::vector<fceMesh>& meshes,
                                 const std::vector<fceMesh>& damage);
// The model of the meshes over the donor; damage is null or holds one mesh per
// part that matchingFCEDamage accepted. The metadata passed
// fceMetadata::parts, which gave parts.
common::ByteVector rebuildFCE(common::ByteSpan donor, const fceMetadata& metadata,
                              const std::vector<fcePart>& parts, const std::vector<fceMesh>& meshes,
                              const std::vector<fceMesh>* damage);
// rebuildFCE as a stream, which reads donor, meshes and damage: they must
// outlive it.
fceModelStream streamRebuiltFCE(common::ByteSpan donor, const fceMetadata& metadata,
                                const std::vector<fcePart>& parts,
                                const std::vector<fceMesh>& meshes,
                                const std::vector<fceMesh>* damage);
// streamRebuiltFCE checked as it is written, a failure of the check behind
// label, with a warning for each part whose vertex or triangle count changed;
// keep holds what the arguments but donor point into, and write owns it.
streamedFCE streamCheckedRebuild(common::ByteSpan donor, const fceMetadata& metadata,
                                 const std::vector<fcePart>& parts,
                                 const std::vector<fceMesh>& meshes,
                                 const std::vector<fceMesh>* damage,
                                 std::shared_ptr<const void> keep, std::string_view label);
// The header a model without a donor is rebuilt over: no tables, one colour
// set, the tables laid out in the order of the game's models.
common::ByteVector bareFCEHeader();
// A new model from an OBJ file (and an OBJ file of its damaged state) without
// a donor: every object becomes a part with its pivot at the centre of its
// bounding box.
common::Result<common::ByteVector> CreateFCE(common::ByteSpan modelOBJ,
                                             std::optional<common::ByteSpan> damagedOBJ);
// CreateFCE with a warning for each object whose name gives no part name.
common::Result<packedResource> CreateFCEWithWarnings(common::ByteSpan modelOBJ,
                                                     std::optional<common::ByteSpan> damagedOBJ);
// CreateFCEWithWarnings as a stream.
common::Result<streamedFCE> streamCreatedFCE(common::ByteSpan modelOBJ,
                                             std::optional<common::ByteSpan> damagedOBJ);

}  // namespace resources
