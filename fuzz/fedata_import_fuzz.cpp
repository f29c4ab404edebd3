// The JSON reader of fedata import: the first JSON value of the input, with
// every number kept as the literal text it was written as; then the decoded
// objects' members stored with Set in a record, as the import does.
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json_members.hpp"
#include "fedata/exchange.hpp"
#include "fedata/fedata.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

using common::json::Json;

// The document read with literal numbers says what a plain parser says: same
// kinds, same strings and booleans, numbers of the same value written as one
// JSON number. Values nested deeper than depth are not compared, so that the
// check itself never runs out of stack.
bool sameValue(const Json& read, const Json& expected, int depth = 64) {
  if (const auto literal = common::json::numberLiteral(read)) {
    return expected.is_number() && common::json::isJsonNumber(*literal) &&
           std::strtod(literal->c_str(), nullptr) == expected.get<double>();
  }
  if (read.type() != expected.type() || read.size() != expected.size()) return false;
  if (depth == 0) return true;
  if (read.is_array()) {
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (!sameValue(read[i], expected[i], depth - 1)) return false;
    }
    return true;
  }
  if (read.is_object()) {
    for (const auto& [name, value] : expected.items()) {
      if (!read.contains(name) || !sameValue(read.at(name), value, depth - 1)) return false;
    }
    return true;
  }
  return read == expected;
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text(data, size);
  const auto document = common::json::parseFirstKeepingNumbers(fuzz::bytes(data, size));
  const auto expected = Json::parse(input, nullptr, /*allow_exceptions=*/false);
  if (!document) {
    fuzz::require(expected.is_discarded(), "what a plain parser reads is read");
  } else if (!expected.is_discarded()) {
    // Exactly one JSON value that a plain parser reads (no number beyond a double).
    fuzz::require(sameValue(*document, expected), "the document says what the value says");
  }

  const auto decoded = fedata::decodeExportedFedata(fuzz::bytes(data, size));
  if (!decoded) return;
  fuzz::require(!decoded->records.empty(), "a decoded import holds a record");
  fuzz::require(decoded->isArray || decoded->records.size() == 1, "an object is one record");
  for (const fedata::exportedFedata& object : decoded->records) {
    fedata::File record = fedata::New();
    for (const auto& [name, value] : object.Fields) {
      // A refused member ends an import; the others are still tried here.
      (void)record.Set(name, value);
    }
    fuzz::require(fedata::Parse(record.Bytes()).has_value(), "an imported record parses");
  }
}
