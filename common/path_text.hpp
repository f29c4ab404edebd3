#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/error.hpp"

namespace common {

// Paths are UTF-8 text throughout the program; std::filesystem takes them in
// the platform's own form.
std::filesystem::path toPath(const std::string& text);
std::string fromPath(const std::filesystem::path& path);
// "op path: reason" for a failure that std::filesystem reported.
Error fileSystemError(std::string_view op, std::string_view path, std::error_code error);
// The entries of a folder, ordered by the bytes of their UTF-8 names.
Result<std::vector<std::filesystem::directory_entry>> folderEntries(
    const std::filesystem::path& folder);

}  // namespace common
