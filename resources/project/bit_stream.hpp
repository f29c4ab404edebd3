#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"

// Bit fields read and written most significant bit first, as the Huffman
// streams of texture containers hold them.
namespace resources {

// Hand-written: no Debian library reads MSB-first bit fields out of a bounded
// span. Never reads past the end of its bytes: bits past it peek as zeros and
// fail to read.
class BitReader {
 public:
  explicit BitReader(common::ByteSpan bytes) : bytes_(bytes) {}

  // The next 16 bits, zeros past the end, without consuming them.
  std::uint32_t peek16() {
    refill();
    return static_cast<std::uint32_t>(buffer_ >> 48);
  }

  // Consumes count bits (at most 32) into value; false when fewer are left.
  bool read(unsigned count, std::uint32_t& value) {
    refill();
    if (count > held_) return false;
    value = count == 0 ? 0 : static_cast<std::uint32_t>(buffer_ >> (64 - count));
    buffer_ = count == 0 ? buffer_ : buffer_ << count;
    held_ -= count;
    return true;
  }

 private:
  // Tops the buffer up to at least 57 bits while bytes are left.
  void refill() {
    while (held_ <= 56 && next_ < bytes_.size()) {
      buffer_ |= std::uint64_t{bytes_[next_++]} << (56 - held_);
      held_ += 8;
    }
  }

  common::ByteSpan bytes_;
  std::size_t next_ = 0;
  std::uint64_t buffer_ = 0;
  unsigned held_ = 0;
};

// Hand-written for the same reason: appends bit fields MSB first, the last
// byte padded with zero bits.
class BitWriter {
 public:
  // Appends the low count bits of value (count at most 32).
  void write(unsigned count, std::uint32_t value) {
    const std::uint64_t mask = (std::uint64_t{1} << count) - 1;
    buffer_ = (buffer_ << count) | (value & mask);
    held_ += count;
    while (held_ >= 8) {
      held_ -= 8;
      bytes_.push_back(static_cast<std::uint8_t>(buffer_ >> held_));
    }
  }

  common::ByteVector finish() {
    if (held_ > 0) write(8 - held_, 0);
    return std::move(bytes_);
  }

 private:
  common::ByteVector bytes_;
  // Fewer than 8 bits wait here between writes.
  std::uint64_t buffer_ = 0;
  unsigned held_ = 0;
};

}  // namespace resources
