/*
 * Compares the vertex and triangle counts in a packed model's header with those of the donor parts
 * and words a line for each difference. Metadata entries, donor parts and header counts are paired
 * by index, so nothing is compared unless all three hold the same number of parts.
 */
#include "resources/models/fce_part_changes.hpp"

#include <fmt/format.h>

#include "resources/models/fce.hpp"

namespace resources {

namespace {

std::string counted(std::uint32_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> fcePartCountChanges(const fceMetadata& metadata,
                                             const std::vector<fcePart>& parts,
                                             common::ByteSpan packed) {
  // The size test stands before the fceU32 read, which needs a whole header. A mismatch gives no
  // lines rather than an error.
  if (!metadata.Parts || metadata.Parts->size() != parts.size() || packed.size() < kFCEHeaderSize ||
      fceU32(packed, kFCEPartCount) != parts.size()) {
    return {};
  }

  std::vector<std::string> changes;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fcePart& part = parts[i];
    const fcePartMetadata& entry = (*metadata.Parts)[i];
    if (!entry.SourcePart) continue;
    const std::string label = fmt::format("part {} (object {})", entry.Name, part.name);
    // The header has one four-byte count per part, so part 3 is read 12 bytes into the array.
    const std::uint32_t vertices = fceU32(packed, kFCEPartVertexCount + 4 * i);
    const std::uint32_t triangles = fceU32(packed, kFCEPartTriangleCount + 4 * i);
    // A donor part without vertices or triangles has no data to follow.
    if (part.numV > 0 && vertices != part.numV) {
      changes.push_back(
          fmt::format("{} had {} and has {}; each takes the data of the nearest original vertex "
                      "(export the OBJ without normals to keep the vertices)",
                      label, counted(part.numV, "vertex", "vertices"),
                      counted(vertices, "vertex", "vertices")));
    }
    // Checked apart from the vertices, so one part can give two lines.
    if (part.numT > 0 && triangles != part.numT) {
      changes.push_back(fmt::format(
          "{} had {} and has {}; each takes the data of the original triangle at its place", label,
          counted(part.numT, "triangle", "triangles"),
          counted(triangles, "triangle", "triangles")));
    }
  }
  return changes;
}

}  // namespace resources
