/*
 * Turns the stored bytes of a car record into typed values and display words, without changing the
 * record. Accessors that serve both games ask Previous() first and then read previousBytes; the
 * rest of the path reads the fixed block raw, at offsets from the layout headers. Code accessors
 * return the bare number and their name accessors put a word to it, falling back to
 * unknownCodeText. File::Get builds its answers on these results.
 */
#include <fmt/format.h>

#include "common/byte_reader.hpp"
#include "fedata/fedata.hpp"
#include "fedata/fields_internal.hpp"
#include "fedata/layout.hpp"
#include "fedata/previous_layout.hpp"
#include "fedata/previous_record.hpp"

namespace fedata {

namespace {

// Nibble values as they stand in the flags byte, not shifted down, so PoliceFlag can return the
// masked byte and PoliceName can compare it directly.
constexpr std::uint8_t kPoliceCar = 0x10;
constexpr std::uint8_t kMercedesFlag = 0x20;
constexpr std::uint8_t kFerrariFlag = 0xA0;

// The bytes are little-endian: 10 27 00 00 reads as 10000. A read that fails gives 0.
std::int32_t readSigned32(const std::array<std::uint8_t, kFixedSize>& raw, std::size_t offset) {
  return common::ByteReader(raw).from(offset).i32le().value_or(0);
}

}  // namespace

std::string unknownCodeText(std::uint8_t code) {
  // Two upper-case digits with a leading zero, so code 10 gives "unknown (0x0A)"; parseUnknownHex
  // reads this form back.
  return fmt::format("unknown (0x{:02X})", code);
}

// The previous game's classes: A 0, B 1, C 2.
std::string previousClassName(std::uint8_t code) {
  switch (code) {
    case 0:
      return "A";
    case 1:
      return "B";
    case 2:
      return "C";
    default:
      return unknownCodeText(code);
  }
}

// The numbering differs from previousClassName: code 2 is "A" here but "C" there, so a code means
// nothing without its game.
std::string ClassName(std::uint8_t code) {
  switch (code) {
    case 0:
      return "AAA";
    case 1:
      return "AA";
    case 2:
      return "A";
    case 3:
      return "B";
    default:
      return unknownCodeText(code);
  }
}

// Trailing NUL padding and blanks are not part of the ID.
std::string File::CarID() const {
  const common::ByteSpan field = Previous()
                                     ? common::ByteSpan(previousBytes).first(kCarIdSize)
                                     : common::ByteSpan(raw.data() + kCarIdOffset, kCarIdSize);
  // Trims from the end only, so blanks inside the ID stay, and a field of nothing but padding
  // gives an empty ID.
  std::size_t length = field.size();
  while (length > 0 && (field[length - 1] == 0 || field[length - 1] == ' ')) --length;
  return decodeLatin1(field.first(length));
}

std::uint16_t File::Serial() const {
  if (Previous()) return previousWord(*this, kPreviousSerialOffset);
  return common::ByteReader(raw).from(kSerialOffset).u16le().value_or(0);
}

std::uint8_t File::CarClass() const {
  if (Previous()) return previousByte(*this, kPreviousClassOffset);
  return raw[kClassOffset];
}

std::string File::ClassName() const {
  if (Previous()) return previousClassName(CarClass());
  // The qualifier is needed: inside the class the member ClassName, which takes no argument, hides
  // the free function.
  return fedata::ClassName(CarClass());
}

// A previous-game police car reads as ZELK's police nibble.
std::uint8_t File::PoliceFlag() const {
  if (Previous()) return previousWord(*this, kPreviousPoliceOffset) == 1 ? kPoliceCar : 0;
  return raw[kFlagsOffset] & kPoliceMask;
}

// Only 0x10 marks a police car; the maker-specific values are named, every
// other nibble reads as an ordinary car.
std::string File::PoliceName() const {
  switch (PoliceFlag()) {
    case kPoliceCar:
      return "yes";
    case kMercedesFlag:
      return "no (mercedes)";
    case kFerrariFlag:
      return "no (ferrari)";
    default:
      return "no";
  }
}

bool File::Bonus() const {
  return (raw[kFlagsOffset] & kBonusBit) != 0;
}

bool File::DLC() const {
  return (raw[kRoofFlagsOffset] & kDlcBit) != 0;
}

// The previous game's cars have no upgrades.
bool File::Upgradable() const {
  if (Previous()) return false;
  // The stored bit says the opposite of the result: set means not upgradable.
  return (raw[kRoofFlagsOffset] & kNotUpgradableBit) == 0;
}

std::uint8_t File::Roof() const {
  // The byte also carries the DLC and upgrade bits, so it must be masked before it is compared
  // with a roof code.
  return raw[kRoofFlagsOffset] & kRoofMask;
}

std::string File::RoofName() const {
  switch (Roof()) {
    case 0:
      return "solid";
    case 1:
      return "convertible";
    case 2:
      return "no roof";
    default:
      return unknownCodeText(Roof());
  }
}

std::uint8_t File::EngineLocation() const {
  return raw[kEngineLocationOffset];
}

std::string File::EngineLocationName() const {
  switch (EngineLocation()) {
    case 0:
      return "front";
    case 1:
      return "mid";
    case 2:
      return "rear";
    default:
      return unknownCodeText(EngineLocation());
  }
}

std::int32_t File::BasePrice() const {
  return readSigned32(raw, priceOffset(0));
}

// Level 0 is the base price; levels outside the four stored prices read as 0.
std::int32_t File::UpgradePrice(int level) const {
  if (level < 0 || level >= kPriceLevelCount) return 0;
  return readSigned32(raw, priceOffset(level));
}

std::uint8_t File::Rating(int category, int level) const {
  if (Previous()) {
    // The previous game has one rating per category, stored as consecutive bytes, so only level 0
    // exists. A 0 for a bad category or level looks the same as a stored 0.
    if (category < 0 || category >= kPreviousRatingCount || level != 0) return 0;
    return previousByte(*this, kPreviousRatingsOffset + static_cast<std::size_t>(category));
  }
  if (category < 0 || category >= kRatingCategoryCount) return 0;
  if (level < 0 || level >= kRatingLevelCount) return 0;
  return raw[compareOffset(category, level)];
}

std::string File::Manufacturer() const {
  // The fixed indexes here and below depend on texts keeping the offset-table order.
  return texts[0];
}

std::string File::CarName() const {
  return texts[2];
}

std::string File::PriceText() const {
  return texts[3];
}

}  // namespace fedata
