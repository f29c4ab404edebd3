#include "common/json_members.hpp"

#include <cstdint>

#include "common/base64.hpp"
#include "common/utf8.hpp"

namespace common::json {

Result<Json> parse(ByteSpan text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& failure) {
    return failf("invalid JSON: {}", failure.what());
  }
}

const Json* member(const Json& object, std::string_view name) {
  const Json* found = nullptr;
  for (const auto& [key, value] : object.items()) {
    if (equalFold(key, name)) found = &value;
  }
  return found;
}

Result<std::int64_t> integerMember(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return 0;
  if (value->is_number_integer() && value->is_number_unsigned()) {
    if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return failf("{} is out of range", name);
    }
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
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
  if (!bytes) return std::unexpected(wrap(name, bytes.error()));
  return bytes;
}

}  // namespace common::json
