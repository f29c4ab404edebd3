#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/trakker/commands.hpp"
#include "common/atomic_write.hpp"
#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/path_text.hpp"

namespace trakker {

using common::extensionDot;
// The format of a file name by its extension, as the format table gives it
// (resources::formatOfFile): "fsh" for ".qfs", else the lower-cased extension.
std::string resourceFormat(std::string_view name);

// The project files of one resource, converted and ready to be written: each
// file's name and what makes its bytes (which refer to the resource's data,
// and so must not outlive it).
struct convertedResource {
  std::vector<std::pair<std::string, common::FileProducer>> files;
  // Set when making a file's bytes failed, rather than writing them.
  std::shared_ptr<bool> conversionFailed = std::make_shared<bool>(false);
};
common::Result<convertedResource> convertResource(const std::string& format, common::ByteSpan data);
// Adds the project's files in directory to batch.
common::Status addResourceProject(common::WriteBatch& batch, const convertedResource& project,
                                  const std::string& directory);
// Writes the project files of one resource into directory, replacing files of
// the same names all together and leaving others alone.
common::Status extractResourceDirectory(const std::string& format, common::ByteSpan data,
                                        const std::string& directory);
// Packs the project in directory; output, when not empty, is the file being
// written, which is never read into the project.
common::Result<common::ByteVector> packResourceDirectory(const std::string& format,
                                                         const std::string& directory,
                                                         const std::string& output);

// FORMAT extract INPUT and FORMAT pack DIR, for the format typed.
common::Status resourceExtractCommand(std::string_view format, const Words& args);
common::Status resourcePackCommand(std::string_view format, const Words& args);
common::Status createFCECommand(const Words& args);

}  // namespace trakker
