#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_writer.hpp"
#include "fedata/fedata.hpp"

namespace trakker {

// One record's fields as flat text.
struct exportedFedata {
  std::string Entry;
  std::map<std::string, std::string> Fields;

  void MarshalJSON(common::JsonWriter& writer) const {
    writer.beginObject();
    if (!Entry.empty()) {
      writer.key("entry");
      writer.string(Entry);
    }
    for (const std::string& name : fedata::AllFields()) {
      writer.key(name);
      const auto it = Fields.find(name);
      writer.string(it == Fields.end() ? "" : it->second);
    }
    writer.endObject();
  }
};

struct DecodedImport {
  std::vector<exportedFedata> records;
  bool isArray = false;
};

// The records of a fedata import: one JSON object, or an array of them.
common::Result<DecodedImport> decodeExportedFedata(common::ByteSpan bytes);

}  // namespace trakker
