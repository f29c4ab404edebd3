// Performance data: whatever Parse accepts, Bytes writes back byte for byte;
// Check and Get never fail to answer; storing the value a field shows keeps
// the text readable, changes no other line, and a second time changes nothing.
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "resources/performance/carp.hpp"

namespace carp = resources::carp;

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto file = carp::Parse(fuzz::bytes(data, size));
  if (!file) return;
  fuzz::require(file->Bytes() == fuzz::text(data, size), "an unchanged text is written unchanged");
  (void)carp::Check(*file);

  for (const carp::Field& field : file->Fields) {
    const std::string name = std::to_string(field.Index);
    const auto shown = file->Get(name);
    fuzz::require(shown.has_value(), "every field of the text shows a value");
    carp::File stored = *file;
    if (!stored.Set(name, *shown)) continue;
    const auto again = carp::Parse(common::asBytes(stored.Bytes()));
    fuzz::require(again.has_value(), "a stored value keeps the text readable");
    // A number may come back in the shape the game writes (".5" as "0.5"),
    // which then stays as it is.
    const auto reread = again->Get(name);
    fuzz::require(reread.has_value(), "a stored field shows a value");
    fuzz::require(carp::splitValues(*reread).Items.size() == carp::splitValues(*shown).Items.size(),
                  "a stored value keeps its count of numbers");
    carp::File twice = *again;
    fuzz::require(twice.Set(name, *reread).has_value(), "a stored value can be stored again");
    fuzz::require(twice.Bytes() == again->Bytes(),
                  "storing what a stored field shows changes nothing");
    fuzz::require(again->Fields.size() == file->Fields.size(), "a stored value adds no field");
    for (std::size_t i = 0; i < file->Fields.size(); ++i) {
      if (file->Fields[i].Index == field.Index) continue;
      fuzz::require(again->Fields[i].Value == file->Fields[i].Value, "other value lines stay");
    }
  }
}
