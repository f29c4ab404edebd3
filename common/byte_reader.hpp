#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace common {

// A cursor over borrowed bytes for parsers of binary formats. Every read checks
// that its bytes are there: a read past the end returns an error and leaves the
// cursor where it was. The errors name offsets within this reader's bytes;
// formats with their own messages test for the error and return theirs.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  ByteSpan span() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return position_ == bytes_.size(); }
  // The bytes from the cursor to the end.
  ByteSpan rest() const { return bytes_.subspan(position_); }

  Result<std::uint8_t> u8() { return read<std::uint8_t, 1, std::endian::little>(); }
  Result<std::uint16_t> u16le() { return read<std::uint16_t, 2, std::endian::little>(); }
  Result<std::uint16_t> u16be() { return read<std::uint16_t, 2, std::endian::big>(); }
  Result<std::uint32_t> u24le() { return read<std::uint32_t, 3, std::endian::little>(); }
  Result<std::uint32_t> u24be() { return read<std::uint32_t, 3, std::endian::big>(); }
  Result<std::uint32_t> u32le() { return read<std::uint32_t, 4, std::endian::little>(); }
  Result<std::uint32_t> u32be() { return read<std::uint32_t, 4, std::endian::big>(); }
  Result<std::int8_t> i8() { return read<std::int8_t, 1, std::endian::little>(); }
  Result<std::int16_t> i16le() { return read<std::int16_t, 2, std::endian::little>(); }
  Result<std::int16_t> i16be() { return read<std::int16_t, 2, std::endian::big>(); }
  Result<std::int32_t> i32le() { return read<std::int32_t, 4, std::endian::little>(); }
  Result<std::int32_t> i32be() { return read<std::int32_t, 4, std::endian::big>(); }
  Result<float> f32le() { return read<float, 4, std::endian::little>(); }
  Result<float> f32be() { return read<float, 4, std::endian::big>(); }

  // The next count bytes, borrowed from the reader's bytes.
  Result<ByteSpan> bytes(std::size_t count) {
    if (count > remaining()) [[unlikely]]
      return pastEnd(count, position_, size());
    const ByteSpan taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }

  // The bytes before the next NUL, at most maxLength of them; the cursor moves
  // past the NUL.
  Result<std::string_view> text(std::size_t maxLength);

  Status skip(std::size_t count) {
    if (count > remaining()) [[unlikely]]
      return pastEnd(count, position_, size());
    position_ += count;
    return {};
  }

  // Moves the cursor to an offset from the start; the end itself is allowed.
  Status seek(std::size_t offset) {
    if (offset > bytes_.size()) [[unlikely]]
      return seekPastEnd(offset, size());
    position_ = offset;
    return {};
  }

  // A reader over the same bytes with its cursor at offset (counted from the
  // start); at the end when offset lies beyond them, so that every read from it
  // fails. For a number at a known place: ByteReader(bytes).from(8).u32le().
  ByteReader from(std::size_t offset) const {
    ByteReader moved(bytes_);
    moved.position_ = offset < bytes_.size() ? offset : bytes_.size();
    return moved;
  }

  // A reader of its own over length bytes from offset (counted from the start,
  // whatever the cursor), if they lie wholly inside these bytes.
  Result<ByteReader> sub(std::size_t offset, std::size_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) [[unlikely]] {
      return outside(offset, length, size());
    }
    return ByteReader(bytes_.subspan(offset, length));
  }

 private:
  template <typename T, std::size_t Width, std::endian Order>
  Result<T> read() {
    if (remaining() < Width) [[unlikely]]
      return pastEnd(Width, position_, size());
    const std::uint8_t* at = bytes_.data() + position_;
    position_ += Width;
    // Unrolled at compile time, so that the compiler sees one load and, for
    // the other byte order, one byte swap.
    const std::uint32_t value = [at]<std::size_t... I>(std::index_sequence<I...>) {
      return ((std::uint32_t{at[I]} << (8 * (Order == std::endian::little ? I : Width - 1 - I))) |
              ...);
    }
    (std::make_index_sequence<Width>{});
    if constexpr (std::is_same_v<T, float>) {
      return std::bit_cast<float>(value);
    } else {
      return static_cast<T>(value);
    }
  }

  // Out of line and given plain values, so that the reader's address does not
  // escape and its cursor can stay in a register through a parsing loop.
  [[gnu::cold]] static std::unexpected<Error> pastEnd(std::size_t count, std::size_t position,
                                                      std::size_t size);
  [[gnu::cold]] static std::unexpected<Error> seekPastEnd(std::size_t offset, std::size_t size);
  [[gnu::cold]] static std::unexpected<Error> outside(std::size_t offset, std::size_t length,
                                                      std::size_t size);

  ByteSpan bytes_;
  std::size_t position_ = 0;
};

}  // namespace common
