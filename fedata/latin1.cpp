/*
 * Converts record texts between Latin-1 bytes and UTF-8 strings. Decoding maps each byte to the
 * code point of the same value, so it has no failure case. Encoding walks the text rune by rune
 * and writes exactly one byte for each, while unstorableCharacters makes the same walk with the
 * same test and names what encoding would replace.
 */
#include <algorithm>

#include <fmt/format.h>

#include "common/utf8.hpp"
#include "fedata/fedata.hpp"

namespace fedata {

std::string decodeLatin1(common::ByteSpan bytes) {
  std::string text;
  // Only a starting size: bytes from 0x80 up take two bytes in UTF-8, so the string may still
  // grow.
  text.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) common::appendRune(text, byte);
  return text;
}

void appendLatin1(common::ByteWriter& out, std::string_view text) {
  constexpr std::uint8_t kUnrepresentable = '?';
  for (std::size_t position = 0; position < text.size();) {
    const common::Rune rune = common::decodeRune(text, position);
    // An invalid byte decodes with size 1, so each one becomes its own "?".
    const bool fits = rune.valid && rune.value <= 0xFF;
    out.u8(fits ? static_cast<std::uint8_t>(rune.value) : kUnrepresentable);
    position += rune.size;
  }
}

common::ByteVector encodeLatin1(std::string_view text) {
  common::ByteWriter bytes(text.size());
  appendLatin1(bytes, text);
  return bytes.take();
}

std::vector<std::string> unstorableCharacters(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t position = 0; position < text.size();) {
    const common::Rune rune = common::decodeRune(text, position);
    std::string named;
    if (!rune.valid) {
      named = fmt::format("byte 0x{:02X}", static_cast<std::uint8_t>(text[position]));
    } else if (rune.value > 0xFF) {
      named = fmt::format("{} (U+{:04X})", text.substr(position, rune.size),
                          static_cast<std::uint32_t>(rune.value));
    }
    // Each character is named once, in order of first appearance, however often it occurs.
    if (!named.empty() && std::ranges::find(found, named) == found.end()) found.push_back(named);
    position += rune.size;
  }
  return found;
}

}  // namespace fedata
