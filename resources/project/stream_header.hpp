#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"

// The header that every compressed texture container opens with: a 16-bit
// big-endian type (0x10FB for RefPack, 0x30FB for Huffman, 0x46FB for the pair
// tree ...), then, when bit 0x0100 of the type is set, the stream's compressed
// size, which readers skip, then the unpacked size. Bit 0x8000 makes both size
// fields 4 bytes wide instead of 3, big-endian either way.
namespace resources {

// The most a header may claim to unpack to: no texture container comes near
// it, and a few hostile bytes claiming 4 GiB are refused before decoding.
inline constexpr std::size_t kMaxUnpackedSize = std::size_t{1} << 29;

struct streamHeader {
  std::uint16_t type = 0;
  std::size_t unpackedSize = 0;
  // The header's own length: where the compressed data begins.
  std::size_t length = 0;
};

// The type of a stream: its first two bytes big-endian, 0 when it is shorter.
std::uint16_t streamType(common::ByteSpan stream);

// Reads the header; kind names the compression in the messages
// ("truncated %s header").
common::Result<streamHeader> readStreamHeader(common::ByteSpan stream, std::string_view kind);

// A header of the given type for unpackedSize bytes followed by body; fails
// when a size does not fit the type's fields.
common::Result<common::ByteVector> framedStream(std::uint16_t type, std::size_t unpackedSize,
                                                common::ByteSpan body, std::string_view kind);

// The length of a header of that type.
std::size_t streamHeaderLength(std::uint16_t type);

}  // namespace resources
