// fedata fields by name: the input is one value, stored with Set in every
// field of a record. A refused value leaves the record as it was; a stored one
// shows again after storing what the field shows, and survives serialising.
#include <string>
#include <vector>

#include "fedata/fedata.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

std::vector<std::string> fieldNames() {
  std::vector<std::string> names = fedata::AllFields();
  for (const char* other : {"serial_number", "car_class", "Serial", "rating_overall_4", ""}) {
    names.push_back(other);
  }
  return names;
}

bool sameRecord(const fedata::File& left, const fedata::File& right) {
  return left.raw == right.raw && left.texts == right.texts;
}

bool isTextField(std::string_view name) {
  for (const fedata::TextField& field : fedata::textFields) {
    if (field.Name == name) return true;
  }
  return false;
}

// What a text reads as once it has been written as Latin-1 and read again.
std::string throughLatin1(const std::string& text) {
  return fedata::decodeLatin1(fedata::encodeLatin1(text));
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view value = fuzz::text(data, size);
  static const std::vector<std::string> names = fieldNames();
  static const fedata::File blank = fedata::New();

  // Each field has bits of its own, so one record takes every stored field
  // and is serialised once.
  fedata::File combined = blank;
  std::vector<std::pair<std::string, std::string>> stored;
  for (const std::string& name : names) {
    fedata::File record = blank;
    if (!record.Set(name, value)) {
      fuzz::require(sameRecord(record, blank), "a refused value changes nothing");
      continue;
    }
    const auto shown = record.Get(name);
    fuzz::require(shown.has_value(), "a stored field shows a value");
    if (isTextField(name)) fuzz::require(*shown == value, "a text field shows what was stored");

    fedata::File restored = record;
    fuzz::require(restored.Set(name, *shown).has_value(), "what a field shows can be stored");
    fuzz::require(restored.Get(name) == *shown, "storing what a field shows keeps what it shows");

    fuzz::require(combined.Set(name, value).has_value(), "a value is stored whatever was before");
    stored.emplace_back(name, isTextField(name) ? throughLatin1(*shown) : *shown);
  }

  const auto parsed = fedata::Parse(combined.Bytes());
  fuzz::require(parsed.has_value(), "a record with stored fields parses");
  for (const auto& [name, expected] : stored) {
    fuzz::require(parsed->Get(name) == expected, "a stored field survives serialising");
  }
}
