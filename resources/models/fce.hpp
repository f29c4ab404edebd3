#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.hpp"

// The FCE4 model format: a fixed header of kFCEHeaderSize bytes, then the
// geometry tables it points at. The header divides the vertices and triangles
// into up to 64 named parts and holds up to 16 dummies and 16 colour sets.
// Every number is little-endian; table offsets count from the header's end.
namespace resources {

inline constexpr std::size_t kFCEHeaderSize = 0x2038;
inline constexpr std::uint32_t kFCEVersion = 0x00101014;

// Header positions.
inline constexpr std::size_t kFCEVersionWord = 0x0000;
inline constexpr std::size_t kFCETriangleCount = 0x0008;
inline constexpr std::size_t kFCEVertexCount = 0x000C;
inline constexpr std::size_t kFCETexturePages = 0x0010;
inline constexpr std::size_t kFCEVertexTable = 0x0014;
inline constexpr std::size_t kFCENormalTable = 0x0018;
inline constexpr std::size_t kFCETriangleTable = 0x001C;
inline constexpr std::size_t kFCEUndamagedVertexTable = 0x002C;
inline constexpr std::size_t kFCEUndamagedNormalTable = 0x0030;
inline constexpr std::size_t kFCEDamagedVertexTable = 0x0034;
inline constexpr std::size_t kFCEDamagedNormalTable = 0x0038;
inline constexpr std::size_t kFCEHalfSize = 0x004C;
inline constexpr std::size_t kFCEDummyCount = 0x0058;
inline constexpr std::size_t kFCEDummyPositions = 0x005C;
inline constexpr std::size_t kFCEPartCount = 0x011C;
inline constexpr std::size_t kFCEPartOrigins = 0x0120;
inline constexpr std::size_t kFCEPartFirstVertex = 0x0420;
inline constexpr std::size_t kFCEPartVertexCount = 0x0520;
inline constexpr std::size_t kFCEPartFirstTriangle = 0x0620;
inline constexpr std::size_t kFCEPartTriangleCount = 0x0720;
inline constexpr std::size_t kFCEColorCount = 0x0820;
inline constexpr std::size_t kFCEPrimaryColors = 0x0824;
inline constexpr std::size_t kFCEInteriorColors = 0x0864;
inline constexpr std::size_t kFCESecondaryColors = 0x08A4;
inline constexpr std::size_t kFCEDriverColors = 0x08E4;
inline constexpr std::size_t kFCEDummyNames = 0x0A28;
inline constexpr std::size_t kFCEPartNames = 0x0E28;

inline constexpr std::size_t kFCEMaxParts = 64;
inline constexpr std::size_t kFCEMaxDummies = 16;
inline constexpr std::size_t kFCEMaxColors = 16;
inline constexpr std::size_t kFCENameSize = 64;
inline constexpr std::size_t kFCEVectorSize = 12;

// Three 32-bit floats x, y, z.
struct fceVec {
  float x = 0;
  float y = 0;
  float z = 0;
  bool operator==(const fceVec&) const = default;
};

// One table behind the header: the header position of its offset word, its
// bytes per element, whether it has one element per triangle (else one per
// vertex), and the section it becomes.
struct fceGeometryTable {
  std::size_t field;
  std::size_t stride;
  bool triangles;
  std::string_view file;
  std::string_view encoding;
};

inline constexpr std::array<fceGeometryTable, 12> fceGeometryTables = {{
    {0x14, 12, false, "vertices.json", "vec3"},
    {0x18, 12, false, "normals.json", "vec3"},
    {0x1C, 56, true, "triangles.json", "triangles"},
    {0x20, 32, false, "reserved1.bin", "raw"},
    {0x24, 12, false, "reserved2.bin", "raw"},
    {0x28, 12, false, "reserved3.bin", "raw"},
    {0x34, 12, false, "damaged_vertices.json", "vec3"},
    {0x38, 12, false, "damaged_normals.json", "vec3"},
    {0x3C, 4, false, "reserved4.bin", "raw"},
    {0x40, 4, false, "animation.bin", "raw"},
    {0x44, 4, false, "reserved5.bin", "raw"},
    {0x48, 12, true, "reserved6.bin", "raw"},
}};

// The readers go through the checked cursor: a number or vector that does not
// lie wholly inside the bytes reads as zero, a name as empty. The writers write
// inside the bytes; the caller has made sure the offsets lie there (the header
// has a fixed size, parseFCE checks the tables).
std::uint32_t fceU32(common::ByteSpan data, std::size_t offset);
void fcePut(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value);
fceVec fceVector(common::ByteSpan data, std::size_t offset);
void fceWriteVector(std::span<std::uint8_t> data, std::size_t offset, fceVec v);
// The absolute start of the table whose offset word sits at field.
std::uint64_t fceTable(common::ByteSpan data, std::size_t field);
// The bytes of the 64-byte name field at offset before its first NUL.
std::string fceName(common::ByteSpan data, std::size_t offset);
// "fce_t%08x_f%08x": the OBJ material of a texture page and flags pair.
std::string fceMaterial(std::uint32_t texture, std::uint32_t flags);

// Whether every 4-byte group of the bytes is a finite float.
bool finiteFloats(common::ByteSpan bytes);
bool finiteFCEVec(fceVec v);
// Whether the half size, the dummy positions and the part origins of a
// model's header are finite.
bool finiteFCEHeaderCoordinates(common::ByteSpan data);
// At most 63 bytes, each printable ASCII (0x20 to 0x7E).
bool validFCEName(std::string_view name);

}  // namespace resources
