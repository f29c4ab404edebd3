/*
 * Reads and writes a record's fields by name, with text as the common form. Get turns a name into
 * display text through the accessors, Set parses text and writes it to texts or the fixed block
 * raw, and Shows tells whether a Set is needed at all. The three share the helpers that recognise
 * names and their aliases, so a new field has to be added to both Get and Set, and to Shows if it
 * is a number. Previous-game records leave Get and Set at the first line.
 */
#include <algorithm>
#include <optional>

#include "common/quote.hpp"
#include "common/suggestion.hpp"
#include "fedata/fedata.hpp"
#include "fedata/fields_internal.hpp"
#include "fedata/layout.hpp"
#include "fedata/previous_record.hpp"

namespace fedata {

namespace {

// "price" is level 0, "upgrade_N_price" level N.
std::optional<int> priceLevel(std::string_view name) {
  if (name == "price") return 0;
  if (name == "upgrade_1_price") return 1;
  if (name == "upgrade_2_price") return 2;
  if (name == "upgrade_3_price") return 3;
  // No value means the name is not a price, so the caller goes on to the next kind of field.
  return std::nullopt;
}

bool isSerial(std::string_view name) {
  return name == "serial" || name == "serial_number";
}

bool isClass(std::string_view name) {
  return name == "class" || name == "car_class";
}

bool containsNul(std::string_view value) {
  return value.find('\0') != std::string_view::npos;
}

// Hands a parsed value to store, or passes the parse error on.
template <typename T, typename Store>
common::Status storeParsed(const common::Result<T>& parsed, Store store) {
  // Returning before store runs is what keeps the record unchanged when a value does not parse.
  if (!parsed) return std::unexpected(parsed.error());
  store(*parsed);
  return {};
}

}  // namespace

std::unexpected<common::Error> unknownField(std::string_view name) {
  return common::failf("unknown field {}; run trakker fedata fields{}", common::quote(name),
                       common::didYouMean(name, AllFields()));
}

std::uint8_t setBit(std::uint8_t value, std::uint8_t mask, bool enabled) {
  // The operands are promoted to int, hence the casts back to a byte. Clearing mask 0x10 in 0xF0
  // gives 0xE0 and leaves the other bits alone.
  return enabled ? static_cast<std::uint8_t>(value | mask)
                 : static_cast<std::uint8_t>(value & ~mask);
}

std::string yesNo(bool flag) {
  return flag ? "yes" : "no";
}

common::Result<std::string> File::Get(std::string_view name) const {
  if (Previous()) return previousGet(*this, name);
  if (const auto index = textIndex(name)) return texts[static_cast<std::size_t>(*index)];
  if (name == "car_id") return CarID();
  if (isSerial(name)) return std::to_string(Serial());
  if (isClass(name)) return ClassName();
  if (name == "police") return PoliceName();
  if (name == "bonus") return yesNo(Bonus());
  if (name == "upgradable") return yesNo(Upgradable());
  if (name == "dlc") return yesNo(DLC());
  if (name == "roof") return RoofName();
  if (name == "engine_location") return EngineLocationName();
  if (const auto level = priceLevel(name)) return std::to_string(UpgradePrice(*level));
  if (const auto rating = ratingField(name)) {
    return std::to_string(Rating(rating->category, rating->level));
  }
  return unknownField(name);
}

bool File::Shows(std::string_view name, std::string_view value) const {
  const auto shown = Get(name);
  // An unknown name gives false rather than an error, so that a following Set reports it.
  if (!shown) return false;
  // This match protects lossy fields: a police nibble of 0x30 is shown as "no", so importing that
  // "no" leaves the nibble as it was.
  if (*shown == value) return true;
  if (isSerial(name)) {
    // Compares numbers rather than spellings: " 7 " is trimmed by the parser and equals a stored
    // 7. A value that does not parse gives false, and Set then reports why.
    const auto serial = parseUint(name, value, 16);
    return serial && *serial == Serial();
  }
  if (const auto level = priceLevel(name)) {
    const auto price = parseInt(name, value);
    return price && *price == UpgradePrice(*level);
  }
  if (const auto rating = ratingField(name)) {
    const auto score = parseUint(name, value, 8);
    return score && *score == Rating(rating->category, rating->level);
  }
  return false;
}

common::Status File::Set(std::string_view name, std::string_view value) {
  if (Previous()) return refusePreviousSet(name);
  if (const auto index = textIndex(name)) {
    if (containsNul(value)) return common::failf("field {} must not contain a NUL byte", name);
    texts[static_cast<std::size_t>(*index)] = std::string(value);
    return {};
  }
  if (name == "car_id") {
    // CarID drops trailing NULs as padding, so a NUL typed at the end of an ID would not be read
    // back.
    if (containsNul(value)) return common::fail("field car_id must not contain a NUL byte");
    const common::ByteVector id = encodeLatin1(value);
    // The length is taken after encoding, because the limit counts Latin-1 bytes: "é" is two bytes
    // in UTF-8 but one here. The check comes before the field is cleared, so a refused ID leaves
    // the old one.
    if (id.size() > kCarIdSize) {
      return common::failf("field car_id holds at most 4 characters, got {}", common::quote(value));
    }
    std::uint8_t* field = raw.data() + kCarIdOffset;
    // Clearing first keeps the tail of a longer ID from showing: "XY" over "ABCD" must leave XY
    // and two NULs.
    std::fill_n(field, kCarIdSize, 0);
    std::ranges::copy(id, field);
    return {};
  }
  if (isSerial(name)) {
    // The width of 16 makes the parser refuse 65536 and above, so the cast below loses nothing.
    return storeParsed(parseUint(name, value, 16), [&](std::uint64_t serial) {
      common::writeLittleEndian16(raw.data() + kSerialOffset, static_cast<std::uint16_t>(serial));
    });
  }
  if (isClass(name)) {
    return storeParsed(parseClass(value), [&](std::uint8_t code) { raw[kClassOffset] = code; });
  }
  if (name == "police") {
    // Only the nibble changes: the bonus bit and the three unnamed bits below
    // the nibble are flags that real cars carry.
    return storeParsed(parsePolice(value), [&](std::uint8_t flag) {
      // For example, 0x2B with the flag 0x10 becomes 0x1B.
      raw[kFlagsOffset] = static_cast<std::uint8_t>((raw[kFlagsOffset] & ~kPoliceMask) | flag);
    });
  }
  if (name == "bonus") {
    return storeParsed(parseBool(name, value), [&](bool bonus) {
      raw[kFlagsOffset] = setBit(raw[kFlagsOffset], kBonusBit, bonus);
    });
  }
  if (name == "dlc") {
    return storeParsed(parseBool(name, value), [&](bool dlc) {
      raw[kRoofFlagsOffset] = setBit(raw[kRoofFlagsOffset], kDlcBit, dlc);
    });
  }
  if (name == "upgradable") {
    return storeParsed(parseBool(name, value), [&](bool upgradable) {
      // Inverted to match the stored bit: "yes" clears it and "no" sets it.
      raw[kRoofFlagsOffset] = setBit(raw[kRoofFlagsOffset], kNotUpgradableBit, !upgradable);
    });
  }
  if (name == "roof") {
    return storeParsed(parseRoof(value), [&](std::uint8_t roof) {
      // Clears just the roof bits, as the DLC and upgrade bits share the byte. The parser's limit
      // of 3 keeps the new code from spilling into them.
      raw[kRoofFlagsOffset] =
          static_cast<std::uint8_t>((raw[kRoofFlagsOffset] & ~kRoofMask) | roof);
    });
  }
  if (name == "engine_location") {
    return storeParsed(parseEngineLocation(value),
                       [&](std::uint8_t location) { raw[kEngineLocationOffset] = location; });
  }
  if (const auto level = priceLevel(name)) {
    return storeParsed(parseInt(name, value), [&](std::int32_t price) {
      // The cast keeps the bit pattern: -1 is stored as four 0xFF bytes, which readSigned32 turns
      // back into -1.
      common::writeLittleEndian32(raw.data() + priceOffset(*level),
                                  static_cast<std::uint32_t>(price));
    });
  }
  if (const auto rating = ratingField(name)) {
    return storeParsed(parseUint(name, value, 8), [&](std::uint64_t score) {
      // Written without a range check, so it relies on ratingField yielding only categories and
      // levels that compareOffset covers.
      raw[compareOffset(rating->category, rating->level)] = static_cast<std::uint8_t>(score);
    });
  }
  return unknownField(name);
}

}  // namespace fedata
