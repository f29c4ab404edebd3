#include "cmd/trakker/new_folder.hpp"

#include <system_error>

#include "common/path_text.hpp"

namespace trakker {

namespace fs = std::filesystem;

namespace {

// Takes away folder and every folder below it that holds no file; errors
// leave a folder where it is.
void removeEmptyFolders(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind) && !it->is_symlink(kind)) removeEmptyFolders(it->path());
  }
  fs::remove(folder, error);
}

}  // namespace

common::Result<NewFolder> NewFolder::make(const std::string& path) {
  NewFolder folder;
  const fs::path target = common::toPath(path);
  std::error_code error;
  // Only what surely is not there yet is ever taken away again.
  for (fs::path missing = target; !missing.empty(); missing = missing.parent_path()) {
    if (fs::symlink_status(missing, error).type() != fs::file_type::not_found) break;
    folder.made_.push_back(missing);
    if (!missing.has_relative_path()) break;  // a root, its own parent
  }
  fs::create_directories(target, error);
  if (error) return std::unexpected(common::fileSystemError("mkdir", path, error));
  return folder;
}

NewFolder::NewFolder(NewFolder&& other) noexcept : made_(std::move(other.made_)) {
  other.made_.clear();
}

NewFolder::~NewFolder() {
  if (made_.empty()) return;
  removeEmptyFolders(made_.front());
  std::error_code error;
  for (std::size_t i = 1; i < made_.size(); ++i) fs::remove(made_[i], error);
}

}  // namespace trakker
