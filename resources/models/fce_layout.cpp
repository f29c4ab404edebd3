// The accessors of the FCE4 header and tables.
#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "common/byte_reader.hpp"
#include "resources/models/fce.hpp"

namespace resources {

// Reads and writes single fields of an FCE4 model at byte offsets, little-endian. Reads yield zero
// or an empty value where the data ends, while writes go straight to memory, so their caller must
// supply the room. The finite checks use these reads to find the header's vectors and then test
// the floats by their bits.
std::uint32_t fceU32(common::ByteSpan data, std::size_t offset) {
  return common::ByteReader(data).from(offset).u32le().value_or(0);
}

void fcePut(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value) {
  common::writeLittleEndian32(data.data() + offset, value);
}

fceVec fceVector(common::ByteSpan data, std::size_t offset) {
  common::ByteReader reader = common::ByteReader(data).from(offset);
  // A vector cut off by the end of the data becomes all zeros, never a mix of real and missing
  // axes.
  if (reader.remaining() < kFCEVectorSize) return {};
  // Braces evaluate left to right, which the x, y, z order of these reads depends on.
  return {reader.f32le().value_or(0), reader.f32le().value_or(0), reader.f32le().value_or(0)};
}

void fceWriteVector(std::span<std::uint8_t> data, std::size_t offset, fceVec v) {
  fcePut(data, offset, std::bit_cast<std::uint32_t>(v.x));
  fcePut(data, offset + 4, std::bit_cast<std::uint32_t>(v.y));
  fcePut(data, offset + 8, std::bit_cast<std::uint32_t>(v.z));
}

std::uint64_t fceTable(common::ByteSpan data, std::size_t field) {
  // Table fields count from the end of the header. The sum is 64-bit, so a field of 0xFFFFFFFF
  // cannot wrap to a small offset.
  return kFCEHeaderSize + std::uint64_t{fceU32(data, field)};
}

std::string fceName(common::ByteSpan data, std::size_t offset) {
  const auto field = common::ByteReader(data).from(offset).bytes(kFCENameSize);
  const std::string_view name = common::asText(field.value_or(common::ByteSpan()));
  // Without a NUL, find gives npos and substr keeps the whole field.
  return std::string(name.substr(0, name.find('\0')));
}

std::string fceMaterial(std::uint32_t texture, std::uint32_t flags) {
  return fmt::format("fce_t{:08x}_f{:08x}", texture, flags);
}

bool finiteFloats(common::ByteSpan bytes) {
  // A float is finite unless all its exponent bits are set.
  common::ByteReader reader(bytes);
  while (reader.remaining() >= 4) {
    if ((reader.u32le().value_or(0) & 0x7F800000u) == 0x7F800000u) return false;
  }
  return true;
}

namespace {

// The count vectors from offset on, as far as they lie inside the data.
common::ByteSpan vectorsAt(common::ByteSpan data, std::size_t offset, std::size_t count) {
  common::ByteReader reader = common::ByteReader(data).from(offset);
  // A count that reaches past the data is cut to what is there.
  return reader.bytes(std::min(count * kFCEVectorSize, reader.remaining()))
      .value_or(common::ByteSpan());
}

}  // namespace

bool finiteFCEHeaderCoordinates(common::ByteSpan data) {
  return finiteFloats(vectorsAt(data, kFCEHalfSize, 1)) &&
         finiteFloats(vectorsAt(data, kFCEDummyPositions, fceU32(data, kFCEDummyCount))) &&
         finiteFloats(vectorsAt(data, kFCEPartOrigins, fceU32(data, kFCEPartCount)));
}

bool finiteFCEVec(fceVec v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool validFCEName(std::string_view name) {
  // The strict limit leaves room for a closing NUL; an empty name passes.
  return name.size() < kFCENameSize &&
         std::ranges::all_of(name, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace resources
