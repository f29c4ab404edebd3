#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/project.hpp"

// The section encodings: how a section's bytes become the file a user edits,
// and back, one row per encoding.
namespace resources {

struct imageDimensions {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

struct sectionEncoding {
  std::string_view Name;
  // The file for a section's bytes, parts of data among its pieces.
  common::Result<filePieces> (*exportPieces)(const common::SharedBytes& data, const section& s);
  // The section's bytes for a file, appended to out; on failure out may hold
  // part of them.
  common::Status (*append)(common::ByteVector& out, common::ByteSpan file, const section& s);
  // Whether an edited file may give the section another size.
  bool mayChangeSize = false;
  // The width and height of a texture section, from its header alone; none
  // for anything else.
  std::optional<imageDimensions> (*dimensions)(const section& s) = nullptr;
};

// The encoding named exactly so; none for an unknown name.
const sectionEncoding* findEncoding(std::string_view name);
// The width and height of an image section, from its header alone.
std::optional<imageDimensions> imageSize(const section& s);

// The JSON encodings. Each export writes whole records only; each import
// returns whatever length the file yields.
common::Result<common::ByteVector> exportVec3(common::ByteSpan data);
common::Result<common::ByteVector> importVec3(common::ByteSpan json);

common::Result<common::ByteVector> exportCurve(common::ByteSpan data);
common::Result<common::ByteVector> importCurve(common::ByteSpan json);

common::Result<common::ByteVector> exportTriangles(common::ByteSpan data);
common::Result<common::ByteVector> importTriangles(common::ByteSpan json);

}  // namespace resources
