// The JSON reader of fedata import: the first JSON value of the input, with
// every number kept as the literal text it was written as; then the decoded
// objects' members stored with Set in a record, as the import does.
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cmd/trakker/fedata_exchange.hpp"
#include "cmd/trakker/import_json.hpp"
#include "fedata/fedata.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

void checkNumbers(const trakker::JsonObject& object) {
  for (const auto& [name, member] : object.members) {
    if (member.kind != trakker::JsonKind::number) continue;
    fuzz::require(trakker::isJsonNumber(member.text), "a number's text is one JSON number");
  }
}

trakker::JsonKind kindOf(const nlohmann::json& value) {
  using trakker::JsonKind;
  if (value.is_string()) return JsonKind::string;
  if (value.is_number()) return JsonKind::number;
  if (value.is_boolean()) return JsonKind::boolean;
  if (value.is_object()) return JsonKind::object;
  if (value.is_array()) return JsonKind::array;
  return JsonKind::null;
}

// The members as a plain JSON parser sees them: same kinds, same strings and
// booleans, numbers of the same value.
bool sameMembers(const trakker::JsonObject& object, const nlohmann::json& expected) {
  if (object.members.size() != expected.size()) return false;
  for (const auto& [name, value] : expected.items()) {
    const auto found = object.members.find(name);
    if (found == object.members.end() || found->second.kind != kindOf(value)) return false;
    const std::string& text = found->second.text;
    if (value.is_string() && text != value.get<std::string>()) return false;
    if (value.is_boolean() && text != (value.get<bool>() ? "true" : "false")) return false;
    if (value.is_number() && std::strtod(text.c_str(), nullptr) != value.get<double>())
      return false;
  }
  return true;
}

// When the input is exactly one JSON value that a plain parser reads (no
// number beyond a double), the document must say what that parser says.
void compareWithPlainParser(const trakker::JsonDocument& document, std::string_view input) {
  const auto expected = nlohmann::json::parse(input, nullptr, /*allow_exceptions=*/false);
  if (expected.is_discarded()) return;
  fuzz::require(document.kind == kindOf(expected), "the document has the value's kind");
  if (expected.is_object()) {
    fuzz::require(sameMembers(document.object, expected), "an object's members are read");
  }
  if (!expected.is_array()) return;
  fuzz::require(document.elements.size() == expected.size(), "an array's elements are read");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [kind, object] = document.elements[i];
    fuzz::require(kind == kindOf(expected[i]), "an element has the value's kind");
    if (kind == trakker::JsonKind::object) {
      fuzz::require(sameMembers(object, expected[i]), "an element's members are read");
    }
  }
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text(data, size);
  const auto document = trakker::readFirstJsonValue(fuzz::bytes(data, size));
  if (document) {
    checkNumbers(document->object);
    for (const auto& [kind, object] : document->elements) checkNumbers(object);
    compareWithPlainParser(*document, input);
  } else {
    fuzz::require(nlohmann::json::parse(input, nullptr, false).is_discarded(),
                  "what a plain parser reads is read");
  }

  const auto decoded = trakker::decodeExportedFedata(fuzz::bytes(data, size));
  if (!decoded) return;
  fuzz::require(!decoded->records.empty(), "a decoded import holds a record");
  fuzz::require(decoded->isArray || decoded->records.size() == 1, "an object is one record");
  for (const trakker::exportedFedata& object : decoded->records) {
    fedata::File record = fedata::New();
    for (const auto& [name, value] : object.Fields) {
      // A refused member ends an import; the others are still tried here.
      (void)record.Set(name, value);
    }
    fuzz::require(fedata::Parse(record.Bytes()).has_value(), "an imported record parses");
  }
}
