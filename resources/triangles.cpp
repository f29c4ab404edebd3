/*
 * Converts triangles to and from consecutive little-endian records of kTriangleSize bytes. Both
 * directions use the same offsets, so a change to one must be made in the other: texture at 0,
 * vertices at 4, reserved at 16, flags at 28, U at 32, V at 44.
 */
#include "resources/triangles.hpp"

#include <bit>

namespace resources {

namespace {

// Stores the float's bit pattern, so no rounding takes place.
void writeFloat(std::uint8_t* out, float value) {
  common::writeLittleEndian32(out, std::bit_cast<std::uint32_t>(value));
}

float readFloat(common::ByteSpan bytes, std::size_t offset) {
  return std::bit_cast<float>(common::readLittleEndian32(bytes, offset));
}

}  // namespace

common::ByteVector encodeFCETriangles(const std::vector<triangle>& triangles) {
  common::ByteVector out(triangles.size() * kTriangleSize);
  std::uint8_t* record = out.data();
  for (const triangle& t : triangles) {
    common::writeLittleEndian32(record, t.Texture);
    for (std::size_t i = 0; i < 3; ++i) {
      // At i = 2 the vertices end at byte 16, where the reserved values begin, and V ends at 56.
      common::writeLittleEndian32(record + 4 + 4 * i, t.Vertices[i]);
      common::writeLittleEndian32(record + 16 + 4 * i, t.Reserved[i]);
      writeFloat(record + 32 + 4 * i, t.U[i]);
      writeFloat(record + 44 + 4 * i, t.V[i]);
    }
    common::writeLittleEndian32(record + 28, t.Flags);
    record += kTriangleSize;
  }
  return out;
}

std::vector<triangle> decodeFCETriangles(common::ByteSpan data) {
  // Rounds down: bytes behind the last whole record are ignored, and shorter data gives an empty
  // vector.
  std::vector<triangle> triangles(data.size() / kTriangleSize);
  for (std::size_t n = 0; n < triangles.size(); ++n) {
    const common::ByteSpan record = data.subspan(n * kTriangleSize, kTriangleSize);
    triangle& t = triangles[n];
    t.Texture = common::readLittleEndian32(record, 0);
    for (std::size_t i = 0; i < 3; ++i) {
      t.Vertices[i] = common::readLittleEndian32(record, 4 + 4 * i);
      t.Reserved[i] = common::readLittleEndian32(record, 16 + 4 * i);
      t.U[i] = readFloat(record, 32 + 4 * i);
      t.V[i] = readFloat(record, 44 + 4 * i);
    }
    t.Flags = common::readLittleEndian32(record, 28);
  }
  return triangles;
}

}  // namespace resources
