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
// What folderEntries lists: a folder's entries as every walk of the program
// sees them, without the temporary files of writes in progress or killed, or
// every name there.
enum class FolderContent { entries, everything };
// The entries of a folder, ordered by the bytes of their UTF-8 names.
Result<std::vector<std::filesystem::directory_entry>> folderEntries(
    const std::filesystem::path& folder, FolderContent content = FolderContent::entries);

}  // namespace common

namespace common {

// The shortest equivalent path by lexical processing alone: repeated
// separators, "." elements and ".." after a plain element are dropped; "." for
// an empty result. Separators are the platform's ("/" and "\" on Windows, where
// a leading drive such as "C:" is kept), written as its own.
std::string cleanPath(std::string_view path);
// The same for a name inside a project or archive, where only "/" separates
// and is written.
std::string cleanSlashPath(std::string_view path);
// base and name joined with the platform's separator, then cleaned.
std::string joinPath(std::string_view base, std::string_view name);
// The last element of the path ("/" for a root alone).
std::string lastPathElement(std::string_view path);
// The path's folder part without its last element, cleaned ("." for none).
std::string parentPath(std::string_view path);

// Where the extension of a file name begins: its last dot, when no separator
// ("/" or "\") follows it; npos when the name has none.
std::size_t extensionDot(std::string_view name);
// The extension without its dot, lower-cased; empty when there is none.
std::string fileExtension(std::string_view name);

}  // namespace common
