/*
 * Builds a file out of sight and then moves it to its target. create gets a descriptor, write,
 * setPermissions and sync work on it, and place closes it and gives the file its final name. path_
 * tells the two kinds apart: it is empty while the file has no name and set while a temporary name
 * exists that the destructor has to remove. Such a name is also registered for removal on a fatal
 * signal for as long as it may exist.
 */
#include "common/temporary_file.hpp"

#include <cerrno>
#include <random>
#include <utility>

#include "common/fatal_signals.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"

namespace common {

namespace fs = common::filesystem;

namespace {

struct SplitPath {
  std::string folder;
  std::string name;
};

// "a.txt" gives {".", "a.txt"} and "/a.txt" gives {"/", "a.txt"}; without the case for slash 0 the
// root folder would come out empty.
SplitPath splitPath(const std::string& path) {
#ifdef _WIN32
  const auto slash = path.find_last_of("/\\");
#else
  const auto slash = path.find_last_of('/');
#endif
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

// The failures of a file-to-file copy that only say it cannot be done here.
bool cannotCopy(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
         error == EBADF || error == EPERM || error == ETXTBSY;
}

std::string randomTemporaryName(const std::string& folder, const std::string& name) {
  static std::mt19937_64 random{std::random_device{}()};
  // Short enough that a target of the longest name the system takes still has one.
  const std::string stem = name.substr(0, 64);
  return folder + "/." + stem + ".tmp-" + std::to_string(random() % 10000000000ULL);
}

}  // namespace

TemporaryFile::TemporaryFile(std::string target, std::string folder)
    : target_(std::move(target)), folder_(std::move(folder)) {}

// After a successful place both conditions are false and nothing happens. The file is removed
// before its signal registration is dropped, so a signal between the two calls still finds it
// registered.
TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) fs::closeFile(fd_);
  if (!path_.empty()) {
    fs::removeFile(path_);
    fatal::keepOnSignal(path_);
  }
}

Status TemporaryFile::create() {
  fd_ = fs::createUnnamed(folder_);
  if (fd_ >= 0) return {};
  // These errors would stop a named file in the same folder too, so they are reported at once;
  // after others a named file is tried.
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
    return std::unexpected(pathError("create", target_, errno));
  }
  return createNamed(folder_,
                     [](const std::string& candidate) { return fs::createExclusive(candidate); });
}

Status TemporaryFile::write(ByteSpan data) {
  std::size_t done = 0;
  // Both loops count in done: when a file-to-file copy turns out to be impossible, even after some
  // bytes, the plain write loop goes on from the byte reached.
  if (const auto source = mappedSource(data)) {
    while (done < data.size()) {
      const long long n = fs::copySome(source->fd, source->offset + done, fd_, data.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      // A mapped file that ends early was shortened since it was mapped.
      if (n == 0) return failf("{}: file changed while it was being read", source->path);
      if (errno == EINTR) continue;
      if (cannotCopy(errno)) break;
      return std::unexpected(pathError("write", target_, errno));
    }
  }
  while (done < data.size()) {
    const long long n = fs::writeSome(fd_, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(pathError("write", target_, errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

void TemporaryFile::startSync() {
  fs::startSync(fd_);
}

Status TemporaryFile::setPermissions(unsigned bits) {
  // Remembered because place applies the bits again by path when the file went through a temporary
  // name.
  permissions_ = bits;
  fs::setPermissionBits(fd_, bits);
  return {};
}

Status TemporaryFile::sync() {
  if (fs::syncFile(fd_) != 0) return std::unexpected(pathError("sync", target_, errno));
  return {};
}

Status TemporaryFile::place() {
  if (path_.empty()) {
    if (fs::linkUnnamed(fd_, target_) == 0) return close();
    // Only an existing target leads on to the rename below; other link failures are final.
    if (errno != EEXIST) return std::unexpected(pathError("create", target_, errno));
    // The callback hands back this same descriptor, so createNamed changes path_ but leaves fd_ as
    // it was.
    const int fd = fd_;
    auto linked = createNamed(splitPath(target_).folder, [fd](const std::string& candidate) {
      return fs::linkUnnamed(fd, candidate) == 0 ? fd : -1;
    });
    if (!linked) return linked;
  }
  // Closing comes before the rename, so that an error reported at close leaves the old target
  // untouched.
  if (auto closed = close(); !closed) return closed;
  fs::setPermissionBits(path_, permissions_);
  if (auto renamed = fs::replaceFile(path_, target_); !renamed) {
    return failf("replace {}: {}", target_, renamed.error().message);
  }
  fatal::keepOnSignal(path_);
  // The name now belongs to no file of this object; clearing it keeps the destructor from removing
  // anything.
  path_.clear();
  return {};
}

Status TemporaryFile::close() {
  // fd_ is reset first, so the destructor does not close the descriptor again if this close fails.
  const int fd = std::exchange(fd_, -1);
  if (fs::closeFile(fd) != 0) return std::unexpected(pathError("close", target_, errno));
  return {};
}

// Makes a new name in folder with make(candidate) until one is free: make gives
// the file's descriptor, or -1 with errno set.
template <typename Make>
Status TemporaryFile::createNamed(const std::string& folder, Make make) {
  const std::string name = splitPath(target_).name;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string candidate = randomTemporaryName(folder, name);
    // Registered before it exists, so that no signal can leave it behind.
    fatal::removeOnSignal(candidate);
    const int fd = make(candidate);
    if (fd >= 0) {
      fd_ = fd;
      path_ = std::move(candidate);
      return {};
    }
    // Saved before keepOnSignal, which could change errno.
    const int error = errno;
    fatal::keepOnSignal(candidate);
    if (error != EEXIST) return std::unexpected(pathError("create", target_, error));
  }
  return std::unexpected(pathError("create", target_, EEXIST));
}

}  // namespace common
