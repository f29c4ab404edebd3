#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_members.hpp"
#include "common/json_writer.hpp"
#include "resources/models/fce.hpp"

// The structure of a model that its project lets the user edit in the
// manifest rather than in the OBJ files: which OBJ object becomes which part,
// the parts' names and pivots, the dummies, the colour sets, the half size and
// the texture page count.
namespace resources {

struct fcePartMetadata {
  // The OBJ object whose faces form the part.
  std::string Object{};
  // The part name, at most 63 printable ASCII bytes.
  std::string Name{};
  // The pivot in model coordinates; the part's vertices are stored relative to it.
  fceVec Origin{};
  // The part of original.fce that this part continues; none for a new part.
  std::optional<std::int64_t> SourcePart{};
  // The name a model of the previous game gave the part, which Name replaces
  // with the part's role.
  std::optional<std::string> OriginalName{};
  bool operator==(const fcePartMetadata&) const = default;
};

struct fceDummyMetadata {
  std::string Name{};
  fceVec Position{};
  bool operator==(const fceDummyMetadata&) const = default;
};

using fceColor = std::array<std::uint8_t, 4>;

struct fceColorMetadata {
  fceColor Primary{};
  fceColor Interior{};
  fceColor Secondary{};
  fceColor Driver{};
  bool operator==(const fceColorMetadata&) const = default;
};

// One part to be written: its object name, the pivot it is written with, and
// the donor part it continues (all zero for a new part).
struct fcePart {
  std::string name{};
  fceVec origin{};
  fceVec sourceOrigin{};
  // The donor part has no vertices and no triangles, so the OBJ may lack it.
  bool allowMissing = false;
  std::uint32_t firstV = 0;
  std::uint32_t numV = 0;
  std::uint32_t firstT = 0;
  std::uint32_t numT = 0;
  bool operator==(const fcePart&) const = default;
};

// The vertex positions of one part's mesh, relative to the part's origin.
using fcePositions = std::vector<fceVec>;

struct fceMetadata {
  // Absent lists write no parts or no dummies; an absent half size is
  // computed from the geometry; absent colours keep the donor's.
  std::optional<std::vector<fcePartMetadata>> Parts{};
  std::optional<std::vector<fceDummyMetadata>> Dummies{};
  std::optional<fceVec> HalfSize{};
  std::int64_t TexturePages = 0;
  std::optional<std::vector<fceColorMetadata>> Colors{};

  // Checks edited metadata against the donor model and returns the part that
  // each entry of Parts describes, in the same order.
  common::Result<std::vector<fcePart>> parts(common::ByteSpan original) const;
  // Writes the metadata into header, a writable copy of the donor's header;
  // meshes (and damage, when not empty) hold one entry per part.
  void writeHeader(std::span<std::uint8_t> header, const std::vector<fcePositions>& meshes,
                   const std::vector<fcePositions>& damage) const;

  bool operator==(const fceMetadata&) const = default;
};

// The parts of a model that passed parseFCE, with generated object names.
std::vector<fcePart> fceParts(common::ByteSpan data);
// The metadata of a model that passed parseFCE.
fceMetadata metadataFromFCE(common::ByteSpan data);
// Writes one 64-byte name field, leaving it untouched when it already holds name.
void writeFCEName(std::span<std::uint8_t> data, std::size_t offset, std::string_view name);

// The JSON form of the manifest's "fce" member.
void writeFCEMetadata(common::JsonWriter& writer, const fceMetadata& metadata);
// The "fce" member of a manifest: none when the key is absent or null.
common::Result<std::optional<fceMetadata>> readFCEMetadataMember(
    const common::json::Json32& document);

}  // namespace resources
