#pragma once

#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "common/change_lock.hpp"
#include "common/error.hpp"
#include "viv/viv.hpp"

namespace trakker {

common::Status writeStdout(common::ByteSpan bytes);
// One line on standard error, after what standard output holds so far: prefix,
// then text with its control characters escaped. A failure to write it is not
// reported, since there is nowhere left to report it.
void writeStderrLine(std::string_view prefix, std::string_view text);
// A "warning: " line on standard error.
inline void warn(std::string_view message) {
  writeStderrLine("warning: ", message);
}
inline common::Status writeStdout(std::string_view text) {
  return writeStdout(common::asBytes(text));
}
// A JSON document (from common::JsonWriter::finish) on standard output.
common::Status writeJSON(std::string_view document);
// "entry" for one, "entries" for any other count.
inline std::string entryWord(std::size_t count) {
  return count == 1 ? "entry" : "entries";
}

// Serialises the archive and replaces the file at path, which lock guards, with it.
common::Status writeArchive(const viv::File& archive, const std::string& path,
                            const common::ChangeLock& lock);

}  // namespace trakker
