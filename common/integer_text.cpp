/*
 * Turns integer text into 64-bit values, telling malformed text (syntax) from well-formed text
 * that does not fit (range). Both public functions hand the digits to parseMagnitude, which
 * settles base, underscores and 64-bit overflow, and then apply the caller's bounds. Only the
 * signed one strips a leading sign first; in the unsigned one a sign is a syntax error.
 */
#include "common/integer_text.hpp"

#include <limits>

namespace common {

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than any base used here, so the caller's digit >= base test rejects the character.
  return 99;
}

// Parses the magnitude without sign; a value above uint64 is a range error.
std::expected<std::uint64_t, IntegerError> parseMagnitude(std::string_view text) {
  if (text.empty()) return std::unexpected(IntegerError::syntax);
  unsigned base = 10;
  bool afterDigitOrPrefix = false;
  if (text.size() >= 2 && text[0] == '0') {
    const char marker = static_cast<char>(text[1] | 0x20);
    if (marker == 'x' || marker == 'b' || marker == 'o') {
      base = marker == 'x' ? 16 : marker == 'b' ? 2 : 8;
      text.remove_prefix(2);
      afterDigitOrPrefix = true;
      if (text.empty()) return std::unexpected(IntegerError::syntax);
    } else {
      // A bare leading zero means octal: "0755" gives 493 and "08" is a syntax error. The zero
      // stays in the text as a digit.
      base = 8;
    }
  }
  std::uint64_t value = 0;
  bool overflow = false;
  bool lastWasUnderscore = false;
  bool anyDigit = false;
  for (const char c : text) {
    if (c == '_') {
      // An underscore must follow a digit or a base prefix: "1_000" and "0x_ff" pass, "_1" and
      // "1__0" do not.
      if (!afterDigitOrPrefix || lastWasUnderscore) return std::unexpected(IntegerError::syntax);
      lastWasUnderscore = true;
      continue;
    }
    const int digit = digitValue(c);
    if (digit >= static_cast<int>(base)) return std::unexpected(IntegerError::syntax);
    lastWasUnderscore = false;
    afterDigitOrPrefix = true;
    anyDigit = true;
    // Tested before multiplying, which could wrap. After 1844674407370955161 in base 10, a 5 still
    // fits and a 6 does not. The loop goes on, so that a bad character later still counts as
    // syntax.
    if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) / base) {
      overflow = true;
    }
    value = value * base + static_cast<unsigned>(digit);
  }
  if (lastWasUnderscore || !anyDigit) return std::unexpected(IntegerError::syntax);
  if (overflow) return std::unexpected(IntegerError::range);
  return value;
}

}  // namespace

std::expected<std::uint64_t, IntegerError> parseUnsignedText(std::string_view text,
                                                             std::uint64_t maximum) {
  const auto value = parseMagnitude(text);
  if (!value) return value;
  if (*value > maximum) return std::unexpected(IntegerError::range);
  return value;
}

std::expected<std::int64_t, IntegerError> parseSignedText(std::string_view text,
                                                          std::int64_t minimum,
                                                          std::int64_t maximum) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const auto magnitude = parseMagnitude(text);
  if (!magnitude) return std::unexpected(magnitude.error());
  // Work in unsigned arithmetic so that the most negative value stays representable.
  if (negative) {
    // Adding 1 before negating avoids overflow at the lowest int64. A minimum of -128 gives 127 +
    // 1 = 128.
    const std::uint64_t limit = minimum >= 0 ? 0 : static_cast<std::uint64_t>(-(minimum + 1)) + 1;
    if (*magnitude > limit) return std::unexpected(IntegerError::range);
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  // A negative maximum would become a huge number in the cast, so it is ruled out first.
  if (maximum < 0 || *magnitude > static_cast<std::uint64_t>(maximum)) {
    return std::unexpected(IntegerError::range);
  }
  return static_cast<std::int64_t>(*magnitude);
}

}  // namespace common
