#include "common/path_text.hpp"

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

}  // namespace common
