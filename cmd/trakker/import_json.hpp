#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace trakker {

// A JSON value as the fedata import needs it: scalars keep their literal text,
// numbers exactly as written.
enum class JsonKind { string, number, boolean, null, object, array };

struct JsonMember {
  JsonKind kind = JsonKind::null;
  std::string text;  // the string, the number's literal text, or "true"/"false"
};

struct JsonObject {
  // Members in any order; a repeated name keeps its last value.
  std::map<std::string, JsonMember> members;
};

struct JsonDocument {
  JsonKind kind = JsonKind::null;
  JsonObject object;  // when kind is object
  // When kind is array: each element's kind, and its members when it is an object.
  std::vector<std::pair<JsonKind, JsonObject>> elements;
};

// Whether text is exactly one number of the JSON grammar.
bool isJsonNumber(std::string_view text);

// Reads the first JSON value of the bytes; whatever follows it is not examined.
common::Result<JsonDocument> readFirstJsonValue(common::ByteSpan bytes);

}  // namespace trakker
