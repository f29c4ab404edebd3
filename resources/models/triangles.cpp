/*
 * Converts triangles to fixed-size little-endian records and back. The encoder writes each field
 * at its own offset while the decoder reads the fields in sequence, so a change to the layout must
 * be made in both.
 */
#include "resources/models/triangles.hpp"

#include <bit>

#include "common/byte_reader.hpp"

namespace resources {

namespace {

void writeFloat(std::uint8_t* out, float value) {
  common::writeLittleEndian32(out, std::bit_cast<std::uint32_t>(value));
}

}  // namespace

// The caller provides 56 writable bytes. Texture is at 0, Vertices from 4, Reserved from 16, Flags
// at 28, U from 32 and V from 44, ending at 56.
void encodeFCETriangle(const triangle& t, std::uint8_t* record) {
  common::writeLittleEndian32(record, t.Texture);
  for (std::size_t i = 0; i < 3; ++i) {
    common::writeLittleEndian32(record + 4 + 4 * i, t.Vertices[i]);
    common::writeLittleEndian32(record + 16 + 4 * i, t.Reserved[i]);
    writeFloat(record + 32 + 4 * i, t.U[i]);
    writeFloat(record + 44 + 4 * i, t.V[i]);
  }
  common::writeLittleEndian32(record + 28, t.Flags);
}

common::ByteVector encodeFCETriangles(const std::vector<triangle>& triangles) {
  common::ByteVector out(triangles.size() * kTriangleSize);
  std::uint8_t* record = out.data();
  for (const triangle& t : triangles) {
    encodeFCETriangle(t, record);
    record += kTriangleSize;
  }
  return out;
}

std::vector<triangle> decodeFCETriangles(common::ByteSpan data) {
  // The division drops a partial record: 120 bytes give 2 triangles and leave 8 bytes unread.
  std::vector<triangle> triangles(data.size() / kTriangleSize);
  // Every record lies wholly inside the data: the reads cannot fail.
  common::ByteReader reader(data);
  for (triangle& t : triangles) {
    t.Texture = reader.u32le().value_or(0);
    for (std::uint32_t& vertex : t.Vertices) vertex = reader.u32le().value_or(0);
    for (std::uint32_t& reserved : t.Reserved) reserved = reader.u32le().value_or(0);
    t.Flags = reader.u32le().value_or(0);
    for (float& u : t.U) u = reader.f32le().value_or(0);
    for (float& v : t.V) v = reader.f32le().value_or(0);
  }
  return triangles;
}

}  // namespace resources
