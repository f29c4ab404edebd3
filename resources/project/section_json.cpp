/*
 * Turns an edited file's JSON text into a document, and written values back into bytes, reporting
 * malformed text and non-finite floats as failed results.
 */
#include "resources/project/section_json.hpp"

#include <cmath>
#include <string_view>

#include "common/quote.hpp"

namespace resources {

namespace {

// nlohmann/json messages begin with an identifier such as
// "[json.exception.parse_error.101] ", which means nothing to a user.
std::string readerMessage(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    const auto close = what.find("] ");
    // Steps past both the bracket and the space; without a closing "] " the message stays whole.
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return common::escapeControls(what);
}

}  // namespace

common::Result<sectionJSON> readSectionJSON(common::ByteSpan text) {
  const std::string_view chars = common::asText(text);
  try {
    return sectionJSON::parse(chars.begin(), chars.end());
  } catch (const sectionJSON::exception& e) {
    // Only the JSON library's own exceptions become failures here; others, such as std::bad_alloc,
    // pass to the caller.
    return common::fail(readerMessage(e.what()));
  }
}

common::Status writeFloat32(common::JsonWriter& writer, float value) {
  // JSON has no literal for NaN or infinity, so both fail before the writer is touched.
  if (std::isnan(value)) return common::fail("cannot write the non-finite float NaN as JSON");
  if (std::isinf(value)) {
    return common::failf("cannot write the non-finite float {}Inf as JSON", value < 0 ? '-' : '+');
  }
  writer.float32(value);
  return {};
}

common::ByteVector finishDocument(common::JsonWriter& writer) {
  const std::string text = writer.finish();
  const common::ByteSpan bytes = common::asBytes(text);
  // Copied because the span only views text, which dies on return.
  return common::ByteVector(bytes.begin(), bytes.end());
}

}  // namespace resources
