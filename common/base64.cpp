/*
 * Turns bytes into Base64 text and back, three bytes against four characters at a time. Both
 * directions share one alphabet: the encoder indexes it directly, and the decoder uses a reverse
 * table derived from it at compile time, so they can't drift apart. Full groups go through the
 * main loops, and a short last group is handled after them.
 */
#include "common/base64.hpp"

#include <array>
#include <cstdint>

namespace common {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Slots outside the alphabet hold -1, including the one for '=', so fill in any place but the end
// is rejected as an unexpected character.
constexpr std::array<std::int8_t, 256> decodingTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::int8_t value = 0; value < 64; ++value) {
    table[static_cast<unsigned char>(kAlphabet[value])] = value;
  }
  return table;
}

constexpr std::array<std::int8_t, 256> kValues = decodingTable();

}  // namespace

std::string base64(ByteSpan bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto at = [&bytes](std::size_t index) { return std::uint32_t{bytes[index]}; };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(kAlphabet[(group >> 6) & 63]);
    out.push_back(kAlphabet[group & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits. The single byte 0x4D gives group 0x4D0000, whose top
    // sextets 19 and 16 become "TQ", then "==".
    const std::uint32_t group = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0);
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

Result<ByteVector> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return fail("invalid base64: length is not a multiple of 4");
  std::size_t fill = 0;
  // The length is a nonzero multiple of four here, so the second-last character exists.
  if (!text.empty() && text.back() == '=') fill = text[text.size() - 2] == '=' ? 2 : 1;
  ByteVector out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < text.size() - fill; ++i) {
    const std::int8_t value = kValues[static_cast<unsigned char>(text[i])];
    if (value < 0) return failf("invalid base64: unexpected character at {}", i);
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
    }
  }
  // The last group: two characters give one byte, three give two.
  if (fill == 2) {
    // Two characters carry 12 bits for one byte. "TQ==" leaves 0x4D0 and yields 0x4D, while "TR=="
    // leaves 0x4D1 and is refused, so each byte string has a single accepted spelling.
    if ((group & 0x0F) != 0) return fail("invalid base64: stray bits before the fill");
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (fill == 1) {
    if ((group & 0x03) != 0) return fail("invalid base64: stray bits before the fill");
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}

}  // namespace common
