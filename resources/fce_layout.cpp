// The accessors of the FCE4 header and tables.
#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "resources/fce.hpp"

namespace resources {

std::uint32_t fceU32(common::ByteSpan data, std::size_t offset) {
  return common::readLittleEndian32(data, offset);
}

// Only a bare pointer is passed on, without the span's size, so the caller must make sure that
// four bytes from offset lie inside data.
void fcePut(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value) {
  common::writeLittleEndian32(data.data() + offset, value);
}

// The bits are taken over unchanged, x first, then y and z at 4 and 8 bytes further. Infinities
// and NaNs come through as they are; finiteFCEVec tests for them.
fceVec fceVector(common::ByteSpan data, std::size_t offset) {
  return {std::bit_cast<float>(fceU32(data, offset)),
          std::bit_cast<float>(fceU32(data, offset + 4)),
          std::bit_cast<float>(fceU32(data, offset + 8))};
}

void fceWriteVector(std::span<std::uint8_t> data, std::size_t offset, fceVec v) {
  fcePut(data, offset, std::bit_cast<std::uint32_t>(v.x));
  fcePut(data, offset + 4, std::bit_cast<std::uint32_t>(v.y));
  fcePut(data, offset + 8, std::bit_cast<std::uint32_t>(v.z));
}

// The stored offset counts from the end of the header, so a field of 0 means kFCEHeaderSize. The
// sum is 64-bit, so a huge field cannot wrap to a small position.
std::uint64_t fceTable(common::ByteSpan data, std::size_t field) {
  return kFCEHeaderSize + std::uint64_t{fceU32(data, field)};
}

// The whole field must lie inside data. A name without a zero byte takes the full field, since
// substr accepts npos as its length.
std::string fceName(common::ByteSpan data, std::size_t offset) {
  const std::string_view field = common::asText(data.subspan(offset, kFCENameSize));
  return std::string(field.substr(0, field.find('\0')));
}

std::string fceMaterial(std::uint32_t texture, std::uint32_t flags) {
  return fmt::format("fce_t{:08x}_f{:08x}", texture, flags);
}

bool finiteFloats(common::ByteSpan bytes) {
  // A float is finite unless all its exponent bits are set.
  for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
    // Refuses 0x7F800000 (infinity) and 0x7FC00000 (a NaN), but not 0x7F7FFFFF, the largest finite
    // float. One to three bytes left at the end are ignored.
    if ((common::readLittleEndian32(bytes, offset) & 0x7F800000u) == 0x7F800000u) return false;
  }
  return true;
}

bool finiteFCEVec(fceVec v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool validFCEName(std::string_view name) {
  // Strictly shorter than the field, which leaves room for the zero byte that fceName stops at. An
  // empty name passes. Bytes from 0x80 up fail whether char is signed or not.
  return name.size() < kFCENameSize &&
         std::ranges::all_of(name, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace resources
