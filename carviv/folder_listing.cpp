#include "carviv/folder_listing.hpp"

#include <algorithm>
#include <filesystem>

#include "common/file_io.hpp"
#include "common/windows_text.hpp"

namespace carviv {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
fs::path toPath(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string fromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

common::Error fileSystemError(std::string_view op, std::string_view path, std::error_code error) {
  return common::Error{fmt::format("{} {}: {}", op, path, common::plainMessage(error.message()))};
}
#else
fs::path toPath(const std::string& text) {
  return fs::path(text);
}

std::string fromPath(const fs::path& path) {
  return path.string();
}

// The library reports POSIX failures with their errno value.
common::Error fileSystemError(std::string_view op, std::string_view path, std::error_code error) {
  return common::pathError(op, path, error.value());
}
#endif

}  // namespace

common::Result<std::vector<FolderEntry>> listFolder(const std::string& path) {
  std::error_code error;
  fs::directory_iterator it(toPath(path), error);
  if (error) return std::unexpected(fileSystemError("open", path, error));

  std::vector<FolderEntry> entries;
  // A failed step ends the iteration and leaves error set.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    std::error_code kindError;
    const bool directory = it->is_directory(kindError);
    entries.push_back({fromPath(it->path().filename()), directory && !kindError});
  }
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
