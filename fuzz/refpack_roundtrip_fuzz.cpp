// Fuzz target body for RefPack compression: any bytes compress to a stream no
// longer than refPackBound, with the header the game's containers carry, that
// decodes back to exactly those bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/refpack.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto encoded = resources::encodeRefPack(input);
  fuzz::require(encoded.has_value(), "inputs below 16 MiB encode");
  fuzz::require(encoded->size() <= resources::refPackBound(size), "the stream keeps its bound");
  fuzz::require((*encoded)[0] == 0x10 && (*encoded)[1] == 0xFB, "the header is 10 FB");
  const auto decoded = resources::decodeRefPack(*encoded);
  fuzz::require(decoded.has_value(), "the stream decodes");
  fuzz::require(std::equal(decoded->begin(), decoded->end(), input.begin(), input.end()),
                "the stream decodes to its input");
}
