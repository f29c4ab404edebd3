// Extraction for writing to files: only a model has texts worth streaming.
#include "resources/extract_streamed.hpp"

#include "common/utf8.hpp"
#include "resources/fce_obj.hpp"

namespace resources {

common::Result<streamedProject> ExtractStreamed(std::string_view format, common::ByteSpan data) {
  if (format.starts_with('.')) format.remove_prefix(1);
  if (common::toLower(format) == "fce") return extractFCEOBJStreamed(data);
  auto projectFiles = Extract(format, data);
  if (!projectFiles) return std::unexpected(projectFiles.error());
  return streamedProject{.whole = std::move(*projectFiles)};
}

}  // namespace resources
