#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/bytes.hpp"

namespace resources {

// One FCE triangle record as it is stored in a model's triangle table.
struct triangle {
  std::uint32_t Texture = 0;
  std::array<std::uint32_t, 3> Vertices{};
  std::array<std::uint32_t, 3> Reserved{};
  std::uint32_t Flags = 0;
  std::array<float, 3> U{};
  std::array<float, 3> V{};
  // Compares the floats by value, so that -0 equals 0 and NaN nothing.
  bool operator==(const triangle&) const = default;
};

inline constexpr std::size_t kTriangleSize = 56;

// The 56-byte little-endian record of a triangle, written at record.
void encodeFCETriangle(const triangle& t, std::uint8_t* record);
// The 56-byte little-endian records of the triangles, in list order.
common::ByteVector encodeFCETriangles(const std::vector<triangle>& triangles);
// The whole records at the start of data, floats taken bit for bit; bytes behind
// the last whole record are left out.
std::vector<triangle> decodeFCETriangles(common::ByteSpan data);

}  // namespace resources
