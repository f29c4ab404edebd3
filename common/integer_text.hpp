#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

namespace common {

enum class IntegerError { syntax, range };

// Integer text as users type it: decimal, "0x"/"0X" hexadecimal, "0b"/"0B"
// binary, "0o"/"0O" octal, or a leading "0" for octal; single underscores may
// separate digits or follow the prefix. parseSignedText also takes one leading
// "+" or "-". Values outside [minimum, maximum] are range errors.
std::expected<std::uint64_t, IntegerError> parseUnsignedText(std::string_view text,
                                                             std::uint64_t maximum);
std::expected<std::int64_t, IntegerError> parseSignedText(std::string_view text,
                                                          std::int64_t minimum,
                                                          std::int64_t maximum);

}  // namespace common
