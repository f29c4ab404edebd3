// The manifest of a model project is read with unknown keys refused, so that a
// misspelt key does not silently drop the member it meant.
#include <algorithm>
#include <initializer_list>

#include "common/json_members.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/fce_manifest_keys.hpp"

namespace resources {

namespace {

using common::json::Json;
using Keys = std::initializer_list<std::string_view>;

// Keys match without regard to case, so "Version" passes for "version". A value that is not an
// object passes, because only keys are judged here, not types.
common::Status knownKeys(const Json& object, Keys keys) {
  if (!object.is_object()) return {};
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (std::ranges::none_of(keys, [&](std::string_view k) { return common::equalFold(key, k); })) {
      return common::failf("unknown field {}", common::quote(key));
    }
  }
  return {};
}

// Every element of the array member name has only the given keys.
common::Status knownElementKeys(const Json& object, std::string_view name, Keys keys) {
  // A missing member or one that is not an array passes, as does an empty array. Otherwise the
  // first element with an unknown key decides the result.
  const Json* list = common::json::member(object, name);
  if (list == nullptr || !list->is_array()) return {};
  for (const Json& element : *list) {
    if (auto known = knownKeys(element, keys); !known) return known;
  }
  return {};
}

}  // namespace

// Checks the manifest's own keys and those of its sections and fixups, then the same for the model
// metadata under "fce". Only JSON that does not parse or an unknown key gives an error; missing
// keys are not reported.
common::Status checkFCEManifestKeys(common::ByteSpan json) {
  auto parsed = common::json::parse(json);
  if (!parsed) return std::unexpected(parsed.error());
  const Json& document = *parsed;
  // All three checks run while the list is built, and the loop then returns the first failure in
  // list order. An unknown top-level key is thus reported before one in a section, and that before
  // one in a fixup.
  for (auto status : {
           knownKeys(document, {"version", "format", "sections", "fixups", "compressed",
                                "decoded_sha256", "fce"}),
           knownElementKeys(document, "sections",
                            {"file", "offset", "size", "encoding", "header", "footer", "audio"}),
           knownElementKeys(document, "fixups",
                            {"position", "width", "endian", "target", "divisor"}),
       }) {
    if (!status) return status;
  }
  const Json* fce = document.is_object() ? common::json::member(document, "fce") : nullptr;
  // A manifest without model metadata has nothing more to check and passes.
  if (fce == nullptr || !fce->is_object()) return {};
  // The check ends at this depth: the values of "origin", "position" or the four colours are not
  // looked into. A new member of the metadata must be added to these lists, or manifests that use
  // it are refused.
  for (auto status : {
           knownKeys(*fce, {"parts", "dummies", "half_size", "texture_pages", "colors"}),
           knownElementKeys(*fce, "parts", {"object", "name", "origin", "source_part"}),
           knownElementKeys(*fce, "dummies", {"name", "position"}),
           knownElementKeys(*fce, "colors", {"primary", "interior", "secondary", "driver"}),
       }) {
    if (!status) return status;
  }
  return {};
}

}  // namespace resources
