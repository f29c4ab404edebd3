// The JSON reader of fedata import: the first JSON value of the input, with
// every number kept as the literal text it was written as; then the decoded
// objects' members stored with Set in a record, as the import does.
#include <string>
#include <string_view>

#include "cmd/trakker/fedata_exchange.hpp"
#include "cmd/trakker/import_json.hpp"
#include "fedata/fedata.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// One number of the JSON grammar, and nothing else.
bool isJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

void checkNumbers(const trakker::JsonObject& object, std::string_view input) {
  for (const auto& [name, member] : object.members) {
    if (member.kind != trakker::JsonKind::number) continue;
    fuzz::require(isJsonNumber(member.text), "a number's text is one JSON number");
    fuzz::require(input.find(member.text) != std::string_view::npos,
                  "a number's text is taken from the input");
  }
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text(data, size);
  if (const auto document = trakker::readFirstJsonValue(fuzz::bytes(data, size))) {
    checkNumbers(document->object, input);
    for (const auto& [kind, object] : document->elements) checkNumbers(object, input);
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
