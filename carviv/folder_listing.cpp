/*
 * Lists a folder's entries and tells whether a path is a folder, handing failures back as results.
 */
#include "carviv/folder_listing.hpp"

#include <filesystem>

#include "common/path_text.hpp"

namespace carviv {

namespace fs = std::filesystem;

using common::fileSystemError;
using common::fromPath;
using common::toPath;

common::Result<std::vector<FolderEntry>> listFolder(const std::string& path) {
  const auto found = common::folderEntries(toPath(path));
  if (!found) return std::unexpected(found.error());
  std::vector<FolderEntry> entries;
  for (const fs::directory_entry& entry : *found) {
    // An entry whose kind cannot be read counts as a non-folder, so it does not fail the whole
    // listing.
    std::error_code kindError;
    const bool directory = entry.is_directory(kindError);
    entries.push_back({fromPath(entry.path().filename()), directory && !kindError});
  }
  return entries;
}

common::Result<bool> isFolder(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(toPath(path), error);
  if (error) return std::unexpected(fileSystemError("stat", path, error));
  // A path that exists but is no folder gives false, not an error.
  return fs::is_directory(status);
}

}  // namespace carviv
