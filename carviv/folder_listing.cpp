/*
 * Wraps directory listing and folder checks so that file system failures come back as error
 * results naming the operation and the path. Listings are sorted because the system returns
 * entries in no particular order.
 */
#include "carviv/folder_listing.hpp"

#include <algorithm>
#include <filesystem>

#include "common/path_text.hpp"

namespace carviv {

namespace fs = std::filesystem;

using common::fileSystemError;
using common::fromPath;
using common::toPath;

common::Result<std::vector<FolderEntry>> listFolder(const std::string& path) {
  std::error_code error;
  fs::directory_iterator it(toPath(path), error);
  if (error) return std::unexpected(fileSystemError("open", path, error));

  std::vector<FolderEntry> entries;
  // A failed step ends the iteration and leaves error set.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    // Kept apart from error, which the loop's increment reports through: an entry whose kind
    // cannot be told is listed as a non-folder and does not fail the listing.
    std::error_code kindError;
    const bool directory = it->is_directory(kindError);
    entries.push_back({fromPath(it->path().filename()), directory && !kindError});
  }
  // Checked after the loop, because a failed step looks like a normal end; without this a partial
  // listing would pass as complete.
  if (error) return std::unexpected(fileSystemError("readdir", path, error));
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

common::Result<bool> isFolder(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(toPath(path), error);
  if (error) return std::unexpected(fileSystemError("stat", path, error));
  return fs::is_directory(status);
}

}  // namespace carviv
