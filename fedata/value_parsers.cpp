/*
 * Turns the text given for a field into the number its record stores, or into an error that names
 * the field and shows the text. Coded fields share parseCode, which tries a table of words, then
 * the unknown-code form, then a plain number; yes/no fields and integers have their own parsers.
 * Nothing here touches a record: callers get a value and store it themselves.
 */
#include <limits>
#include <span>

#include "common/integer_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "fedata/fields_internal.hpp"
#include "fedata/layout.hpp"

namespace fedata {

namespace {

struct Spelling {
  std::string_view word;
  std::uint8_t value;
};

constexpr Spelling kBoolWords[] = {
    {"1", 1}, {"yes", 1}, {"on", 1},  {"true", 1},  //
    {"0", 0}, {"no", 0},  {"off", 0}, {"false", 0},
};

// The position in the ranking is the stored code, with 0 for the fastest class.
constexpr Spelling kClassWords[] = {{"AAA", 0}, {"AA", 1}, {"A", 2}, {"B", 3}};

// The values are already in the upper nibble, where the flag is stored. Since words are tried
// before numbers, "1" means yes and gives 0x10, not the number 1.
constexpr Spelling kPoliceWords[] = {
    {"0", 0x00},       {"no", 0x00},         {"off", 0x00},          {"false", 0x00},
    {"1", 0x10},       {"yes", 0x10},        {"on", 0x10},           {"true", 0x10},
    {"police", 0x10},  {"mercedes", 0x20},   {"no_mercedes", 0x20},  {"no (mercedes)", 0x20},
    {"ferrari", 0xA0}, {"no_ferrari", 0xA0}, {"no (ferrari)", 0xA0},
};

constexpr Spelling kRoofWords[] = {
    {"solid", 0},   {"solid roof", 0}, {"solid_roof", 0}, {"convertible", 1},
    {"no roof", 2}, {"no_roof", 2},    {"none", 2},
};

constexpr Spelling kEngineWords[] = {{"front", 0}, {"mid", 1}, {"middle", 1}, {"rear", 2}};

// The highest value the two roof bits can hold. It is above the largest plain number accepted, 2,
// so that the unknown-code form can still set 3.
constexpr std::uint8_t kLargestRoofCode = 3;

// Returns the first entry that matches the whole text; a prefix of a word is not enough.
std::optional<std::uint8_t> matchWord(std::string_view text, std::span<const Spelling> words) {
  for (const Spelling& spelling : words) {
    if (common::equalFold(text, spelling.word)) return spelling.value;
  }
  return std::nullopt;
}

// A coded byte: one of the words, the unknown-code form, or an integer up to largest.
std::optional<std::uint8_t> parseCode(std::string_view value, std::span<const Spelling> words,
                                      std::uint8_t largest) {
  const std::string_view text = common::trimSpace(value);
  if (const auto word = matchWord(text, words)) return word;
  // The limit in largest does not apply to this form, which may give any byte. With a largest of
  // 3, "7" is refused but "unknown (0x07)" gives 7, so a caller that needs a tighter bound must
  // check the result itself.
  if (const auto code = parseUnknownHex(text)) return code;
  if (const auto number = common::parseUnsignedText(text, largest)) {
    return static_cast<std::uint8_t>(*number);
  }
  return std::nullopt;
}

// Returns -1 for any other character, which parseUnknownHex uses to find where the digits begin.
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::unexpected<common::Error> notAnInteger(std::string_view field, std::string_view value) {
  return common::failf("field {} expects an integer, got {}", field, common::quote(value));
}

// The text is a well-formed integer, so it is shown as typed without quotes.
std::unexpected<common::Error> outOfRange(std::string_view field, std::int64_t smallest,
                                          std::int64_t largest, std::string_view text) {
  return common::failf("field {} takes {} to {}, got {}", field, smallest, largest, text);
}

// A number below zero, which an unsigned field refuses for its range; "-0" is
// not one and stays a malformed unsigned value.
bool isNegativeNumber(std::string_view text) {
  // With the minus sign certain, a range error below can only mean a number under the 64-bit
  // minimum, which is negative too. Without this test, a huge positive number would also count as
  // negative.
  if (!text.starts_with('-')) return false;
  const auto number = common::parseSignedText(text, std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max());
  return number ? *number < 0 : number.error() == common::IntegerError::range;
}

}  // namespace

// Reads text such as "unknown (0x1F)": the ")" is cut off, "1F" is split from the prefix, and 1 *
// 16 + 15 gives 31. Anything that is not this form, or is above 0xFF, gives nullopt, so that
// parseCode can go on to try a number.
std::optional<std::uint8_t> parseUnknownHex(std::string_view value) {
  const std::string_view text = common::trimSpace(value);
  if (!text.ends_with(')')) return std::nullopt;
  const std::string_view inner = text.substr(0, text.size() - 1);
  // The prefix ends in "x", which is no hexadecimal digit, so the digits are the
  // run of hexadecimal characters before the ")".
  std::size_t digitsStart = inner.size();
  while (digitsStart > 0 && hexDigitValue(inner[digitsStart - 1]) >= 0) --digitsStart;
  const std::string_view digits = inner.substr(digitsStart);
  if (digits.empty() || !common::equalFold(inner.substr(0, digitsStart), "unknown (0x")) {
    return std::nullopt;
  }
  unsigned code = 0;
  for (const char digit : digits) {
    code = code * 16 + static_cast<unsigned>(hexDigitValue(digit));
    // Checked after every digit, so the value never exceeds 255 * 16 + 15 and cannot overflow
    // however many digits there are. Leading zeros do no harm.
    if (code > 0xFF) return std::nullopt;
  }
  return static_cast<std::uint8_t>(code);
}

common::Result<bool> parseBool(std::string_view field, std::string_view value) {
  // Only the listed words count; there is no number fallback, so "2" is an error.
  const auto flag = matchWord(common::trimSpace(value), kBoolWords);
  if (!flag)
    return common::failf("field {} expects yes or no, got {}", field, common::quote(value));
  return *flag != 0;
}

common::Result<std::uint64_t> parseUint(std::string_view field, std::string_view value, int bits) {
  // bits must be from 1 to 63: a shift by 64 is undefined, and the limit has to fit the signed
  // type used in the error message. For 16 bits it is 65535.
  const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
  const std::string_view text = common::trimSpace(value);
  const auto number = common::parseUnsignedText(text, largest);
  if (number) return *number;
  // For a 16-bit field "-5" is answered with the range 0 to 65535, as a number that is too large
  // would be, while "abc" is reported as no integer.
  if (number.error() == common::IntegerError::range || isNegativeNumber(text)) {
    return outOfRange(field, 0, static_cast<std::int64_t>(largest), text);
  }
  return notAnInteger(field, value);
}

common::Result<std::int32_t> parseInt(std::string_view field, std::string_view value) {
  constexpr std::int64_t smallest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
  const std::string_view text = common::trimSpace(value);
  const auto number = common::parseSignedText(text, smallest, largest);
  if (number) return static_cast<std::int32_t>(*number);
  // Text that is a number but does not fit 32 bits gets the allowed range in its error; other text
  // is reported as no integer.
  if (number.error() == common::IntegerError::range) {
    return outOfRange(field, smallest, largest, text);
  }
  return notAnInteger(field, value);
}

common::Result<std::uint8_t> parseClass(std::string_view value) {
  // The 3 bounds plain numbers only; a higher code given in the unknown-code form is returned as
  // it is.
  const auto code = parseCode(value, kClassWords, 3);
  if (!code) {
    return common::failf("field class expects AAA, AA, A, B or 0..3, got {}", common::quote(value));
  }
  return *code;
}

common::Result<std::uint8_t> parseRoof(std::string_view value) {
  const auto code = parseCode(value, kRoofWords, 2);
  // Catches what the unknown-code form lets through: a code of 4 or more would reach past the roof
  // bits into the DLC bit of the same byte.
  if (!code || *code > kLargestRoofCode) {
    return common::failf("field roof expects solid, convertible, no_roof or 0..2, got {}",
                         common::quote(value));
  }
  return *code;
}

common::Result<std::uint8_t> parseEngineLocation(std::string_view value) {
  // As for the class, the limit of 2 holds for plain numbers but not for the unknown-code form.
  const auto code = parseCode(value, kEngineWords, 2);
  if (!code) {
    return common::failf("field engine_location expects front, mid, rear or 0..2, got {}",
                         common::quote(value));
  }
  return *code;
}

common::Result<std::uint8_t> parsePolice(std::string_view value) {
  const auto flag = parseCode(value, kPoliceWords, 0xFF);
  if (!flag) {
    return common::failf(
        "field police expects yes, no, no_mercedes, no_ferrari or a raw flag, got {}",
        common::quote(value));
  }
  // Keeps the upper nibble only, since the lower part of that byte holds the bonus bit: a raw 161,
  // 0xA1, becomes 0xA0.
  return static_cast<std::uint8_t>(*flag & kPoliceMask);
}

}  // namespace fedata
