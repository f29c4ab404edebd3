// Fuzz target body for the table of compressions: any bytes are recognised as
// one compression and decoded to its header's size, or refused cleanly.

#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/stream_header.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto header = resources::readStreamHeader(input, "stream");
  // Claims past 16 MiB only slow the search down (see huffman_decode).
  if (header && header->unpackedSize > (std::size_t{1} << 24)) return;
  const auto decoded = resources::decompress(input);
  if (!decoded) return;
  fuzz::require(decoded->kind == resources::compressionOf(input), "the stream's own row decodes");
  fuzz::require(decoded->bytes.size() == header->unpackedSize, "the output has the header's size");
}
