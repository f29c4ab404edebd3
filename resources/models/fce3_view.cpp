// The FCE4 view of a model of the previous game: the header's fields moved to
// their FCE4 places so that every reader of FCE4 models reads it unchanged.
#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "common/byte_reader.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"

namespace resources {

namespace {

// The header fields that keep their meaning and size: FCE3 position, FCE4
// position, length.
struct movedField {
  std::size_t from;
  std::size_t to;
  std::size_t length;
};

constexpr std::array<movedField, 9> kMovedFields = {{
    {kFCE3TriangleCount, kFCETriangleCount, 4},
    {kFCE3VertexCount, kFCEVertexCount, 4},
    {kFCE3HalfSize, kFCEHalfSize, 12},
    {kFCE3DummyCount, kFCEDummyCount, 4},
    {kFCE3DummyPositions, kFCEDummyPositions, kFCEMaxDummies* kFCEVectorSize},
    {kFCE3PartCount, kFCEPartCount, 4},
    {kFCE3PartOrigins, kFCEPartOrigins, kFCEMaxParts* kFCEVectorSize},
    // First vertex, vertex count, first triangle, triangle count: 64 each.
    {kFCE3PartFirstVertex, kFCEPartFirstVertex, 4 * kFCEMaxParts * 4},
    {kFCE3DummyNames, kFCEDummyNames, kFCEMaxDummies* kFCENameSize},
}};

// FCE4 table fields and the FCE3 table field each reads: the one shape serves
// as undamaged and damaged shape, and the per-vertex and per-triangle tables
// FCE3 lacks lie over tables at least as long.
constexpr std::array<std::pair<std::size_t, std::size_t>, 12> kTables = {{
    {0x14, kFCE3VertexTable},
    {0x18, kFCE3NormalTable},
    {0x1C, kFCE3TriangleTable},
    {0x20, 0x1C},
    {0x24, 0x20},
    {0x28, 0x24},
    {kFCEUndamagedVertexTable, kFCE3VertexTable},
    {kFCEUndamagedNormalTable, kFCE3NormalTable},
    {kFCEDamagedVertexTable, kFCE3VertexTable},
    {kFCEDamagedNormalTable, kFCE3NormalTable},
    {0x3C, kFCE3VertexTable},
    {0x40, kFCE3VertexTable},
}};

constexpr std::array<std::string_view, 12> kRoles = {":HB",   ":HLFW", ":HRFW", ":HLRW",
                                                     ":HRRW", ":MB",   ":MLFW", ":MRFW",
                                                     ":MLRW", ":MRRW", ":LB",   ":TB"};

std::uint8_t colorByte(std::uint32_t word) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(word), 0, 255));
}

void moveColors(common::ByteSpan data, std::span<std::uint8_t> view, std::size_t from,
                std::size_t to, std::uint32_t count) {
  for (std::size_t c = 0; c < count; ++c) {
    for (std::size_t component = 0; component < 4; ++component) {
      view[to + 4 * c + component] =
          colorByte(fceU32(data, from + kFCE3ColorSize * c + 4 * component));
    }
  }
}

// The wheel roles of the body at role index body: each wheel of the four after
// it takes its end from the sign of z (front at positive z) and its side from
// the sign of x (the previous game's left wheels lie at negative x). When the
// positions do not give four different roles, the order gives them.
void wheelRoles(common::ByteSpan data, std::size_t body, std::vector<std::string>& names) {
  const std::uint32_t parts = fceU32(data, kFCE3PartCount);
  if (parts < body + 5) return;
  std::array<std::size_t, 4> roles{};
  for (std::size_t w = 0; w < 4; ++w) {
    const fceVec at = fceVector(data, kFCE3PartOrigins + (body + 1 + w) * kFCEVectorSize);
    roles[w] = std::size_t{at.z > 0 ? 0u : 2u} + std::size_t{at.x < 0 ? 0u : 1u};
  }
  std::array<std::size_t, 4> sorted = roles;
  std::ranges::sort(sorted);
  if (std::ranges::adjacent_find(sorted) != sorted.end()) return;
  for (std::size_t w = 0; w < 4; ++w) names[body + 1 + w] = kRoles[body + 1 + roles[w]];
}

}  // namespace

