/*
 * Defines the byte types the rest of the code passes around, with helpers to join, reinterpret and
 * store bytes. The shared type pairs a view with a type-erased owner: copies and slices carry the
 * same owner along, so the storage lives until the last of them is gone. For borrowed bytes the
 * owner is null and the caller answers for the lifetime.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace common {

using ByteVector = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// Read-only bytes that either borrow a buffer the caller keeps alive or share
// ownership of the storage they point into (a vector, a file mapping).
class SharedBytes {
 public:
  SharedBytes() = default;
  static SharedBytes borrow(ByteSpan bytes) { return SharedBytes(nullptr, bytes); }
  static SharedBytes own(ByteVector bytes) {
    auto storage = std::make_shared<const ByteVector>(std::move(bytes));
    // The view is taken after the vector has moved into its shared home, so it points at the
    // storage that the owner keeps alive.
    const ByteSpan view(storage->data(), storage->size());
    return SharedBytes(std::move(storage), view);
  }
  // The bytes must stay valid for as long as owner lives, since nothing here ties the two
  // together.
  static SharedBytes share(std::shared_ptr<const void> owner, ByteSpan bytes) {
    return SharedBytes(std::move(owner), bytes);
  }

  // A part of these bytes that keeps the same owner alive; nothing when the
  // range does not lie inside them.
  std::optional<SharedBytes> slice(std::size_t offset, std::size_t length) const {
    // Subtracting instead of adding offset and length keeps huge values from wrapping round. With
    // 10 bytes, offset 8 and length 3 fail because 3 > 2, while offset 10 and length 0 give an
    // empty slice.
    if (offset > view_.size() || length > view_.size() - offset) return std::nullopt;
    return SharedBytes(owner_, view_.subspan(offset, length));
  }

  ByteSpan span() const { return view_; }
  const std::uint8_t* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  auto begin() const { return view_.begin(); }
  auto end() const { return view_.end(); }
  // The result is independent of the owner and may outlive it.
  ByteVector copy() const { return ByteVector(view_.begin(), view_.end()); }

 private:
  SharedBytes(std::shared_ptr<const void> owner, ByteSpan view)
      : owner_(std::move(owner)), view_(view) {}

  // Null for borrowed and default-made bytes.
  std::shared_ptr<const void> owner_;
  ByteSpan view_;
};

// Consecutive pieces of bytes in one buffer.
inline ByteVector joinBytes(std::span<const SharedBytes> pieces) {
  // Summing the sizes first lets the buffer be allocated once.
  std::size_t size = 0;
  for (const SharedBytes& piece : pieces) size += piece.size();
  ByteVector joined;
  joined.reserve(size);
  for (const SharedBytes& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
  return joined;
}

// The text borrows the bytes and need not end in a NUL, so it must not be handed on as a C string.
inline std::string_view asText(ByteSpan bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline ByteSpan asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// out must have room for four bytes; 0x01020304 is stored as 01 02 03 04.
inline void writeBigEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

inline void writeLittleEndian16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

// The shifts make the result independent of the machine's byte order: 0x01020304 is stored as 04
// 03 02 01.
inline void writeLittleEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value >> 16);
  out[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace common
