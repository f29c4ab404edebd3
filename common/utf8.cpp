/*
 * Decodes and encodes UTF-8 and builds case folding, lower-casing and white-space trimming on top.
 * decodeRune is the base of the text walks: it reports a size of at least 1 even for an invalid
 * byte, so loops that add the size always end. What becomes of an invalid byte is each caller's
 * choice: toValidUtf8 replaces it, toLower keeps it, equalFold matches it only with itself and
 * trimSpace stops at it. Character categories and case mappings come from utf8proc.
 */
#include "common/utf8.hpp"

#include <array>

#include <utf8proc.h>

namespace common {

// pos must lie inside the text, since the lead byte is read unchecked. The lead gives the length
// and the top bits, and each following byte adds six more: E2 82 AC goes 0x2, 0x82, 0x20AC. A
// failure reports size 1 whatever the lead promised, so the bytes after it are looked at again; E2
// 82 before an "a" yields two invalid bytes and then the "a".
Rune decodeRune(std::string_view text, std::size_t pos) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const Rune invalid{kReplacementChar, 1, false};
  const unsigned char lead = byteAt(pos);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t size = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF, so they
  // are refused along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  if (text.size() - pos < size) return invalid;
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char next = byteAt(pos + i);
    if ((next & 0xC0) != 0x80) return invalid;
    value = (value << 6) | (next & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 80 is an overlong zero, ED A0 80 a surrogate,
  // and F4 90 80 80 would be 0x110000.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
  return {value, size, true};
}

// Does not check its argument, which must be at most 0x10FFFF. U+0130 becomes C4 B0: 0x130 >> 6 is
// 4, and the low six bits are 0x30.
void appendRune(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out.push_back(static_cast<char>(rune));
  } else if (rune < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else if (rune < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  }
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeRune(text, pos);
    if (!rune.valid) return false;
    pos += rune.size;
  }
  return true;
}

std::string toValidUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  // A replaced byte grows from one byte to three, so the extra 8 cover four of them before the
  // string has to grow.
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeRune(text, pos);
    appendRune(out, rune.value);
    pos += rune.size;
  }
  return out;
}

namespace {

// The full case folding of one character, as utf8proc's CASEFOLD mapping gives it.
struct Folding {
  std::array<utf8proc_int32_t, 4> runes{};
  utf8proc_ssize_t count = 0;
  bool operator==(const Folding& other) const {
    return count == other.count && runes == other.runes;
  }
};

Folding fullFold(char32_t rune) {
  Folding folding;
  int boundary = 0;
  folding.count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(rune), folding.runes.data(),
                                          folding.runes.size(), UTF8PROC_CASEFOLD, &boundary);
  // A negative count is an error from utf8proc, and one above 4 would not have fitted the array;
  // in both cases the character folds to itself.
  if (folding.count < 1 || folding.count > 4) {
    folding.count = 1;
    folding.runes = {static_cast<utf8proc_int32_t>(rune), 0, 0, 0};
  }
  return folding;
}

}  // namespace

char32_t simpleFold(char32_t rune) {
  if (rune < 0x80) return (rune >= 'A' && rune <= 'Z') ? rune + 32 : rune;
  const Folding full = fullFold(rune);
  if (full.count == 1) return static_cast<char32_t>(full.runes[0]);
  // Characters whose full folding expands (ß, ẞ, İ, ...) have a simple folding only
  // when their lower-case form folds the same way; otherwise they fold to themselves.
  const auto lower = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(rune)));
  // ẞ (U+1E9E) folds in full to "ss", and so does its lower case ß, so the result is ß. ß is its
  // own lower case and stays.
  if (lower != rune && fullFold(lower) == full) return lower;
  return rune;
}

namespace {

// A byte that is not valid UTF-8 becomes a value outside the Unicode range, so
// that it only equals the same byte.
char32_t foldKey(const Rune& rune, unsigned char byte) {
  // Byte 0xFF gives 0x1100FF, for example, which no decoded character can reach.
  return rune.valid ? simpleFold(rune.value) : 0x110000 + byte;
}

}  // namespace

bool equalFold(std::string_view left, std::string_view right) {
  std::size_t i = 0;
  std::size_t j = 0;
  // The two positions move separately, because equal characters may differ in length: the Kelvin
  // sign takes three bytes and matches a one-byte "k".
  while (i < left.size() && j < right.size()) {
    const auto a = static_cast<unsigned char>(left[i]);
    const auto b = static_cast<unsigned char>(right[j]);
    if (a < 0x80 && b < 0x80) {
      if (a != b && simpleFold(a) != simpleFold(b)) return false;
      ++i, ++j;
      continue;
    }
    const Rune ra = decodeRune(left, i);
    const Rune rb = decodeRune(right, j);
    if (foldKey(ra, a) != foldKey(rb, b)) return false;
    i += ra.size, j += rb.size;
  }
  // Both texts must be used up, or a prefix would count as equal.
  return i == left.size() && j == right.size();
}

std::string toLower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeRune(text, pos);
    if (!rune.valid) {
      out.push_back(text[pos]);
    } else if (rune.value == 0x130) {
      // The one unconditional lower-casing that yields two characters: İ -> i + combining dot.
      appendRune(out, 'i');
      appendRune(out, 0x307);
    } else {
      // Works without context, so a capital sigma becomes σ even at the end of a word.
      appendRune(
          out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(rune.value))));
    }
    pos += rune.size;
  }
  return out;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes from 0x80 up never match, so multi-byte characters pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool isSpace(char32_t rune) {
  switch (rune) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
      return true;
    default:
      // The line and paragraph separators have categories of their own, not ZS, and are therefore
      // named.
      return utf8proc_category(static_cast<utf8proc_int32_t>(rune)) == UTF8PROC_CATEGORY_ZS ||
             rune == 0x2028 || rune == 0x2029;
  }
}

// The result is a view into text and lives no longer than the bytes behind it. Text of nothing but
// white space gives an empty view, as the second loop never steps back past start.
std::string_view trimSpace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Rune rune = decodeRune(text, start);
    if (!rune.valid || !isSpace(rune.value)) break;
    start += rune.size;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last character.
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 &&
           end - begin < 4) {
      --begin;
    }
    const Rune rune = decodeRune(text, begin);
    // The size check keeps a stray byte at the end: for C2 A0 80 the step back reaches C2, which
    // decodes as a two-byte blank that stops short of end, so nothing is cut.
    if (!rune.valid || begin + rune.size != end || !isSpace(rune.value)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace common
