/*
 * Carries field values between a parsed carp File and JSON, in both directions. Writing walks the
 * game's field set in index order and takes each value as the text Get shows. Reading is split in
 * two: readExchange checks only JSON types and gathers every member as text without knowing the
 * file, then applyExchange takes that text to the File through Shows and Set. The same text form
 * runs both ways, which lets an unedited value compare equal and be skipped.
 */
#include "resources/performance/carp_exchange.hpp"

#include "common/json_members.hpp"
#include "common/quote.hpp"

namespace resources::carp {

namespace {

using common::json::Json;

// A number is passed on as its literal, so 1.50 does not turn into 1.5 by way of a double. A
// string is taken unchanged, whether or not it holds a number.
common::Result<std::string> scalarText(const std::string& name, const Json& value) {
  if (auto literal = common::json::numberLiteral(value)) return std::move(*literal);
  if (value.is_string()) return value.get<std::string>();
  return common::failf("field {} must be a string, a number or an array of them",
                       common::quote(name));
}

// Turns [3.5, "2", 1] into "3.5,2,1", the comma-separated form Set takes. An array inside the
// array fails in scalarText, and an empty array gives empty text.
common::Result<std::string> valueText(const std::string& name, const Json& value) {
  if (!value.is_array()) return scalarText(name, value);
  std::string joined;
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto item = scalarText(name, value[i]);
    if (!item) return item;
    if (i > 0) joined += ',';
    joined += *item;
  }
  return joined;
}

}  // namespace

void writeExchange(common::JsonWriter& writer, const File& file, std::string_view entry) {
  writer.beginObject();
  if (!entry.empty()) {
    writer.key("entry");
    writer.string(entry);
  }
  for (const FieldInfo& info : file.set().Fields) {
    const auto value = file.Get(info.Name);
    // A field without a value to show is left out of the object rather than written as null.
    if (!value) continue;
    writer.key(info.Name);
    writer.string(*value);
  }
  writer.endObject();
}

common::Result<Exchange> readExchange(common::ByteSpan json) {
  const auto document = common::json::parseFirstKeepingNumbers(json);
  if (!document) return std::unexpected(document.error());
  if (!document->is_object()) return common::fail("carp JSON must be an object");
  Exchange exchange;
  for (const auto& [name, value] : document->items()) {
    // "entry" is taken out before field handling, so no field of a set may ever bear that name.
    if (name == "entry") {
      if (!value.is_string()) return common::fail("\"entry\" must be a string");
      exchange.Entry = value.get<std::string>();
      continue;
    }
    auto text = valueText(name, value);
    if (!text) return std::unexpected(text.error());
    exchange.Fields[name] = std::move(*text);
  }
  return exchange;
}

// Stops at the first value Set refuses. Fields handled before it keep their new values in file, so
// after an error file may be partly changed.
common::Result<std::size_t> applyExchange(File& file, const Exchange& exchange) {
  for (const auto& [name, value] : exchange.Fields) {
    if (file.Shows(name, value)) continue;
    if (auto set = file.Set(name, value); !set) return std::unexpected(set.error());
  }
  // Counts the fields that were left alone too, not just the changed ones.
  return exchange.Fields.size();
}

void writeFieldTable(common::JsonWriter& writer, const File& file) {
  const FieldSet& set = file.set();
  writer.key("game"), writer.string(set.Name);
  writer.key("torque_step_rpm"), writer.number(set.TorqueStep);
  writer.key("fields");
  writer.beginArray();
  for (const FieldInfo& info : set.Fields) {
    const Field* field = file.at(info.Index);
    if (field == nullptr) continue;
    writer.beginObject();
    writer.key("name"), writer.string(info.Name);
    writer.key("index"), writer.number(info.Index);
    writer.key("label"), writer.string(field->Label);
    writer.key("kind"), writer.string(kindName(info.ValueKind));
    writer.key("length"), writer.number(info.Length);
    writer.key("unit"), writer.string(info.Unit);
    // The result is dereferenced without a test, relying on the null check above having shown that
    // the field is present.
    writer.key("value"), writer.string(*file.Get(info.Name));
    writer.endObject();
  }
  writer.endArray();
}

}  // namespace resources::carp
