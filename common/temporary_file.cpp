#include "common/temporary_file.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "common/fatal_signals.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"
#include "common/path_text.hpp"

namespace common {

namespace fs = common::filesystem;

namespace {

struct SplitPath {
  std::string folder;
  std::string name;
};

// "out.bin" gives "." and "out.bin", "a/b" gives "a" and "b", and "/b" keeps its root as the
// folder.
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

constexpr std::string_view kMarker = ".trakker-tmp-";
// Only recognised, not given to new names: isTemporaryName accepts it, while
// removeStaleTemporaries leaves such files alone.
constexpr std::string_view kEarlierMarker = ".tmp-";

// Short enough that a target of the longest name the system takes still has one.
std::string stemOf(const std::string& name) {
  return name.substr(0, 64);
}

std::string randomTemporaryName(const std::string& folder, const std::string& name) {
  static std::mt19937_64 random{std::random_device{}()};
  // A target "out.bin" gives a name such as ".out.bin.trakker-tmp-123". The number need not be
  // unique, since callers try again when the name is taken.
  return folder + "/." + stemOf(name) + std::string(kMarker) +
         std::to_string(random() % 10000000000ULL);
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The stem of a temporary's name with the marker given, or nothing.
std::optional<std::string_view> temporaryStem(std::string_view name, std::string_view marker) {
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  // The last marker counts, as the target's own name may contain one. In ".a.trakker-tmp-12" it is
  // found at 2 and the stem is "a"; a position below 2 would leave no stem.
  const auto at = name.rfind(marker);
  if (at == std::string_view::npos || at < 2 || !allDigits(name.substr(at + marker.size()))) {
    return std::nullopt;
  }
  return name.substr(1, at - 1);
}

// Locks a named temporary just made, or fails when a cleaner removed it before
// the lock was taken (the name then no longer leads to fd's file).
bool lockMadeFile(int fd, const std::string& path) {
  if (fs::lockFile(fd, true) != 0) return false;
  // The lock belongs to the open file and not to its name, so the name is looked up only after
  // locking; checked earlier, it could still be removed in between.
  const auto held = fs::identityOf(fd);
  const auto named = fs::identityOf(path);
  return held && named && held->sameFileAs(*named);
}

}  // namespace

TemporaryFile::TemporaryFile(std::string target, std::string folder)
    : target_(std::move(target)), folder_(std::move(folder)) {}

// After a successful place there is neither a descriptor nor a path left, and nothing happens.
// Otherwise the file is removed before its signal entry, so that a signal in between still finds
// it listed.
TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) fs::closeFile(fd_);
  if (!path_.empty()) {
    fs::removeFile(path_);
    fatal::keepOnSignal(path_);
  }
}

Status TemporaryFile::create() {
  fd_ = fs::createUnnamed(folder_);
  if (fd_ >= 0) {
    // Held before the file ever has a name, which place may give it.
    fs::lockFile(fd_, false);
    return {};
  }
  // With these errors a named file in the same folder would fail as well; others lead to the
  // attempt with a name.
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
    return std::unexpected(pathError("create", target_, errno));
  }
  return createNamed(folder_, [](const std::string& candidate) {
    const int fd = fs::createExclusive(candidate);
    if (fd < 0 || lockMadeFile(fd, candidate)) return fd;
    fs::closeFile(fd);
    // Set after closing, which may change errno. EEXIST makes createNamed go on with another name.
    errno = EEXIST;
    return -1;
  });
}

Status TemporaryFile::write(ByteSpan data) {
  return writeInto(fd_, data, target_);
}

