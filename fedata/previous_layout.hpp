#pragma once

#include <cstddef>
#include <cstdint>

// Where the fields live in a record of the previous game of the series: a car
// ID, u16 words, four rating bytes and an offset table of 40 texts.
namespace fedata {

inline constexpr std::size_t kPreviousCarIdOffset = 0x00;
inline constexpr std::size_t kPreviousMarkOffset = 0x04;
inline constexpr std::uint16_t kPreviousMark = 9;
inline constexpr std::size_t kPreviousClassOffset = 0x0A;
inline constexpr std::size_t kPreviousPoliceOffset = 0x10;
inline constexpr std::size_t kPreviousSerialOffset = 0x18;
// Acceleration, top speed, handling, braking; no overall rating.
inline constexpr std::size_t kPreviousRatingsOffset = 0x28;
inline constexpr int kPreviousRatingCount = 4;
// 0x2C (a byte) and 0x2D (a u16) are not understood; they stay in the kept bytes.
inline constexpr std::size_t kPreviousOffsetTableOffset = 0x2F;
inline constexpr std::size_t kPreviousTextCount = 40;
inline constexpr std::size_t kPreviousHeaderSize =
    kPreviousOffsetTableOffset + 4 * kPreviousTextCount;  // 0xCF, where the texts start
// ZELK's record has dynamic_stability after tires; the previous game's texts
// are ZELK's without it, in the same order.
inline constexpr std::size_t kPreviousMissingText = 17;

constexpr std::size_t zelkTextIndex(std::size_t previousIndex) {
  return previousIndex < kPreviousMissingText ? previousIndex : previousIndex + 1;
}

}  // namespace fedata
