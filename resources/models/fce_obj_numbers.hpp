#pragma once

#include <charconv>
#include <cstring>

// The number texts of the OBJ files, written straight into a buffer that has
// room for kObjNumberRoom bytes at out; each returns the end of the text.
namespace resources::obj {

inline constexpr std::size_t kObjNumberRoom = 32;

// "%.17g"
inline char* writeDouble(char* out, double value) {
  return std::to_chars(out, out + kObjNumberRoom, value, std::chars_format::general, 17).ptr;
}

// The shortest digits that read back as the same float: plain for decimal
// exponents from -4 to 5, else "d.ddde+XX" with at least two exponent digits.
inline char* writeFloat(char* out, float value) {
  char scientific[kObjNumberRoom];
  char* const end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                  std::chars_format::scientific)
                        .ptr;
  const char* e = end - 4;  // "e+XX" unless the exponent has three digits
  while (*e != 'e') --e;
  int exponent = 0;
  for (const char* digit = e + 2; digit < end; ++digit) exponent = exponent * 10 + (*digit - '0');
  if (e[1] == '-') exponent = -exponent;
  if (exponent < -4 || exponent > 5) {
    std::memcpy(out, scientific, static_cast<std::size_t>(end - scientific));
    return out + (end - scientific);
  }
  const char* digits = scientific;
  if (*digits == '-') *out++ = *digits++;
  // The significant digits without the point: digits[0], then those behind it.
  char significant[12];
  std::size_t count = 0;
  significant[count++] = *digits;
  if (digits[1] == '.') {
    for (const char* digit = digits + 2; digit < e; ++digit) significant[count++] = *digit;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int zeros = -exponent - 1; zeros > 0; --zeros) *out++ = '0';
    std::memcpy(out, significant, count);
    return out + count;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  for (std::size_t i = 0; i < whole; ++i) *out++ = i < count ? significant[i] : '0';
  if (count > whole) {
    *out++ = '.';
    std::memcpy(out, significant + whole, count - whole);
    out += count - whole;
  }
  return out;
}

}  // namespace resources::obj
