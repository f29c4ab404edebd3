// Fuzz target body for Huffman streams: any bytes decode to exactly the
// header's unpacked size or fail cleanly.

#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/huffman.hpp"
#include "resources/project/stream_header.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto header = resources::readStreamHeader(input, "Huffman");
  // A run can make the 512 MiB a header may claim out of a few bytes; inputs
  // claiming more than 16 MiB would only slow the search down.
  if (header && header->unpackedSize > (std::size_t{1} << 24)) return;
  const auto decoded = resources::decodeHuffman(input);
  if (!decoded) return;
  fuzz::require(resources::isHuffmanType(header->type), "only Huffman types decode");
  fuzz::require(decoded->size() == header->unpackedSize, "the output has the header's size");
}
