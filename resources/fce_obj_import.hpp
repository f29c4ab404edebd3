#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/fce.hpp"
#include "resources/fce_metadata.hpp"
#include "resources/triangles.hpp"

// Reading the OBJ files of a model project back: the statements the tool
// writes (and that 3D editors write again), every other statement refused
// with a message that names its line. Each object becomes the mesh of one
// part.
namespace resources {

// One face corner, as 0-based indices; vn is -1 when the corner names no normal.
struct objCorner {
  std::size_t v = 0;
  std::size_t vt = 0;
  std::int64_t vn = -1;
};

struct objFace {
  std::array<objCorner, 3> corners{};
  std::uint32_t texture = 0;
  std::uint32_t flags = 1;
};

struct objObject {
  std::string name{};
  // The vertices defined while this object was the current one.
  std::vector<std::size_t> declared{};
  std::vector<objFace> faces{};
};

// The geometry of one part, relative to the part's origin. normalKnown tells
// the normals set from a face from those of vertices that no face uses.
struct fceMesh {
  std::vector<fceVec> vertices{};
  std::vector<fceVec> normals{};
  std::vector<bool> normalKnown{};
  std::vector<triangle> triangles{};
};

struct objDocument {
  std::vector<std::array<double, 3>> vertices{};
  std::vector<std::array<double, 2>> uvs{};
  std::vector<fceVec> normals{};
  std::vector<objObject> objects{};
  // Per vertex: whether a face corner anywhere in the file uses it.
  std::vector<bool> referenced{};

  // The object's faces as a mesh with positions relative to origin.
  fceMesh mesh(const objObject& object, fceVec origin) const;
  // One mesh per part, in the order of parts; every object must be one part's.
  common::Result<std::vector<fceMesh>> meshes(const std::vector<fcePart>& parts) const;
};

// Lines longer than this (with their line feed) end the read.
inline constexpr std::size_t kOBJMaxLine = 4194304;

// With genericMaterials, material names that are not FCE material names (and
// do not begin with "fce_") and faces before any material mean texture page 0
// and flags 1; without, both are refused.
common::Result<objDocument> parseOBJMaterials(common::ByteSpan data, bool genericMaterials);
common::Result<objDocument> parseOBJ(common::ByteSpan data);
// An OBJ index (1-based, or negative from the end) into a table of count
// entries read so far, as a 0-based index.
common::Result<std::size_t> objIndex(std::string_view text, std::size_t count);
common::Result<std::vector<fceMesh>> importFCEOBJ(common::ByteSpan data,
                                                  const std::vector<fcePart>& parts);
// The vector divided by its length, unchanged when the length is 0.
fceVec normalized(fceVec v);

}  // namespace resources
