#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "common/error.hpp"

namespace carviv {

struct FolderEntry {
  std::string name;
  // Symbolic links count as what they point to.
  bool isDirectory = false;
};

// The folder's entries sorted by the byte order of their names; a failure reads
// "open path: reason".
common::Result<std::vector<FolderEntry>> listFolder(const std::string& path);
// Whether path names a folder (following links); a failure reads "stat path: reason".
common::Result<bool> isFolder(const std::string& path);

}  // namespace carviv
