/*
 * Converts between car records and their flat JSON form. On export, newExportedFedata collects the
 * text of each field through Get, and MarshalJSON writes it out. On import, decodeExportedFedata
 * checks the JSON's shape and gathers names and texts without knowing which fields exist;
 * applyFields then hands them to File::Set, where unknown names and bad values are refused.
 */
#include "fedata/exchange.hpp"

#include <fmt/format.h>

#include "common/json_members.hpp"
#include "common/quote.hpp"

namespace fedata {

namespace {

using common::json::Json;

common::Result<std::string> exportedValueText(const std::string& name, const Json& value) {
  // Numbers are tried first and keep their written spelling, so range checks are left to the field
  // parsers in Set. Null, arrays and objects fall through to the error.
  if (auto literal = common::json::numberLiteral(value)) return std::move(*literal);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return std::string(value.get<bool>() ? "yes" : "no");
  return common::failf("field {} must be a string, number or boolean", common::quote(name));
}

common::Result<exportedFedata> decodeExportedObject(const Json& object) {
  exportedFedata decoded;
  for (const auto& [name, value] : object.items()) {
    if (name == "entry") {
      if (!value.is_string()) return common::fail("\"entry\" must be a string");
      decoded.Entry = value.get<std::string>();
      continue;
    }
    // The mark of an exported previous-game record is not a field to set.
    if (name == "previous_game") {
      // Any value but true, even one that is not a boolean, reads as false rather than failing the
      // import.
      decoded.PreviousGame = value.is_boolean() && value.get<bool>();
      continue;
    }
    auto text = exportedValueText(name, value);
    if (!text) return std::unexpected(text.error());
    decoded.Fields[name] = std::move(*text);
  }
  return decoded;
}

}  // namespace

void exportedFedata::MarshalJSON(common::JsonWriter& writer) const {
  writer.beginObject();
  if (!Entry.empty()) {
    writer.key("entry");
    writer.string(Entry);
  }
  // A record of the previous game lacks some fields; they are left out.
  if (PreviousGame) writer.key("previous_game"), writer.boolean(true);
  // Walking AllFields instead of the map gives listing order rather than byte order. A name in
  // Fields that AllFields lacks is not written.
  for (const std::string& name : AllFields()) {
    const auto it = Fields.find(name);
    if (it == Fields.end()) continue;
    writer.key(name);
    writer.string(it->second);
  }
  writer.endObject();
}

common::Result<exportedFedata> newExportedFedata(const File& record, std::string entry) {
  exportedFedata exported;
  exported.Entry = std::move(entry);
  exported.PreviousGame = record.Previous();
  for (const std::string& name : record.Fields()) {
    auto value = record.Get(name);
    if (!value) return std::unexpected(value.error());
    exported.Fields[name] = std::move(*value);
  }
  return exported;
}

common::Result<DecodedImport> decodeExportedFedata(common::ByteSpan bytes) {
  const auto document = common::json::parseFirstKeepingNumbers(bytes);
  if (!document) return std::unexpected(document.error());
  DecodedImport decoded;
  if (document->is_array()) {
    if (document->empty()) return common::fail("JSON array is empty");
    decoded.isArray = true;
    for (std::size_t i = 0; i < document->size(); ++i) {
      const Json& element = (*document)[i];
      // Entries are counted from 0 in messages, and one bad entry refuses the whole import.
      if (!element.is_object()) return common::failf("JSON entry {} must be an object", i);
      auto record = decodeExportedObject(element);
      if (!record) {
        return std::unexpected(common::wrap(fmt::format("JSON entry {}", i), record.error()));
      }
      decoded.records.push_back(std::move(*record));
    }
    return decoded;
  }
  if (document->is_object()) {
    auto record = decodeExportedObject(*document);
    if (!record) return std::unexpected(record.error());
    // A lone object leaves isArray false, which tells it from an array holding one record.
    decoded.records.push_back(std::move(*record));
    return decoded;
  }
  return common::fail("JSON must be an object or an array of objects");
}

common::Result<std::size_t> applyFields(File& record,
                                        const std::map<std::string, std::string>& fields) {
  // With two spellings of one field the later name wins: "car_class" is applied before "class", so
  // "class" decides. On an error the loop stops, and fields already set stay changed in record.
  for (const auto& [name, value] : fields) {
    if (record.Shows(name, value)) continue;
    if (auto set = record.Set(name, value); !set) return std::unexpected(set.error());
  }
  return fields.size();
}

}  // namespace fedata