namespace {

// Copies the file a stand-in stands for into fd, as writeInto does.
Status writeStandIn(int fd, const StandInSource& source, std::size_t length,
                    const std::string& target) {
  const fs::LookedAtFile file = fs::openAndLook(source.path);
  if (file.fd < 0) return std::unexpected(pathError("open", source.path, errno));
  const auto changed = [&source] {
    return failf("{}: file changed while it was being read", source.path);
  };
  // From here on copied holds the first failure and ends the loop, so the source is closed on each
  // way out.
  Status copied = file.regular && file.size == source.fileSize ? Status() : changed();
  std::size_t done = 0;
  std::vector<std::uint8_t> buffer;
  while (copied && done < length) {
    long long n = fs::copySome(file.fd, source.offset + done, fd, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && cannotCopy(errno)) {
      // Through the process where the system cannot copy file to file.
      buffer.resize(std::min<std::size_t>(length - done, std::size_t{1} << 20));
      n = fs::readAt(file.fd, source.offset + done, buffer.data(), buffer.size());
      if (n > 0) {
        if (auto written =
                writeInto(fd, ByteSpan(buffer.data(), static_cast<std::size_t>(n)), target);
            !written) {
          copied = written;
          break;
        }
      }
    }
    // Zero from either the copy or the read means that the source ended before length bytes.
    if (n == 0) copied = changed();
    if (n < 0) copied = std::unexpected(pathError("write", target, errno));
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  fs::closeFile(file.fd);
  return copied;
}

}  // namespace

Status writeInto(int fd, ByteSpan data, const std::string& target) {
  // Has to be the first question, since the plain write at the end would hand unreadable addresses
  // to the system.
  if (const auto standIn = standInSource(data))
    return writeStandIn(fd, *standIn, data.size(), target);
  // Shared by both loops: if 10 of 30 bytes were copied before the system refused, the plain
  // writes go on with byte 10.
  std::size_t done = 0;
  if (const auto source = mappedSource(data)) {
    while (done < data.size()) {
      const long long n = fs::copySome(source->fd, source->offset + done, fd, data.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      // A mapped file that ends early was shortened since it was mapped.
      if (n == 0) return failf("{}: file changed while it was being read", source->path);
      if (errno == EINTR) continue;
      if (cannotCopy(errno)) break;
      return std::unexpected(pathError("write", target, errno));
    }
  }
  while (done < data.size()) {
    const long long n = fs::writeSome(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(pathError("write", target, errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

void TemporaryFile::startSync() {
  fs::startSync(fd_);
}

// The bits are also remembered, because place sets them again by path once the descriptor is
// closed.
Status TemporaryFile::setPermissions(unsigned bits) {
  permissions_ = bits;
  fs::setPermissionBits(fd_, bits);
  return {};
}

// place does not call this, so a caller that wants the contents on disk before the name appears
// must do so first.
Status TemporaryFile::sync() {
  if (fs::syncFile(fd_) != 0) return std::unexpected(pathError("sync", target_, errno));
  return {};
}

// An unnamed file is linked straight to a target that does not exist yet. Linking cannot replace a
// file, so for an existing target it first gets a temporary name beside it and then takes the same
// way as a file created with a name: close, then replace. If that fails, path_ stays set and the
// destructor removes the temporary.
Status TemporaryFile::place() {
  if (path_.empty()) {
    if (fs::linkUnnamed(fd_, target_) == 0) return close();
    if (errno != EEXIST) return std::unexpected(pathError("create", target_, errno));
    const int fd = fd_;
    auto linked = createNamed(splitPath(target_).folder, [fd](const std::string& candidate) {
      // Giving back the same descriptor leaves fd_ unchanged when createNamed stores it.
      return fs::linkUnnamed(fd, candidate) == 0 ? fd : -1;
    });
    if (!linked) return linked;
  }
  if (auto closed = close(); !closed) return closed;
  fs::setPermissionBits(path_, permissions_);
  if (auto renamed = fs::replaceFile(path_, target_); !renamed) {
    return failf("replace {}: {}", target_, renamed.error().message);
  }
  fatal::keepOnSignal(path_);
  // The name now belongs to the target, so the destructor must not remove anything.
  path_.clear();
  return {};
}

Status TemporaryFile::close() {
  // Given up before the result is known: after a failed close the destructor must not close the
  // number again, as it may already belong to another file.
  const int fd = std::exchange(fd_, -1);
  if (fs::closeFile(fd) != 0) return std::unexpected(pathError("close", target_, errno));
  return {};
}

// Makes a new name in folder with make(candidate) until one is free: make gives
// the file's descriptor, or -1 with errno set.
template <typename Make>
Status TemporaryFile::createNamed(const std::string& folder, Make make) {
  // Names are built from the target's name even if folder is another one, so that
  // removeStaleTemporaries can match them.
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
    // Saved first, because the next call may change errno.
    const int error = errno;
    fatal::keepOnSignal(candidate);
    if (error != EEXIST) return std::unexpected(pathError("create", target_, error));
  }
  return std::unexpected(pathError("create", target_, EEXIST));
}

TemporaryFolder::TemporaryFolder(std::string target) : target_(std::move(target)) {}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  // The tree is removed while the lock is still held, so no cleaner works on it at the same time.
  fs::removeTree(path_);
  if (fd_ >= 0) fs::closeFile(fd_);
}

Status TemporaryFolder::create() {
  const SplitPath split = splitPath(target_);
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string candidate = randomTemporaryName(split.folder, split.name);
    // Making a folder fails if the name exists, so success means that the folder is new.
    if (fs::makeFolder(candidate) != 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(pathError("mkdir", target_, errno));
    }
#ifndef _WIN32
    // A descriptor for reading is enough to hold the lock that cleaners test.
    const int fd = fs::openForReading(candidate);
    if (fd < 0 || !lockMadeFile(fd, candidate)) {
      // A cleaner took it away before it was locked: another name.
      if (fd >= 0) fs::closeFile(fd);
      fs::removeTree(candidate);
      continue;
    }
    fd_ = fd;
#endif
    path_ = std::move(candidate);
    return {};
  }
  return std::unexpected(pathError("mkdir", target_, EEXIST));
}

Status TemporaryFolder::place() {
#ifdef _WIN32
  // Windows renames no folder that a handle of this process holds.
  if (fd_ >= 0) fs::closeFile(std::exchange(fd_, -1));
#endif
  // Unlike TemporaryFile, which replaces its target, a folder fails if the target has come into
  // being meanwhile; path_ then stays set and the destructor removes the tree.
  if (fs::renameWithoutReplacing(path_, target_) != 0) {
    if (errno == EEXIST || errno == ENOTEMPTY)
      return failf("{} appeared while it was written", target_);
    return std::unexpected(pathError("rename", target_, errno));
  }
  path_.clear();
  // Syncs the parent folder, where the new name is recorded. Its result is not reported, as the
  // folder is already in place.
  fs::syncFolder(splitPath(target_).folder);
  if (fd_ >= 0) fs::closeFile(std::exchange(fd_, -1));
  return {};
}

bool isTemporaryName(std::string_view name) {
  return temporaryStem(name, kMarker) || temporaryStem(name, kEarlierMarker);
}

void removeStaleTemporaries(const std::string& folder, const std::set<std::string>& targetNames) {
  std::set<std::string, std::less<>> stems;
  // Cut just as the names were when made; a target name longer than 64 bytes would otherwise never
  // match.
  for (const std::string& name : targetNames) stems.insert(stemOf(name));
  // The default listing leaves out the very names looked for here. A folder that cannot be listed
  // is passed over without an error.
  auto entries = folderEntries(toPath(folder), FolderContent::everything);
  if (!entries) return;
  for (const auto& entry : *entries) {
    const std::string name = fromPath(entry.path().filename());
    const auto stem = temporaryStem(name, kMarker);
    if (!stem || !stems.contains(*stem)) continue;
    const std::string path = fromPath(entry.path());
    const int fd = fs::openForReading(path);
    if (fd < 0) continue;
    // A temporary that its writer still holds stays; the lock is free only
    // once the writer is gone.
    if (fs::lockFile(fd, false) == 0) {
      const auto held = fs::identityOf(fd);
      const auto named = fs::identityOf(path);
      // Between opening and locking, the writer may have renamed its file and another may have
      // taken the name; only the file that is locked here may be removed.
      if (held && named && held->sameFileAs(*named)) {
        if (fs::kindOf(path, false) == fs::FileKind::directory) {
          fs::removeTree(path);
        } else {
          fs::removeFile(path);
        }
      }
    }
    fs::closeFile(fd);
  }
}

}  // namespace common
