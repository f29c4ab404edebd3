// Fuzz target body for RefPack: any bytes must decode to a stream of at most
// the header's length or fail cleanly, and encoding any bytes must decode back
// to them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/refpack.hpp"
#include "resources/project/stream_header.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input(data, size);

  const auto decoded = resources::decodeRefPack(input);
  if (decoded) {
    // The output is exactly as long as the header says.
    const auto header = resources::readStreamHeader(input, "RefPack");
    if (!header || decoded->size() != header->unpackedSize) std::abort();
  }

  const auto encoded = resources::encodeRefPack(input);
  if (!encoded) {
    if (size < (std::size_t{1} << 24)) std::abort();
    return;
  }
  const auto roundTrip = resources::decodeRefPack(*encoded);
  if (!roundTrip || !std::equal(roundTrip->begin(), roundTrip->end(), input.begin(), input.end())) {
    std::abort();
  }
}
