#pragma once

#include "common/bytes.hpp"
#include "common/error.hpp"

// The JSON section encodings behind exportSection and importSection. Each
// export writes whole records only; each import returns whatever length the
// file yields.
namespace resources {

common::Result<common::ByteVector> exportVec3(common::ByteSpan data);
common::Result<common::ByteVector> importVec3(common::ByteSpan json);

common::Result<common::ByteVector> exportCurve(common::ByteSpan data);
common::Result<common::ByteVector> importCurve(common::ByteSpan json);

common::Result<common::ByteVector> exportTriangles(common::ByteSpan data);
common::Result<common::ByteVector> importTriangles(common::ByteSpan json);

}  // namespace resources
