#include "cmd/trakker/output.hpp"

#include <cstdio>

#include "common/file_io.hpp"

namespace trakker {

common::Status writeStdout(common::ByteSpan bytes) {
  return common::writeAll(stdout, bytes);
}

common::Status writeJSON(std::string_view document) {
  return writeStdout(document);
}

common::Status writeArchive(const viv::File& archive, const std::string& path) {
  const auto bytes = archive.Bytes();
  if (!bytes) return std::unexpected(bytes.error());
  return writeFileAtomic(path, *bytes);
}

}  // namespace trakker
