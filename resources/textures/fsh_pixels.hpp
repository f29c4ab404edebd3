#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"

// The pixel formats of FSH images and their conversion to and from four bytes
// B, G, R, A, the order in which TGA stores a 32-bit pixel.
namespace resources {

// Format codes of an FSH image block.
inline constexpr std::uint8_t kFSHIndexed = 0x7B;  // "{": one byte into the local palette
inline constexpr std::uint8_t kFSH565 = 0x78;      // "x": 5-6-5 in 16 bits
inline constexpr std::uint8_t kFSH1555 = 0x7E;     // "~": 1-5-5-5 in 16 bits
inline constexpr std::uint8_t kFSH4444 = 0x6D;     // "m": 4-4-4-4 in 16 bits
inline constexpr std::uint8_t kFSHBGR = 0x7F;      // B, G, R bytes
inline constexpr std::uint8_t kFSHBGRA = 0x7D;     // "}": B, G, R, A bytes

// Bytes per pixel of a format code; 0 for a code that is not supported.
std::size_t fshStride(std::uint8_t code);

// One pixel of stride bytes (2, 3 or 4) into B, G, R, A. Strides 3 and 4 are
// copied whatever the kind (A is 255 for 3); for stride 2 the kind "m" is
// 4-4-4-4, "x" 5-6-5 and every other kind 1-5-5-5.
void decodePackedPixel(std::uint8_t* out, const std::uint8_t* in, std::size_t stride,
                       std::uint8_t kind);
// The reverse: B, G, R, A into one pixel of stride bytes; bits below a
// channel's width are dropped, and so is A for 5-6-5 and stride 3.
void encodePackedPixel(std::uint8_t* out, const std::uint8_t* in, std::size_t stride,
                       std::uint8_t kind);

// count pixels at once, with the same results as the one-pixel converters.
void decodePackedPixels(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                        std::size_t stride, std::uint8_t kind);
void encodePackedPixels(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                        std::size_t stride, std::uint8_t kind);

// The same conversions appended to out, which grows by the converted pixels
// only: no part of it is filled twice.
void appendDecodedPixels(common::ByteVector& out, const std::uint8_t* in, std::size_t count,
                         std::size_t stride, std::uint8_t kind);
void appendEncodedPixels(common::ByteVector& out, const std::uint8_t* in, std::size_t count,
                         std::size_t stride, std::uint8_t kind);

}  // namespace resources
