/*
 * Reads the performance entry of a car archive as JSON and changes one of its fields. A change
 * goes through two steps: performanceChangeOf checks the shape of the request body, then
 * savePerformance parses, edits and rewrites the entry inside changeArchive. Whether the field
 * exists and takes the value is left to the parsed file's Set.
 */
#include "studio/performance.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/json_writer.hpp"
#include "resources/performance/carp.hpp"
#include "resources/performance/carp_exchange.hpp"
#include "studio/archive_change.hpp"

namespace studio {

namespace carp = resources::carp;

namespace {

constexpr std::string_view kEntryName = "carp.txt";

common::Result<carp::File> readCarp(const viv::File& archive) {
  const auto index = archive.Find(kEntryName);
  if (!index) return common::failf("the archive has no {}", kEntryName);
  auto file = carp::Parse(archive.Entries[*index].Data.span());
  if (!file) return std::unexpected(common::wrap(kEntryName, file.error()));
  return file;
}

}  // namespace

common::Result<std::string> performanceJSON(const viv::File& archive) {
  const auto file = readCarp(archive);
  if (!file) return std::unexpected(file.error());
  common::JsonWriter writer;
  writer.beginObject();
  carp::writeFieldTable(writer, *file);
  writer.endObject();
  return writer.finish();
}

Reply<PerformanceChange> performanceChangeOf(const std::string& body) {
  // With exceptions turned off, malformed text yields a discarded value instead of a throw.
  const auto document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    return httpError(400, "the change is not a JSON object");
  }
  PerformanceChange change;
  // Each pair joins a member's name to the string it fills. A number is not converted: {"field":
  // "x", "value": 5} gets 400 naming "value".
  for (auto [member, target] :
       {std::pair{"field", &change.field}, std::pair{"value", &change.value}}) {
    const auto found = document.find(member);
    if (found == document.end() || !found->is_string()) {
      return httpError(400, fmt::format("the change needs \"{}\" as a string", member));
    }
    *target = found->get<std::string>();
  }
  return change;
}

Reply<std::string> savePerformance(Car& car, const PerformanceChange& change) {
  std::string shown;
  const auto changed = changeArchive(
      car,
      [&](viv::File& archive) -> Reply<void> {
        auto file = readCarp(archive);
        // An entry that is absent or does not parse is 422, a fault of the archive; a refused
        // value below is 400, a fault of the request.
        if (!file) return httpError(422, file.error().message);
        if (auto set = file->Set(change.field, change.value); !set) {
          return httpError(400, set.error().message);
        }
        const std::string text = file->Bytes();
        archive.Set(kEntryName,
                    common::SharedBytes::own(common::ByteVector(text.begin(), text.end())));
        // Read back from the file after Set, so the reply carries the value as the file now gives
        // it, which may differ from the text sent.
        shown = file->Get(change.field).value_or("");
        return {};
      },
      "performance " + change.field);
  if (!changed) return std::unexpected(changed.error());
  common::JsonWriter writer;
  writer.beginObject();
  writer.member("field", change.field);
  writer.member("value", shown);
  writer.endObject();
  return writer.finish();
}

}  // namespace studio
