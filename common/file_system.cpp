/*
 * Gives the rest of the program one set of file operations over two systems, with a Windows half
 * and a POSIX half chosen at compile time. Calls that return an int or a count report failure as
 * -1 with errno set, and the Windows half translates its own error codes to keep that contract;
 * others return an empty optional, a FileKind or a Status. A descriptor returned by an open or
 * create function belongs to the caller, who ends it with closeFile. Operations that a system
 * lacks fail with ENOSYS or EOPNOTSUPP, or do nothing where the work is only a hint or is done
 * elsewhere. The last two functions are shared by both halves.
 */
#include "common/file_system.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <new>
#include <string>

#include "common/file_io.hpp"
#include "common/path_text.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "common/windows_text.hpp"

#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common::filesystem {

#ifdef _WIN32

namespace {

// Maps the Windows codes onto the errno values that callers turn into messages; a code not listed
// becomes EIO, so errno is set to a real error in each case.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

}  // namespace

// Shared for deleting as well, so that a file being read, or mapped, can
// still be replaced by another command, as elsewhere.
int openForReading(const std::string& path) {
  const HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // _open_osfhandle sets errno itself, but CreateFileW does not, so its error is translated
    // here.
    errno = errnoOf(::GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  // On success the descriptor owns the handle and closing it closes both. Only when no descriptor
  // was made must the handle be closed separately.
  if (fd < 0) ::CloseHandle(file);
  return fd;
}

LookedAtFile openAndLook(const std::string& path) {
  const int fd = openForReading(path);
  if (fd < 0) return {};
  const auto size = regularFileSize(fd);
  const auto identity = identityOf(fd);
  // A descriptor that is no regular file, or whose identity cannot be read, is still returned open
  // with regular false; the caller has to close it.
  if (!size || !identity) return {fd, false};
  return {fd, true, identity->device, identity->inode, *size};
}

// _O_EXCL makes a name already taken fail with EEXIST, so an existing file is never opened or
// emptied here.
int createExclusive(const std::string& path) {
  return ::_wopen(widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

int createOrTruncate(const std::string& path) {
  return ::_wopen(widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a taken name, so no separate check
  // is needed.
  if (::MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0) return 0;
  const DWORD error = ::GetLastError();
  errno = error == ERROR_ALREADY_EXISTS ? EEXIST : errnoOf(error);
  return -1;
}

long long readSome(int fd, void* buffer, std::size_t size) {
  // _read takes an unsigned count and returns an int, so one call is capped at INT_MAX bytes. A
  // larger request comes back short and the caller has to loop.
  return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

long long writeSome(int fd, const void* buffer, std::size_t size) {
  return ::_write(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

long long readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  // Seeks first, so the descriptor's position moves along with the read; the pread used on POSIX
  // leaves it where it was.
  if (::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  return readSome(fd, buffer, size);
}

// No copy between descriptors is offered here; ENOSYS lets a caller tell that from a failed copy.
long long copySome(int, std::uint64_t, int, std::size_t) {
  errno = ENOSYS;
  return -1;
}

int closeFile(int fd) {
  return ::_close(fd);
}

int createUnnamed(const std::string&) {
  errno = EOPNOTSUPP;
  return -1;
}

int linkUnnamed(int, const std::string&) {
  errno = EOPNOTSUPP;
  return -1;
}

int syncFile(int fd) {
  return ::_commit(fd);
}

void startSync(int) {}

// Windows makes a rename durable through the rename itself (replaceFile).
void syncFolder(const std::string&) {}

// Reports success without doing anything, because Windows has no such bits to set on the
// descriptor; the overload taking a path handles the read-only attribute.
int setPermissionBits(int, unsigned) {
  return 0;
}

std::optional<std::uint64_t> regularFileSize(int fd) {
  struct _stat64 info {};
  // The type check makes folders, pipes and devices give no value, which openAndLook uses as its
  // test for a regular file.
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Windows keeps only a read-only attribute: 0444 or 0666 as the C library shows it.
std::optional<unsigned> permissionBits(const std::string& path) {
  struct _stat64 info {};
  if (::_wstat64(widen(path).c_str(), &info) != 0) return std::nullopt;
  return static_cast<unsigned>(info.st_mode & 0777);
}

// Only the owner's write bit counts: 0644 leaves the file writable, 0444 makes it read-only.
void setPermissionBits(const std::string& path, unsigned bits) {
  ::_wchmod(widen(path).c_str(), (bits & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD);
}

void removeFile(const std::string& path) {
  ::_wunlink(widen(path).c_str());
}

// Windows refuses to rename over a read-only file; its read-only attribute
// goes for the rename and comes back when the rename fails all the same (the
// new file carries the attribute itself).
Status replaceFile(const std::string& from, const std::string& to) {
  const std::wstring source = widen(from);
  const std::wstring target = widen(to);
  constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExW(source.c_str(), target.c_str(), kFlags) != 0) return {};
  // The code is saved at once, since later system calls may overwrite what GetLastError returns.
  DWORD error = ::GetLastError();
  // Any open handle of the target refuses the rename, even the moment's look
  // of another program (ours asking for a file's identity, a virus scanner):
  // such a look ends soon, a file kept open or mapped does not.
  for (int retry = 0; retry < 20 && error == ERROR_ACCESS_DENIED; ++retry) {
    ::Sleep(25);
    // Twenty tries 25 ms apart wait about half a second in all. Any error other than access denied
    // ends the loop early.
    if (::MoveFileExW(source.c_str(), target.c_str(), kFlags) != 0) return {};
    error = ::GetLastError();
  }
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  // Reached when the retries did not help. The attribute is touched only if the refusal is still
  // access denied and the target really is read-only, so other failures leave the target as it
  // was.
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      ::SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) != 0) {
    if (::MoveFileExW(source.c_str(), target.c_str(), kFlags) != 0) return {};
    // Taken before the attributes are put back, as that call could replace the error that the
    // message should report.
    error = ::GetLastError();
    ::SetFileAttributesW(target.c_str(), attributes);
  }
  return failf("rename {} {}: {}", from, to, windowsErrorText(error));
}

FileKind kindOf(const std::string& path, bool followLink) {
  std::uint64_t size = 0;
  return kindOf(path, followLink, size);
}

FileKind kindOf(const std::string& path, bool followLink, std::uint64_t& size) {
  // Backup semantics are what let CreateFileW open a folder. With the reparse flag the link itself
  // is opened instead of its target, as lstat does on POSIX.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (followLink ? DWORD{0} : DWORD{FILE_FLAG_OPEN_REPARSE_POINT});
  const HANDLE file =
      ::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Only a name that is not there counts as missing. A refusal such as access denied gives
    // other, so that a file that exists is not taken for absent.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::missing
                                                                          : FileKind::other;
  }
  const DWORD type = ::GetFileType(file);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  // Devices and pipes are sorted out by handle type first, because the file information call may
  // fail for them.
  if (type == FILE_TYPE_CHAR) return FileKind::characterDevice;
  if (type == FILE_TYPE_PIPE) return FileKind::fifo;
  if (!known) return FileKind::other;
  // Tested before the folder attribute, since a link to a folder carries both and would otherwise
  // pass as a plain directory.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::link;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::directory;
  // The size is written only for a regular file; for other kinds the caller's variable keeps its
  // value.
  size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return FileKind::regular;
}

int makeFolder(const std::string& path) {
  if (::CreateDirectoryW(widen(path).c_str(), nullptr) != 0) return 0;
  const DWORD error = ::GetLastError();
  // EEXIST is kept apart from other failures, matching mkdir, so a caller can accept a folder that
  // is already there.
  errno = error == ERROR_ALREADY_EXISTS ? EEXIST : errnoOf(error);
  return -1;
}

int openDeviceForWriting(const std::string& path) {
  return ::_wopen(widen(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int syncFileSystem(int) {
  errno = ENOSYS;
  return -1;
}

std::optional<std::uint64_t> deviceOf(int) {
  return std::nullopt;
}

int lockFile(int fd, bool wait) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // Windows locks are binding on the bytes they cover: one byte far beyond any
  // file's end leaves its data free to read.
  OVERLAPPED where{};
  where.Offset = 0xFFFFFFFE;
  where.OffsetHigh = 0x7FFFFFFF;
  // The locked byte lies at offset 2^63 - 2. Without wait the call returns at once when another
  // handle holds the lock, and the error is mapped to EWOULDBLOCK below, as flock reports it.
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (::LockFileEx(file, flags, 0, 1, 0, &where) != 0) return 0;
  const DWORD error = ::GetLastError();
  errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : errnoOf(error);
  return -1;
}

namespace {

// Joins the two halves into one count of 100 ns units: high 1 and low 5 give 4294967301. The POSIX
// half counts nanoseconds instead, so these values compare only with others from the same system.
std::int64_t ticksOf(FILETIME time) {
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

std::optional<FileIdentity> identityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) == 0) return std::nullopt;
  FILE_BASIC_INFO basic{};
  // The change time needs a second query. If that fails the identity is still usable, with 0 in
  // that field.
  const bool changed =
      ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) != 0;
  return FileIdentity{
      .device = info.dwVolumeSerialNumber,
      .inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
      .size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
      .modified = ticksOf(info.ftLastWriteTime),
      .changed = changed ? basic.ChangeTime.QuadPart : 0,
  };
}

}  // namespace

std::optional<FileIdentity> identityOf(int fd) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  return identityOfHandle(file);
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  // Asks for no access rights, so the look needs neither read permission nor the agreement of
  // whoever has the file open. Links are followed, as stat does.
  const HANDLE file =
      ::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  auto identity = identityOfHandle(file);
  ::CloseHandle(file);
  return identity;
}

std::shared_ptr<std::uint8_t[]> memoryForReading(std::size_t size) {
  // nothrow turns lack of memory into a null pointer that the caller tests. The bytes are left
  // uninitialised because they are about to be read over, and size 0 still gives a non-null block.
  return std::shared_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

#else

LookedAtFile openAndLook(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer yet; O_CLOEXEC keeps the
  // descriptor out of programs started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  // Type, device, inode and size all come from this one fstat on the open descriptor, so they
  // describe the same file even if the path is replaced meanwhile.
  const bool regular = known && S_ISREG(info.st_mode);
  // Reads of a regular file never wait, whatever the flag says.
  if (!regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!known) return {fd, false};
  return {fd, regular, static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size)};
}

int openForReading(const std::string& path) {
  return openAndLook(path).fd;
}

int createExclusive(const std::string& path) {
  // O_EXCL fails with EEXIST on a taken name, even a dangling link. Mode 0600 keeps the new file
  // private to its owner until other bits are set.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

int createOrTruncate(const std::string& path) {
  // An existing file is emptied but keeps its permissions; 0644, less the umask, applies only to a
  // new one.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL and ENOSYS mean the file system or kernel does not know the flag, and only those fall
  // through to the check below. Any other error, EEXIST included, is the real answer.
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // Where the system cannot refuse, a name taken is seen just before.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

long long readSome(int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}

long long writeSome(int fd, const void* buffer, std::size_t size) {
  return ::write(fd, buffer, size);
}

long long readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  // off_t is signed, so an offset of 2^63 or more would turn negative in the cast; it is refused
  // with EINVAL instead.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return -1;
  }
  return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

long long copySome(int in, std::uint64_t offset, int out, std::size_t size) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return -1;
  }
  auto position = static_cast<off_t>(offset);
  // The input offset is passed by pointer, so the input's own position stays put, while the null
  // output offset means writing at the output's position and advancing it. Fewer bytes than asked
  // may be copied, so the caller has to loop.
  return ::copy_file_range(in, &position, out, nullptr, size, 0);
}

int closeFile(int fd) {
  return ::close(fd);
}

int createUnnamed(const std::string& directory) {
#ifdef O_TMPFILE
  // The file has no name, and the system discards it when the descriptor closes unless linkUnnamed
  // has given it one first.
  return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
  (void)directory;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int linkUnnamed(int fd, const std::string& path) {
  // Linking through /proc needs no privilege; AT_EMPTY_PATH serves where /proc
  // is not mounted.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the file behind it.
  // A name already taken fails with EEXIST and is not replaced.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // ENOENT is what a missing /proc gives, and only then is the second way tried; it also comes
  // back when the target's folder does not exist, and the second call then reports it.
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

int syncFile(int fd) {
  if (::fsync(fd) == 0) return 0;
  // File systems that cannot sync have nothing to flush.
  return errno == EINVAL || errno == ENOTSUP ? 0 : -1;
}

// Starts writing dirty pages out without waiting for them; offset 0 with length 0 covers the whole
// file. It promises nothing about durability, so syncFile is still needed.
void startSync(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

// A rename or new link is recorded in the folder, so the folder must be synced for the name to
// survive a crash. This is best effort: failures are not reported.
void syncFolder(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int setPermissionBits(int fd, unsigned bits) {
  return ::fchmod(fd, static_cast<mode_t>(bits));
}

std::optional<std::uint64_t> regularFileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<unsigned> permissionBits(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<unsigned>(info.st_mode & 0777);
}

void setPermissionBits(const std::string& path, unsigned bits) {
  ::chmod(path.c_str(), static_cast<mode_t>(bits));
}

void removeFile(const std::string& path) {
  ::unlink(path.c_str());
}

Status replaceFile(const std::string& from, const std::string& to) {
  // rename swaps the name in one step, so a reader opening the path finds either the old file or
  // the new one. Descriptors already open keep the old contents.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return failf("rename {} {}: {}", from, to, systemErrorText(errno));
  }
  return {};
}

FileKind kindOf(const std::string& path, bool followLink) {
  std::uint64_t size = 0;
  return kindOf(path, followLink, size);
}

FileKind kindOf(const std::string& path, bool followLink, std::uint64_t& size) {
  struct stat info {};
  const int found = followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  // ENOTDIR is missing too: for "a/b" where a is a plain file, nothing can exist at that path.
  // With followLink a dangling link also counts as missing, while a refusal such as EACCES gives
  // other.
  if (found != 0) return errno == ENOENT || errno == ENOTDIR ? FileKind::missing : FileKind::other;
  switch (info.st_mode & S_IFMT) {
    case S_IFREG:
      size = static_cast<std::uint64_t>(info.st_size);
      return FileKind::regular;
    case S_IFDIR:
      return FileKind::directory;
    case S_IFLNK:
      return FileKind::link;
    case S_IFCHR:
      return FileKind::characterDevice;
    case S_IFIFO:
      return FileKind::fifo;
    case S_IFSOCK:
      return FileKind::socket;
    case S_IFBLK:
      return FileKind::blockDevice;
    default:
      return FileKind::other;
  }
}

int makeFolder(const std::string& path) {
  // Makes only the last folder of the path; a missing parent fails with ENOENT, and one already
  // there with EEXIST.
  return ::mkdir(path.c_str(), 0755);
}

int openDeviceForWriting(const std::string& path) {
  // Without O_CREAT a mistyped device name fails instead of leaving a regular file behind.
  // O_NOCTTY stops a terminal from becoming the controlling one, and O_NONBLOCK keeps the open
  // itself from waiting.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // The flag was only for the open; cleared again, it lets writes wait for a slow device instead
  // of failing with EAGAIN.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Flushes the whole file system that holds fd, other files' data included, so one call can stand
// for many syncFile calls.
int syncFileSystem(int fd) {
  return ::syncfs(fd);
}

std::optional<std::uint64_t> deviceOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_dev);
}

int lockFile(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
    // A signal during the wait only restarts it. Without wait a lock held elsewhere ends here with
    // EWOULDBLOCK. The lock belongs to the open file and goes when its last descriptor is closed.
    if (errno != EINTR) return -1;
  }
}

namespace {

// Both times become single nanosecond counts, 2 s and 5 ns giving 2000000005. The change time is
// kept beside the modification time because a program can set the latter back but not the former.
FileIdentity identityOfStat(const struct stat& info) {
  return FileIdentity{
      .device = static_cast<std::uint64_t>(info.st_dev),
      .inode = static_cast<std::uint64_t>(info.st_ino),
      .size = static_cast<std::uint64_t>(info.st_size),
      .modified =
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
      .changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
  };
}

}  // namespace

std::optional<FileIdentity> identityOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return identityOfStat(info);
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOfStat(info);
}

std::shared_ptr<std::uint8_t[]> memoryForReading(std::size_t size) {
  // Below a large page the heap serves as well.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  // Smaller requests, below 2097152 bytes, come from the heap and are freed with delete[]; larger
  // ones are mapped directly and need the deleter below.
  if (size < kLargePage) {
    return std::shared_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(mapped, size, MADV_HUGEPAGE);
#endif
  // munmap needs the length as well as the address, so the deleter carries size with it.
  return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(mapped),
                                         [size](std::uint8_t* at) { ::munmap(at, size); });
}

#endif

void removeTree(const std::string& path) {
  std::error_code error;
  // The error code overload keeps a failure from throwing, and the result is dropped, so part of
  // the tree may remain. A link inside is removed itself, not what it points to.
  std::filesystem::remove_all(toPath(path), error);
}

bool sameFile(const std::string& left, const std::string& right) {
  const auto a = identityOf(left);
  const auto b = identityOf(right);
  // Two paths, links followed, count as the same only when both can be looked at; if either is
  // missing the answer is false.
  return a && b && a->sameFileAs(*b);
}

}  // namespace common::filesystem
