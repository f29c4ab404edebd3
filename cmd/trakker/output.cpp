/*
 * Sends results to standard output, messages to standard error, and changed archives to their
 * files.
 */
#include "cmd/trakker/output.hpp"

#include <cstdio>

#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/quote.hpp"

namespace trakker {

common::Status writeStdout(common::ByteSpan bytes) {
  return common::writeAll(stdout, bytes);
}

void writeStderrLine(std::string_view prefix, std::string_view text) {
  std::fflush(stdout);
  // Prefix, text and line feed go out in one write; only the text is escaped.
  const std::string line = std::string(prefix) + common::escapeControls(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

common::Status writeJSON(std::string_view document) {
  return writeStdout(document);
}

common::Status writeArchive(const viv::File& archive, const std::string& path,
                            const common::ChangeLock& lock) {
  // Laid out before the file is touched, so a failure here leaves path as it was.
  const auto layout = archive.Canonical();
  if (!layout) return std::unexpected(layout.error());
  return common::replaceLockedFile(lock, path, layout->spans());
}

}  // namespace trakker
