/*
 * Holds the parts of the reader that stay out of line: the search for NUL-terminated text and the
 * builders of the range errors. The inline reads call those builders with plain numbers once a
 * bounds check has failed.
 */
#include "common/byte_reader.hpp"

#include <cstring>

namespace common {

Result<std::string_view> ByteReader::text(std::size_t maxLength) {
  // The NUL may stand right behind maxLength bytes of text.
  const std::size_t window = maxLength < remaining() ? maxLength + 1 : remaining();
  const std::uint8_t* start = bytes_.data() + position_;
  // With maxLength 4 and 10 bytes left, the window is 5 bytes, so a NUL in the fifth is still
  // found.
  const auto* nul =
      window == 0 ? nullptr : static_cast<const std::uint8_t*>(std::memchr(start, 0, window));
  if (nul == nullptr) {
    // A window cut by maxLength is one byte larger than it, so this holds only when the data
    // itself ran out.
    if (window == remaining() && window <= maxLength) {
      return failf("text at offset {} runs to the end of the data without a NUL", position_);
    }
    return failf("text at offset {} is longer than {} bytes", position_, maxLength);
  }
  const auto length = static_cast<std::size_t>(nul - start);
  // Reached only on success, so a failed search leaves the cursor in place.
  position_ += length + 1;
  return asText(ByteSpan(start, length));
}

std::unexpected<Error> ByteReader::pastEnd(std::size_t count, std::size_t position,
                                           std::size_t size) {
  return failf("unexpected end of data: {} bytes needed at offset {}, {} left", count, position,
               size - position);
}

std::unexpected<Error> ByteReader::seekPastEnd(std::size_t offset, std::size_t size) {
  return failf("offset {} lies beyond the end of the data ({} bytes)", offset, size);
}

std::unexpected<Error> ByteReader::outside(std::size_t offset, std::size_t length,
                                           std::size_t size) {
  return failf("{} bytes at offset {} lie outside the data ({} bytes)", length, offset, size);
}

}  // namespace common
