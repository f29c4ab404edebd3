#pragma once

#include <optional>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/models/fce_obj_import.hpp"
#include "resources/project/project.hpp"

// Writing a model from part meshes over a donor model, which supplies what
// the OBJ files cannot carry and the byte layout, kept as far as the new table
// sizes allow.
namespace resources {

// A version-2 model project back into the model bytes, with a warning for each
// part whose vertex or triangle count changed.
common::Result<packedResource> packFCEOBJ(const manifestRead& manifest,
                                          const fileViews& projectFiles);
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

}  // namespace resources
