/*
 * Typed reads from parsed JSON, written once for Json and once for Json32. A caller parses the
 * text, then asks for members by name; the typed reads find theirs through member, so letter case
 * never matters to them. An absent member becomes a zero value, while one of the wrong type is an
 * error that names it. bytesMember builds on textMember, and float32Value and uint32Value convert
 * a value already in hand, using describe to say what was found instead.
 */
#include "common/json_members.hpp"

#include <cstdint>
#include <limits>

#include "common/base64.hpp"
#include "common/utf8.hpp"

namespace common::json {

Result<Json> parse(ByteSpan text) {
  // The library throws for malformed text and for numbers beyond a double alike; catching its base
  // class turns both into a Result.
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& failure) {
    return failf("invalid JSON: {}", failure.what());
  }
}

// The pointer leads into object, so it holds only while object lives unchanged. Json keeps its
// keys sorted by byte, so the last match is the last in that order, not in the text:
// {"name":1,"Name":2} gives 1, because "Name" sorts first.
const Json* member(const Json& object, std::string_view name) {
  const Json* found = nullptr;
  for (const auto& [key, value] : object.items()) {
    if (equalFold(key, name)) found = &value;
  }
  return found;
}

Result<std::int64_t> integerMember(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  // Absent and an explicit 0 look the same to the caller; a member that is present but null fails
  // below.
  if (value == nullptr) return 0;
  if (value->is_number_integer() && value->is_number_unsigned()) {
    // Compared while still unsigned: cast first, 9223372036854775808 would turn into the lowest
    // negative number and pass.
    if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return failf("{} is out of range", name);
    }
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  // Only signed values arrive here, in practice the negative ones. 1.0 is stored as a float and is
  // refused below.
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return failf("{} must be an integer", name);
}

Result<std::string> textMember(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return std::string();
  if (!value->is_string()) return failf("{} must be a string", name);
  return value->get<std::string>();
}

Result<bool> booleanMember(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return failf("{} must be true or false", name);
  return value->get<bool>();
}

Result<ByteVector> bytesMember(const Json& object, std::string_view name) {
  auto text = textMember(object, name);
  if (!text) return std::unexpected(text.error());
  auto bytes = decodeBase64(*text);
  // textMember's error already names the member; the decoder sees only the text, so its error has
  // the name added.
  if (!bytes) return std::unexpected(wrap(name, bytes.error()));
  return bytes;
}

}  // namespace common::json

namespace common::json {

namespace {

// One rule for both document types.
template <typename Document>
const Document* memberOf(const Document& object, std::string_view name) {
  // No early exit, so a later match replaces an earlier one. In Json32 the order is that of the
  // text: {"size":1,"Size":2} gives 2.
  const Document* found = nullptr;
  for (const auto& [key, value] : object.items()) {
    if (equalFold(key, name)) found = &value;
  }
  return found;
}

}  // namespace

Result<Json32> parse32(ByteSpan text) {
  // Floats are read at 32-bit width, so 1e39 ends up in the catch although a double could hold it.
  try {
    return Json32::parse(text.begin(), text.end());
  } catch (const Json32::exception& failure) {
    return failf("invalid JSON: {}", failure.what());
  }
}

const Json32* member(const Json32& object, std::string_view name) {
  return memberOf(object, name);
}

Result<std::int64_t> integerMember(const Json32& object, std::string_view name) {
  const Json32* value = member(object, name);
  if (value == nullptr) return 0;
  if (value->is_number_unsigned()) {
    if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return failf("{} is out of range", name);
    }
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return failf("{} must be an integer", name);
}

Result<std::string> textMember(const Json32& object, std::string_view name) {
  const Json32* value = member(object, name);
  if (value == nullptr) return std::string();
  if (!value->is_string()) return failf("{} must be a string", name);
  return value->get<std::string>();
}

Result<bool> booleanMember(const Json32& object, std::string_view name) {
  const Json32* value = member(object, name);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return failf("{} must be true or false", name);
  return value->get<bool>();
}

Result<ByteVector> bytesMember(const Json32& object, std::string_view name) {
  auto text = textMember(object, name);
  if (!text) return std::unexpected(text.error());
  auto bytes = decodeBase64(*text);
  if (!bytes) return std::unexpected(wrap(name, bytes.error()));
  return bytes;
}

std::string describe(const Json32& value) {
  switch (value.type()) {
    case Json32::value_t::null:
      return "null";
    case Json32::value_t::boolean:
      return "a boolean";
    case Json32::value_t::string:
      return "a string";
    case Json32::value_t::array:
      return "an array";
    case Json32::value_t::object:
      return "an object";
    case Json32::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json32::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    // Also reached by whole numbers too large for 64 bits, such as 18446744073709551616, which the
    // parser stores as a float.
    case Json32::value_t::number_float:
      return "a number that is not a 64-bit integer";
    default:
      return "an unreadable value";
  }
}

Result<float> float32Value(const Json32& value) {
  if (!value.is_number()) return failf("expected a number, found {}", describe(value));
  // The reader keeps every other integer unsigned: a signed 0 was written "-0".
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() == 0) {
    return -0.0f;
  }
  // Integers are rounded to the nearest float: 16777217 becomes 16777216.
  return value.get<float>();
}

Result<std::uint32_t> uint32Value(const Json32& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Tested at 64 bits, because narrowing 4294967296 first would give 0. A larger number falls
    // through to the error, which shows its value.
    if (number <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(number);
    }
  }
  // "-0" is read as a signed integer.
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;
  return failf("expected an unsigned 32-bit integer, found {}", describe(value));
}

}  // namespace common::json