bool isFCE3(common::ByteSpan data) {
  if (data.size() < kFCE3HeaderSize || fceU32(data, 0) == kFCEVersion) return false;
  return fceU32(data, kFCE3Arts) == 1 && fceU32(data, kFCE3VertexTable) == 0 &&
         std::uint64_t{fceU32(data, kFCE3NormalTable)} ==
             std::uint64_t{kFCEVectorSize} * fceU32(data, kFCE3VertexCount);
}

std::vector<std::string> fce3PartNames(common::ByteSpan data) {
  const std::uint32_t parts = std::min<std::uint32_t>(fceU32(data, kFCE3PartCount), kFCEMaxParts);
  std::vector<std::string> names;
  for (std::size_t p = 0; p < parts; ++p) {
    names.push_back(fceName(data, kFCE3PartNames + p * kFCENameSize));
  }
  return names;
}

std::vector<std::string> fce3RoleNames(common::ByteSpan data) {
  const std::uint32_t parts = std::min<std::uint32_t>(fceU32(data, kFCE3PartCount), kFCEMaxParts);
  std::vector<std::string> names;
  for (std::size_t p = 0; p < parts; ++p) {
    // Parts past the roles keep a name made from their number.
    names.push_back(p < kRoles.size() ? std::string(kRoles[p]) : fmt::format(":P{:02d}", p));
  }
  for (const std::size_t body : {std::size_t{0}, std::size_t{5}}) wheelRoles(data, body, names);
  return names;
}

common::Result<common::ByteVector> fce3AsFCE4(common::ByteSpan data) {
  if (data.size() < kFCE3HeaderSize)
    return common::fail("truncated FCE3 header (need 0x1F04 bytes)");
  if (fceU32(data, kFCE3DummyCount) > kFCEMaxDummies ||
      fceU32(data, kFCE3PartCount) > kFCEMaxParts ||
      fceU32(data, kFCE3PrimaryColorCount) > kFCEMaxColors ||
      fceU32(data, kFCE3SecondaryColorCount) > kFCEMaxColors) {
    return common::fail("dummy, part or color count exceeds header capacity");
  }
  const common::ByteSpan tables = common::ByteReader(data).from(kFCE3HeaderSize).rest();
  common::ByteVector view(kFCEHeaderSize + tables.size(), 0);
  std::ranges::copy(tables, view.data() + kFCEHeaderSize);
  fcePut(view, kFCEVersionWord, kFCEVersion);
  fcePut(view, kFCETexturePages, 1);
  for (const movedField& field : kMovedFields) {
    std::memcpy(view.data() + field.to, data.data() + field.from, field.length);
  }
  for (const auto& [to, from] : kTables) fcePut(view, to, fceU32(data, from));
  fcePut(view, 0x44, fceU32(data, kFCE3VertexTable));
  // The per-triangle reserved table lies over the triangle table.
  fcePut(view, 0x48, fceU32(data, kFCE3TriangleTable));
  const std::uint32_t primary = fceU32(data, kFCE3PrimaryColorCount);
  fcePut(view, kFCEColorCount, primary);
  moveColors(data, view, kFCE3PrimaryColors, kFCEPrimaryColors, primary);
  moveColors(data, view, kFCE3SecondaryColors, kFCESecondaryColors,
             std::min(primary, fceU32(data, kFCE3SecondaryColorCount)));
  const std::vector<std::string> roles = fce3RoleNames(data);
  for (std::size_t p = 0; p < roles.size(); ++p) {
    std::ranges::copy(roles[p], view.data() + kFCEPartNames + p * kFCENameSize);
  }
  return view;
}

std::optional<common::ByteVector> fce4ViewOf(common::ByteSpan data) {
  if (!isFCE3(data)) return std::nullopt;
  auto view = fce3AsFCE4(data);
  if (!view) return std::nullopt;
  return std::move(*view);
}

}  // namespace resources
