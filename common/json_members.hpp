#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/bytes.hpp"
#include "common/error.hpp"

// Reading the program's own JSON files into records: keys in any order and of
// any letter case, unknown keys ignored, an absent member left at zero.
namespace common::json {

using Json = nlohmann::json;

// The document, or "invalid JSON: ..." with the parser's reason.
Result<Json> parse(ByteSpan text);

// The first JSON value of text, with every number kept as the literal text it
// was written as (numberLiteral gives it back), so that a number passes on
// exactly as typed; whatever follows the value is not examined. Fails with
// "invalid JSON: ..." and the parser's reason.
Result<Json> parseFirstKeepingNumbers(ByteSpan text);
// The literal text of a number read by parseFirstKeepingNumbers; nothing for
// any other value.
std::optional<std::string> numberLiteral(const Json& value);
// Whether text is exactly one number of the JSON grammar.
bool isJsonNumber(std::string_view text);

// The member of an object whose key equals name without regard to case; the
// last one when several do.
const Json* member(const Json& object, std::string_view name);

Result<std::int64_t> integerMember(const Json& object, std::string_view name);
Result<std::string> textMember(const Json& object, std::string_view name);
Result<bool> booleanMember(const Json& object, std::string_view name);
// A Base64 text member.
Result<ByteVector> bytesMember(const Json& object, std::string_view name);

// Collects the first error of a series of reads.
class Reader {
 public:
  template <typename T>
  void read(T& field, Result<T> value) {
    if (!value) {
      if (!error_) error_ = value.error();
      return;
    }
    field = std::move(*value);
  }
  const std::optional<Error>& error() const { return error_; }

 private:
  std::optional<Error> error_;
};

// An array member read element by element; null or absent gives no elements.
template <typename T, typename ReadOne>
Result<std::vector<T>> listMember(const Json& object, std::string_view name, ReadOne readOne) {
  const Json* list = member(object, name);
  std::vector<T> items;
  if (list == nullptr || list->is_null()) return items;
  if (!list->is_array()) return failf("{} must be an array", name);
  for (const Json& element : *list) {
    auto item = readOne(element);
    if (!item) return std::unexpected(wrap(name, item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace common::json

namespace common::json {

// A document whose fractional numbers are read straight into 32-bit floats, so
// that the shortest text written for a float reads back as that float and a
// number beyond their range is refused instead of rounded twice through
// double. Members stay in document order, so that of two keys that differ only
// in letter case the later one counts.
using Json32 = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                    std::int64_t, std::uint64_t, float>;

// The document, or "invalid JSON: ..." with the parser's reason.
Result<Json32> parse32(ByteSpan text);
// The reads above, for such a document.
const Json32* member(const Json32& object, std::string_view name);
Result<std::int64_t> integerMember(const Json32& object, std::string_view name);
Result<std::string> textMember(const Json32& object, std::string_view name);
Result<bool> booleanMember(const Json32& object, std::string_view name);
Result<ByteVector> bytesMember(const Json32& object, std::string_view name);

// What a value is, for messages: "a string", "null", "an integer" with its
// value, and so on.
std::string describe(const Json32& value);
// A number of any form as the nearest 32-bit float; anything else fails.
Result<float> float32Value(const Json32& value);
// An integer in 0 to 4294967295; anything else fails.
Result<std::uint32_t> uint32Value(const Json32& value);

// An array member of such a document read element by element; null or absent
// gives no elements.
template <typename T, typename ReadOne>
Result<std::vector<T>> listMember(const Json32& object, std::string_view name, ReadOne readOne) {
  const Json32* list = member(object, name);
  std::vector<T> items;
  if (list == nullptr || list->is_null()) return items;
  if (!list->is_array()) return failf("{} must be an array", name);
  items.reserve(list->size());
  for (const Json32& element : *list) {
    auto item = readOne(element);
    if (!item) return std::unexpected(wrap(name, item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace common::json
