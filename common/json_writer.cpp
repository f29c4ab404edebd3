/*
 * Builds JSON text by appending to one string while a stack of open levels tracks nesting. Each
 * call that writes a value or a key first goes through beforeValue, which settles the comma, line
 * break and indentation from the innermost level's count. Calls must nest properly: a key directly
 * before each value in an object, an end for each begin, and finish last. Nothing here checks that
 * order. Quoting and float text live in two free functions that keep no state.
 */
#include "common/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "common/utf8.hpp"

namespace common {

// A value right after a key stays on the key's line and isn't counted, since the key has already
// taken the comma and raised the count. At the top level nothing is written, so a document doesn't
// start with a line break.
void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.count++ > 0) out_.push_back(',');
  newline(levels_.size());
}

void JsonWriter::newline(std::size_t depth) {
  out_.push_back('\n');
  out_.append(2 * depth, ' ');
}

void JsonWriter::beginObject() {
  beforeValue();
  out_.push_back('{');
  levels_.push_back({true, 0});
}

void JsonWriter::beginArray() {
  beforeValue();
  out_.push_back('[');
  levels_.push_back({false, 0});
}

// Needs an open level, as back() on an empty stack is undefined. The level is popped before the
// line break so that the closing bracket lines up with the line that opened it; an empty container
// stays on one line as {} or [].
void JsonWriter::end(char close) {
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.count > 0) newline(levels_.size());
  out_.push_back(close);
}

void JsonWriter::endObject() {
  end('}');
}
void JsonWriter::endArray() {
  end(']');
}

void JsonWriter::key(std::string_view name) {
  beforeValue();
  out_ += jsonQuote(name);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::string(std::string_view value) {
  beforeValue();
  out_ += jsonQuote(value);
}

void JsonWriter::number(std::int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::unsignedNumber(std::uint64_t value) {
  beforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::float32(float value) {
  beforeValue();
  out_ += float32Text(value);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

void JsonWriter::bytes(ByteSpan value) {
  beforeValue();
  out_.push_back('"');
  out_ += base64(value);
  out_.push_back('"');
}

void JsonWriter::document(std::string_view finished) {
  beforeValue();
  if (finished.ends_with('\n')) finished.remove_suffix(1);
  // Strings hold their line feeds escaped, so each one here is between values.
  const std::string indent(2 * levels_.size(), ' ');
  for (const char c : finished) {
    out_.push_back(c);
    if (c == '\n') out_ += indent;
  }
}

std::string JsonWriter::finish() {
  // The state is reset after the move, so the same writer can start another document.
  std::string document = std::move(out_);
  document.push_back('\n');
  out_.clear();
  levels_.clear();
  afterKey_ = false;
  return document;
}

std::string jsonQuote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeRune(text, pos);
    const char32_t c = rune.value;
    if (!rune.valid) {
      out += "\\ufffd";
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else if (c == 0x2028 || c == 0x2029) {
      out += c == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.substr(pos, rune.size));
    }
    pos += rune.size;
  }
  out.push_back('"');
  return out;
}

std::string float32Text(float value) {
  if (std::isnan(value) || std::isinf(value)) return "null";
  // Zero is handled before the magnitude test below, which would otherwise send it to exponent
  // notation.
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // The shortest digits that read back as the same float, then laid out in
  // plain notation for ordinary magnitudes and in exponent notation (1e-7,
  // 1e+21) for very small or very large ones.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const bool negative = text.front() == '-';
  const auto e = text.find('e');
  std::string digits;
  for (const char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits.push_back(c);
  }
  // stoi takes the sign and drops the padding zero, so "-07" becomes -7.
  const int exponent = std::stoi(std::string(text.substr(e + 1)));
  const float magnitude = std::fabs(value);

  std::string out = negative ? "-" : "";
  if (magnitude < 1e-6f || magnitude >= 1e21f) {
    out.push_back(digits[0]);
    if (digits.size() > 1) out.append(".").append(digits, 1);
    // Exponents here are at least 21 or negative, so never need a padding zero.
    out.append(exponent < 0 ? "e-" : "e+")
        .append(std::to_string(exponent < 0 ? -exponent : exponent));
    return out;
  }
  // For 1234.5 the digits are 12345 and the exponent 3, so the point goes after four digits. For
  // 0.001 pointAt is -2, which puts two zeros between "0." and the 1. For 100 the single digit 1
  // is filled up with two zeros to reach pointAt 3.
  const int pointAt = exponent + 1;  // digits before the decimal point
  if (pointAt <= 0) {
    out.append("0.").append(static_cast<std::size_t>(-pointAt), '0').append(digits);
  } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
    out.append(digits).append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    const auto whole = static_cast<std::size_t>(pointAt);
    out.append(digits, 0, whole).append(".").append(digits, whole);
  }
  return out;
}

}  // namespace common
