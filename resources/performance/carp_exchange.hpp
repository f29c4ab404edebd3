#pragma once

#include <map>
#include <string>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_writer.hpp"
#include "resources/performance/carp.hpp"

// The flat JSON form of performance data that carp export writes and carp
// import reads: one object, every field of the text under its name as the text
// Get shows.
namespace resources::carp {

// The fields of file in index order, after "entry" when entry is not empty.
void writeExchange(common::JsonWriter& writer, const File& file, std::string_view entry);

// The members "game", "torque_step_rpm" and "fields" (every field present, in
// the set's order, with its name, index, label, kind, length, unit and value as
// Get shows it) into the object being written; carp show -json and the studio
// write them.
void writeFieldTable(common::JsonWriter& writer, const File& file);

struct Exchange {
  std::string Entry;
  std::map<std::string, std::string> Fields;
};

// Values may be strings, numbers (kept as typed) or arrays of them, which
// become comma-separated text.
common::Result<Exchange> readExchange(common::ByteSpan json);

// Sets the fields in ascending byte order of their names; returns how many
// there were. A value the text already shows is left alone, so an unedited
// export changes no byte.
common::Result<std::size_t> applyExchange(File& file, const Exchange& exchange);

}  // namespace resources::carp
