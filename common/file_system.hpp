#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/error.hpp"

// The few file-system calls the program makes, the same on every platform:
// descriptors, errno-style failures and UTF-8 paths.
namespace common::filesystem {

// A descriptor, or -1 with errno set.
int openForReading(const std::string& path);
// A new file opened for writing with permissions 0600; -1 with errno set,
// EEXIST when the name is taken.
int createExclusive(const std::string& path);
// Bytes moved, 0 at the end of a file, or -1 with errno set.
long long readSome(int fd, void* buffer, std::size_t size);
long long writeSome(int fd, const void* buffer, std::size_t size);
int closeFile(int fd);
// The size of an open regular file; nothing for pipes, devices and failures.
std::optional<std::uint64_t> regularFileSize(int fd);

// The permission bits (mode & 0777) of an existing file, following links.
std::optional<unsigned> permissionBits(const std::string& path);
void setPermissionBits(const std::string& path, unsigned bits);
void removeFile(const std::string& path);
// Renames from over to, replacing a file there; fails as "rename FROM TO: reason".
Status replaceFile(const std::string& from, const std::string& to);
// Whether both paths name the same existing file.
bool sameFile(const std::string& left, const std::string& right);

}  // namespace common::filesystem
