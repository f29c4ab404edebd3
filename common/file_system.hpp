#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/error.hpp"

// The few file-system calls the program makes, the same on every platform:
// descriptors, errno-style failures and UTF-8 paths.
namespace common::filesystem {

// A descriptor, or -1 with errno set. Opening does not wait for a writer on a
// FIFO; reads from the descriptor block as usual.
int openForReading(const std::string& path);
// An open file as openForReading gives it, and what it is, learnt in the same
// look; fd is -1 with errno set when it cannot be opened.
struct LookedAtFile {
  int fd = -1;
  bool regular = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
};
LookedAtFile openAndLook(const std::string& path);
// A new file opened for writing with permissions 0600; -1 with errno set,
// EEXIST when the name is taken.
int createExclusive(const std::string& path);
// A file opened for writing with permissions 0644, emptied when it exists; -1
// with errno set.
int createOrTruncate(const std::string& path);
// Bytes moved, 0 at the end of a file, or -1 with errno set.
long long readSome(int fd, void* buffer, std::size_t size);
long long writeSome(int fd, const void* buffer, std::size_t size);
// Reads from offset without moving the file's position.
long long readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size);
// Copies up to size bytes of the file in from offset to out's position without
// passing them through the process: bytes moved, 0 at the end of in, or -1
// with errno set (ENOSYS, EXDEV, EINVAL and the like where it cannot be done).
long long copySome(int in, std::uint64_t offset, int out, std::size_t size);
int closeFile(int fd);
// A new file without a name in the folder, opened for writing with permissions
// 0600, so that nothing is left behind if the process dies while writing it;
// -1 with errno set where the system has no such files.
int createUnnamed(const std::string& directory);
// Gives a file made by createUnnamed the name path; -1 with errno set,
// EEXIST when the name is taken.
int linkUnnamed(int fd, const std::string& path);
// Flushes the file's data to the disk; 0 or -1 with errno set.
int syncFile(int fd);
// Starts writing the file's data to the disk without waiting for it, so that
// a later syncFile finds less to do; does nothing where the system cannot.
void startSync(int fd);
// Flushes the folder's entries to the disk, so that a rename in it lasts.
void syncFolder(const std::string& directory);
// 0 or -1 with errno set; on Windows only the read-only attribute exists and
// it is set through setPermissionBits once the file is closed.
int setPermissionBits(int fd, unsigned bits);
// The size of an open regular file; nothing for pipes, devices and failures.
std::optional<std::uint64_t> regularFileSize(int fd);

// Memory for size bytes that reads will fill, not zeroed; in large pages where
// the system gives them, so that filling much of it takes few page faults.
// Nothing when there is not enough memory.
std::shared_ptr<std::uint8_t[]> memoryForReading(std::size_t size);

// The permission bits (mode & 0777) of an existing file, following links.
std::optional<unsigned> permissionBits(const std::string& path);
void setPermissionBits(const std::string& path, unsigned bits);
void removeFile(const std::string& path);
// Renames from over to, replacing a file there; fails as "rename FROM TO: reason".
Status replaceFile(const std::string& from, const std::string& to);
// Renames from to to only while nothing is named to: 0, or -1 with errno set
// (EEXIST or ENOTEMPTY when the name is taken).
int renameWithoutReplacing(const std::string& from, const std::string& to);
// Takes a folder away with everything in it, links not followed.
void removeTree(const std::string& path);
// Whether both paths name the same existing file (by device and inode, or
// volume and file index on Windows), whatever links lead to it.
bool sameFile(const std::string& left, const std::string& right);

// What a path names; a link in its last element is followed only when asked.
enum class FileKind {
  missing,
  regular,
  directory,
  link,
  characterDevice,
  fifo,
  socket,
  blockDevice,
  other
};
FileKind kindOf(const std::string& path, bool followLink);
// The same, with the size of a regular file in size.
FileKind kindOf(const std::string& path, bool followLink, std::uint64_t& size);
// Makes one folder with permissions 0755; 0 or -1 with errno set (EEXIST when
// the name is taken).
int makeFolder(const std::string& path);
// Opens an existing character device or FIFO for writing, without truncating
// or replacing it. A FIFO that no process reads fails with ENXIO at once
// instead of waiting for a reader.
int openDeviceForWriting(const std::string& path);
// Flushes every file of the file system that holds fd to the disk in one
// call; 0 or -1 with errno set (ENOSYS where the system has no such call).
int syncFileSystem(int fd);
// The device of an open file, which tells file systems apart.
std::optional<std::uint64_t> deviceOf(int fd);

// Takes an exclusive advisory lock on an open file, held until the descriptor
// is closed: 0, or -1 with errno set (EWOULDBLOCK when another descriptor holds
// it and wait is false). Only programs that ask for the lock are held off;
// reading, writing and replacing the file stay free.
int lockFile(int fd, bool wait);

// What tells one state of a file from another: which file it is and when its
// data and its entry last changed. Two equal identities are the same bytes
// unless a program set the times back by hand.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileIdentity&) const = default;
  // The same file, whatever state each was seen in.
  bool sameFileAs(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};
std::optional<FileIdentity> identityOf(int fd);
// Follows links; nothing when the path names no file.
std::optional<FileIdentity> identityOf(const std::string& path);

}  // namespace common::filesystem
