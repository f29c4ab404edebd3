#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "common/bytes.hpp"

namespace common {

// Appends the fields of a binary format to a growing buffer. Fields whose value
// is known only later (sizes, offsets, counts) are reserved as slots and
// patched when the value is known.
class ByteWriter {
 public:
  // Width bytes at a fixed offset of the output, written as zeros by reserve.
  template <std::size_t Width>
  class Slot {
   public:
    std::size_t offset() const { return offset_; }

   private:
    friend class ByteWriter;
    explicit Slot(std::size_t offset) : offset_(offset) {}
    std::size_t offset_;
  };

  ByteWriter() = default;
  // Reserves room for the expected output size up front.
  explicit ByteWriter(std::size_t capacity) { buffer_.reserve(capacity); }

  std::size_t size() const { return buffer_.size(); }
  ByteSpan view() const { return buffer_; }
  // The output; the writer is left empty.
  ByteVector take() { return std::exchange(buffer_, {}); }

  // The 24-bit writes keep the low 24 bits of the value.
  void u8(std::uint8_t value) { buffer_.push_back(value); }
  void u16le(std::uint16_t value) { store<2, std::endian::little>(grow(2), value); }
  void u16be(std::uint16_t value) { store<2, std::endian::big>(grow(2), value); }
  void u24le(std::uint32_t value) { store<3, std::endian::little>(grow(3), value); }
  void u24be(std::uint32_t value) { store<3, std::endian::big>(grow(3), value); }
  void u32le(std::uint32_t value) { store<4, std::endian::little>(grow(4), value); }
  void u32be(std::uint32_t value) { store<4, std::endian::big>(grow(4), value); }
  void i8(std::int8_t value) { u8(static_cast<std::uint8_t>(value)); }
  void i16le(std::int16_t value) { u16le(static_cast<std::uint16_t>(value)); }
  void i16be(std::int16_t value) { u16be(static_cast<std::uint16_t>(value)); }
  void i32le(std::int32_t value) { u32le(static_cast<std::uint32_t>(value)); }
  void i32be(std::int32_t value) { u32be(static_cast<std::uint32_t>(value)); }
  void f32le(float value) { u32le(std::bit_cast<std::uint32_t>(value)); }
  void f32be(float value) { u32be(std::bit_cast<std::uint32_t>(value)); }

  void bytes(ByteSpan data) { buffer_.insert(buffer_.end(), data.begin(), data.end()); }
  // count copies of the fill byte.
  void pad(std::size_t count, std::uint8_t fill = 0) { buffer_.resize(size() + count, fill); }
  // Pads up to the next multiple of alignment (no bytes when already there).
  void alignTo(std::size_t alignment, std::uint8_t fill = 0) {
    if (alignment > 1) pad((alignment - size() % alignment) % alignment, fill);
  }

  template <std::size_t Width>
  Slot<Width> reserve() {
    static_assert(Width >= 1 && Width <= 4);
    const Slot<Width> slot(size());
    pad(Width);
    return slot;
  }
  // A slot belongs to the writer that reserved it: patching one that lies
  // outside the output (another writer's, or one from before take) is a
  // programming error and ends the program.
  void patchU8(Slot<1> slot, std::uint8_t value) { *at(slot) = value; }
  void patchU16le(Slot<2> slot, std::uint16_t value) {
    store<2, std::endian::little>(at(slot), value);
  }
  void patchU16be(Slot<2> slot, std::uint16_t value) {
    store<2, std::endian::big>(at(slot), value);
  }
  void patchU24le(Slot<3> slot, std::uint32_t value) {
    store<3, std::endian::little>(at(slot), value);
  }
  void patchU24be(Slot<3> slot, std::uint32_t value) {
    store<3, std::endian::big>(at(slot), value);
  }
  void patchU32le(Slot<4> slot, std::uint32_t value) {
    store<4, std::endian::little>(at(slot), value);
  }
  void patchU32be(Slot<4> slot, std::uint32_t value) {
    store<4, std::endian::big>(at(slot), value);
  }

 private:
  template <std::size_t Width, std::endian Order>
  static void store(std::uint8_t* out, std::uint32_t value) {
    // Unrolled at compile time, so that the compiler sees one store.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((out[I] = static_cast<std::uint8_t>(
            value >> (8 * (Order == std::endian::little ? I : Width - 1 - I)))),
       ...);
    }
    (std::make_index_sequence<Width>{});
  }

  std::uint8_t* grow(std::size_t count) {
    const std::size_t offset = size();
    buffer_.resize(offset + count);
    return buffer_.data() + offset;
  }

  template <std::size_t Width>
  std::uint8_t* at(Slot<Width> slot) {
    if (slot.offset_ > size() || Width > size() - slot.offset_) [[unlikely]]
      std::abort();
    return buffer_.data() + slot.offset_;
  }

  ByteVector buffer_;
};

}  // namespace common
