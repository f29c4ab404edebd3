#pragma once

#include <cstddef>
#include <cstdint>

#include "fedata/fedata.hpp"

// Where the fields live in the fixed block of a record.
namespace fedata {

inline constexpr std::size_t kCarIdOffset = 274;
inline constexpr std::size_t kCarIdSize = 4;
inline constexpr std::size_t kSerialOffset = 798;
// Bonus bit and police nibble.
inline constexpr std::size_t kFlagsOffset = 890;
// Roof bits, DLC bit and the inverted upgradable bit.
inline constexpr std::size_t kRoofFlagsOffset = 891;
inline constexpr std::size_t kClassOffset = 898;
// No field reads or writes this byte; new records carry 10 there.
inline constexpr std::size_t kTemplateByteOffset = 904;
inline constexpr std::uint8_t kTemplateByteValue = 10;
inline constexpr std::size_t kRatingsOffset = 905;
// Base price, then the prices of upgrade levels 1 to 3.
inline constexpr std::size_t kPricesOffset = 926;
inline constexpr std::size_t kEngineLocationOffset = 955;
inline constexpr std::size_t kTextCountOffset = 958;
inline constexpr std::size_t kOffsetTableOffset = kFixedSize;

inline constexpr std::uint8_t kBonusBit = 0x01;
inline constexpr std::uint8_t kPoliceMask = 0xF0;
inline constexpr std::uint8_t kRoofMask = 0x03;
inline constexpr std::uint8_t kDlcBit = 0x04;
inline constexpr std::uint8_t kNotUpgradableBit = 0x40;

inline constexpr int kRatingCategoryCount = 5;
inline constexpr int kRatingLevelCount = 4;
inline constexpr int kPriceLevelCount = 4;

// The rating byte of a category (0..4) at an upgrade level (0..3).
constexpr std::size_t compareOffset(int category, int level) {
  return kRatingsOffset + 4 * static_cast<std::size_t>(category) + static_cast<std::size_t>(level);
}

// The signed 32-bit price of an upgrade level; level 0 is the base price.
constexpr std::size_t priceOffset(int level) {
  return kPricesOffset + 4 * static_cast<std::size_t>(level);
}

}  // namespace fedata
