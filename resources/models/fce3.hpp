#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"

// The model format of the previous game of the series (FCE3): a header of
// kFCE3HeaderSize bytes without a version word, then the vertex, normal and
// triangle tables and three reserved tables. It has one shape (no damaged
// tables) and its part names are free text; the game takes its parts by order.
// The FCE code reads such a model through its FCE4 view: the same tables behind
// an FCE4 header, the parts named by the roles their order gives them.
namespace resources {

inline constexpr std::size_t kFCE3HeaderSize = 0x1F04;

// Header positions.
inline constexpr std::size_t kFCE3TriangleCount = 0x0004;
inline constexpr std::size_t kFCE3VertexCount = 0x0008;
inline constexpr std::size_t kFCE3Arts = 0x000C;
inline constexpr std::size_t kFCE3VertexTable = 0x0010;
inline constexpr std::size_t kFCE3NormalTable = 0x0014;
inline constexpr std::size_t kFCE3TriangleTable = 0x0018;
inline constexpr std::size_t kFCE3HalfSize = 0x0028;
inline constexpr std::size_t kFCE3DummyCount = 0x0034;
inline constexpr std::size_t kFCE3DummyPositions = 0x0038;
inline constexpr std::size_t kFCE3PartCount = 0x00F8;
inline constexpr std::size_t kFCE3PartOrigins = 0x00FC;
inline constexpr std::size_t kFCE3PartFirstVertex = 0x03FC;
inline constexpr std::size_t kFCE3PrimaryColorCount = 0x07FC;
inline constexpr std::size_t kFCE3PrimaryColors = 0x0800;
inline constexpr std::size_t kFCE3SecondaryColorCount = 0x0900;
inline constexpr std::size_t kFCE3SecondaryColors = 0x0904;
inline constexpr std::size_t kFCE3DummyNames = 0x0A04;
inline constexpr std::size_t kFCE3PartNames = 0x0E04;
// Four i32 per colour: hue, saturation, brightness, transparency.
inline constexpr std::size_t kFCE3ColorSize = 16;

// Whether the bytes are an FCE3 model: no FCE4 version word, a whole FCE3
// header with the "arts" count 1, and the vertex table first behind it with
// the normals right after.
bool isFCE3(common::ByteSpan data);
// The FCE4 view of an FCE3 model: its header fields at their FCE4 places, the
// tables behind it unchanged (the undamaged and damaged tables are the one
// shape), colour components clamped to bytes and the parts named by role.
// Fails when a count exceeds the header's capacity.
common::Result<common::ByteVector> fce3AsFCE4(common::ByteSpan data);
// The FCE4 view when the bytes are an FCE3 model; none otherwise.
std::optional<common::ByteVector> fce4ViewOf(common::ByteSpan data);
// The part names the modder gave, in part order.
std::vector<std::string> fce3PartNames(common::ByteSpan data);
// The role names of the parts in order (":HB", ":HLFW", ...); the four wheels of
// each body get their end and side from their positions.
std::vector<std::string> fce3RoleNames(common::ByteSpan data);

}  // namespace resources
