#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json_writer.hpp"
#include "fedata/fedata.hpp"
#include "studio/car.hpp"

namespace studio {

// One language's record of a car.
struct LanguageRecord {
  std::string lang;
  std::string entry;
  fedata::File file;
};

// Every record of a known language, else the one that fedata show reads.
common::Result<std::vector<LanguageRecord>> languageRecords(const std::string& path,
                                                            const viv::File& archive);

// How the form edits a field: "text" per language, or, shared by every
// language, "number", "flag" (yes or no) or "choice" among the words the
// record shows for the codes it can hold.
struct FieldShape {
  std::string kind;
  std::vector<std::string> choices;
};
// Found by asking the record itself, so that the words are always those that
// its Get shows and its Set takes.
FieldShape fieldShape(const fedata::File& record, std::string_view name);

// {"languages": [{"lang", "entry"}], "fields": [{"name", "kind", "choices"
// (choice fields only), "values": {lang: value}}], "previous_game"}.
common::Status writeFedataJSON(common::JsonWriter& writer,
                               const std::vector<LanguageRecord>& records);

}  // namespace studio
