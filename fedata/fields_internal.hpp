#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

// Helpers behind File::Get and File::Set: field names, display words and the
// parsers of the value spellings users may type.
namespace fedata {

// Text field name -> index in the offset table.
const std::map<std::string, int, std::less<>>& textIndexes();
std::optional<int> textIndex(std::string_view name);

struct RatingName {
  int category;
  int level;
};
// "rating_" + category is level 0; "rating_" + category + "_1", "_2" or "_3" that level.
std::optional<RatingName> ratingField(std::string_view name);

// "unknown field NAME; run trakker fedata fields", with the closest field name.
std::unexpected<common::Error> unknownField(std::string_view name);

std::uint8_t setBit(std::uint8_t value, std::uint8_t mask, bool enabled);
std::string yesNo(bool flag);
// The text shown for a code without a word, e.g. "unknown (0x07)".
std::string unknownCodeText(std::uint8_t code);

// Every parser trims the value first and matches words without regard to case.
// Error messages quote the value untrimmed and name the field as the caller spelled it.
common::Result<bool> parseBool(std::string_view field, std::string_view value);
// An unsigned integer of the given bit width (8 or 16). A number outside the
// field's range, negative ones included, is refused with the range.
common::Result<std::uint64_t> parseUint(std::string_view field, std::string_view value, int bits);
common::Result<std::int32_t> parseInt(std::string_view field, std::string_view value);
common::Result<std::uint8_t> parseClass(std::string_view value);
// A roof code 0 to 3: the roof holds two bits, so a larger unknown code is refused.
common::Result<std::uint8_t> parseRoof(std::string_view value);
common::Result<std::uint8_t> parseEngineLocation(std::string_view value);
// The police nibble: the low four bits of the value are dropped.
common::Result<std::uint8_t> parsePolice(std::string_view value);
// The "unknown (0x%02X)" form as Get prints it; nothing when the value is not
// in that form or its code does not fit a byte.
std::optional<std::uint8_t> parseUnknownHex(std::string_view value);

}  // namespace fedata
