/*
 * Converts between the text of a section's JSON file and the numbers stored in the section. On the
 * way in, readSectionJSON turns the parser's exceptions into a failed Result, and float32Value and
 * uint32Value then check one value at a time, with describe naming what stood in place of the
 * expected number. On the way out, writeFloat32 puts floats into the caller's writer, and
 * finishDocument, called last, takes the finished text from it as bytes.
 */
#include "resources/section_json.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include "common/quote.hpp"

namespace resources {

namespace {

// nlohmann/json messages begin with an identifier such as
// "[json.exception.parse_error.101] ", which means nothing to a user.
std::string readerMessage(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    // The cut ends behind the first "] ", which is two characters long; a message without it is
    // kept whole.
    const auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return common::escapeControls(what);
}

}  // namespace

common::Result<sectionJSON> readSectionJSON(common::ByteSpan text) {
  const std::string_view chars = common::asText(text);
  try {
    // The parser throws on malformed text, which includes empty text and anything but whitespace
    // after the first value. The catch keeps that exception from reaching callers.
    return sectionJSON::parse(chars.begin(), chars.end());
  } catch (const sectionJSON::exception& e) {
    return common::fail(readerMessage(e.what()));
  }
}

std::string describe(const sectionJSON& value) {
  switch (value.type()) {
    case sectionJSON::value_t::null:
      return "null";
    case sectionJSON::value_t::boolean:
      return "a boolean";
    case sectionJSON::value_t::string:
      return "a string";
    case sectionJSON::value_t::array:
      return "an array";
    case sectionJSON::value_t::object:
      return "an object";
    case sectionJSON::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case sectionJSON::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case sectionJSON::value_t::number_float:
      // The parser also stores integers beyond 64 bits as floats, such as 18446744073709551616, so
      // this wording covers them as well as fractions.
      return "a number that is not a 64-bit integer";
    default:
      return "an unreadable value";
  }
}

common::Result<float> float32Value(const sectionJSON& value) {
  if (!value.is_number()) return common::failf("expected a number, found {}", describe(value));
  // The reader keeps every other integer unsigned: a signed 0 was written "-0".
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() == 0) {
    // Converting the integer 0 would give +0.0 and lose the sign that the file states.
    return -0.0f;
  }
  // Integers above 2^24 may be rounded: 16777217 becomes 16777216.
  return value.get<float>();
}

// The number must be written as an integer: 1.0 is stored as a float and fails, as does -1.
// 4294967295 passes, while 4294967296 falls through both checks to the message.
common::Result<std::uint32_t> uint32Value(const sectionJSON& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(number);
    }
  }
  // "-0" is read as a signed integer.
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;
  return common::failf("expected an unsigned 32-bit integer, found {}", describe(value));
}

common::Status writeFloat32(common::JsonWriter& writer, float value) {
  // Both checks come before the writer is used, so a refused value adds nothing to the document.
  if (std::isnan(value)) return common::fail("cannot write the non-finite float NaN as JSON");
  if (std::isinf(value)) {
    return common::failf("cannot write the non-finite float {}Inf as JSON", value < 0 ? '-' : '+');
  }
  writer.float32(value);
  return {};
}

common::ByteVector finishDocument(common::JsonWriter& writer) {
  const std::string text = writer.finish();
  // The span only views the local text, so the bytes are copied into a vector that outlives it.
  const common::ByteSpan bytes = common::asBytes(text);
  return common::ByteVector(bytes.begin(), bytes.end());
}

}  // namespace resources
