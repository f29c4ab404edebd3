#include "common/path_text.hpp"

#include <algorithm>

#include "common/file_io.hpp"
#include "common/windows_text.hpp"

namespace common {

#ifdef _WIN32

std::filesystem::path toPath(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string fromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

Error fileSystemError(std::string_view op, std::string_view path, std::error_code error) {
  return Error{fmt::format("{} {}: {}", op, path, plainMessage(error.message()))};
}

#else

std::filesystem::path toPath(const std::string& text) {
  return std::filesystem::path(text);
}

std::string fromPath(const std::filesystem::path& path) {
  return path.string();
}

// The library reports POSIX failures with their errno value.
Error fileSystemError(std::string_view op, std::string_view path, std::error_code error) {
  return pathError(op, path, error.value());
}

#endif

Result<std::vector<std::filesystem::directory_entry>> folderEntries(
    const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::directory_entry> entries;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::unexpected(fileSystemError("open", fromPath(folder), error));
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) entries.push_back(*it);
  if (error) return std::unexpected(fileSystemError("readdir", fromPath(folder), error));
  std::ranges::sort(entries, {}, [](const std::filesystem::directory_entry& entry) {
    return fromPath(entry.path().filename());
  });
  return entries;
}

}  // namespace common
