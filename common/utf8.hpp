#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded character. A byte that does not start valid UTF-8 decodes as
// kReplacementChar with size 1 and valid == false.
struct Rune {
  char32_t value;
  std::size_t size;
  bool valid;
};

Rune decodeRune(std::string_view text, std::size_t pos);
void appendRune(std::string& out, char32_t rune);
bool isValidUtf8(std::string_view text);
// Every byte that is not part of valid UTF-8 becomes U+FFFD.
std::string toValidUtf8(std::string_view text);

// Unicode simple case folding of one character.
char32_t simpleFold(char32_t rune);
// Names equal under simple case folding; a byte that is not valid UTF-8 only
// matches the same byte.
bool equalFold(std::string_view left, std::string_view right);
// Full Unicode lower-casing; bytes that are not valid UTF-8 are kept as they are.
std::string toLower(std::string_view text);
// ASCII-only lower-casing for words such as flag values and command options.
std::string asciiLower(std::string_view text);
// Unicode white space: the ASCII blanks and controls \t to \r, NEL, NBSP and
// the space separators.
bool isSpace(char32_t rune);
// Removes leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view text);

}  // namespace common
