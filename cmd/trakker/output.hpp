#pragma once

#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "viv/viv.hpp"

namespace trakker {

common::Status writeStdout(common::ByteSpan bytes);
inline common::Status writeStdout(std::string_view text) {
  return writeStdout(common::asBytes(text));
}
// A JSON document (from common::JsonWriter::finish) on standard output.
common::Status writeJSON(std::string_view document);
// Replaces path with data through a temporary file in the same folder.
common::Status writeFileAtomic(const std::string& path, common::ByteSpan data);
inline common::Status writeFileAtomic(const std::string& path, std::string_view text) {
  return writeFileAtomic(path, common::asBytes(text));
}

// Serialises the archive and replaces the file at path with it.
common::Status writeArchive(const viv::File& archive, const std::string& path);

}  // namespace trakker
