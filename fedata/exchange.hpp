#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_writer.hpp"
#include "fedata/fedata.hpp"

// The flat JSON form of records that fedata export writes and fedata import
// reads: one object per record, every field as the text Get shows.
namespace fedata {

// One record's fields as flat text.
struct exportedFedata {
  // The record's entry name in its archive; empty for a loose file.
  std::string Entry;
  std::map<std::string, std::string> Fields;
  // Read from a record of the previous game, which holds fewer fields.
  bool PreviousGame = false;

  void MarshalJSON(common::JsonWriter& writer) const;
};

struct DecodedImport {
  std::vector<exportedFedata> records;
  bool isArray = false;
};

// Every field of the record as Get shows it, under the entry name given.
common::Result<exportedFedata> newExportedFedata(const File& record, std::string entry);

// The records of an import: one JSON object, or an array of them. Numbers pass
// on as the literal text they were written as, booleans as yes or no.
common::Result<DecodedImport> decodeExportedFedata(common::ByteSpan bytes);

// Sets the fields in ascending byte order of their names; returns how many
// there were. A value the record already shows is left alone, so an unedited
// export changes no byte of it; it still counts.
common::Result<std::size_t> applyFields(File& record,
                                        const std::map<std::string, std::string>& fields);

}  // namespace fedata
