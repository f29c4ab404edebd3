// Fuzz target body for the encoders of every compression: the first byte
// picks a type of the table's rows, the rest is the data, which must encode
// within the kind's bound to a stream of that type that the table recognises
// and decodes back to exactly the data.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/huffman.hpp"
#include "resources/project/pair_tree.hpp"
#include "resources/project/refpack.hpp"
#include "resources/project/stream_header.hpp"

namespace {

constexpr std::array<std::uint16_t, 16> kTypes = {
    0x10FB, 0x11FB, 0x90FB, 0x91FB, 0x30FB, 0x31FB, 0x32FB, 0x33FB,
    0x34FB, 0x35FB, 0xB0FB, 0xB3FB, 0x46FB, 0x47FB, 0xC6FB, 0xC7FB,
};

std::size_t bound(std::uint16_t type, std::size_t size) {
  const std::size_t header = resources::streamHeaderLength(type);
  if (resources::isHuffmanType(type)) return resources::huffmanBound(size) + header;
  if (resources::isPairTreeType(type)) return resources::pairTreeBound(size) + header;
  return resources::refPackBound(size) + header;
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint16_t type = kTypes[data[0] % kTypes.size()];
  const common::ByteSpan input = fuzz::bytes(data + 1, size - 1);
  const std::array<std::uint8_t, 2> typeBytes = {static_cast<std::uint8_t>(type >> 8),
                                                 static_cast<std::uint8_t>(type)};
  const resources::compressionKind* kind = resources::compressionOf(typeBytes);
  fuzz::require(kind != nullptr, "every type has its row");
  const auto encoded = kind->encode(input, type);
  fuzz::require(encoded.has_value(), "inputs below 16 MiB encode");
  fuzz::require(encoded->size() <= bound(type, input.size()), "the stream keeps its bound");
  fuzz::require(resources::streamType(*encoded) == type, "the stream has the type asked for");
  const auto decoded = resources::decompress(*encoded);
  fuzz::require(decoded.has_value() && decoded->kind == kind, "the table decodes the stream");
  fuzz::require(std::ranges::equal(decoded->bytes, input), "the stream decodes to its input");
}
