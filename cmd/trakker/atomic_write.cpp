#include <cerrno>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "cmd/trakker/output.hpp"
#include "common/fatal_signals.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"

namespace trakker {

namespace fs = common::filesystem;

namespace {

struct SplitPath {
  std::string directory;
  std::string name;
};

SplitPath splitPath(const std::string& path) {
#ifdef _WIN32
  const auto slash = path.find_last_of("/\\");
#else
  const auto slash = path.find_last_of('/');
#endif
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

// The folders whose flush the live FolderSyncBatch holds back.
std::set<std::string>* pendingFolders = nullptr;

void syncFolderOf(const std::string& directory) {
  if (pendingFolders != nullptr) {
    pendingFolders->insert(directory);
  } else {
    fs::syncFolder(directory);
  }
}

// The failures of a file-to-file copy that only say it cannot be done here.
bool cannotCopy(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
         error == EBADF || error == EPERM || error == ETXTBSY;
}

std::string randomTemporaryName(const SplitPath& target) {
  static std::mt19937_64 random{std::random_device{}()};
  return target.directory + "/." + target.name + ".tmp-" +
         std::to_string(random() % 10000000000ULL);
}

std::string temporaryPattern(const SplitPath& target) {
  return target.directory + "/." + target.name + ".tmp-*";
}

// The file being written, until it replaces the target. Where the system has
// files without a name it is one of those, so that a killed write leaves
// nothing behind; it gets its temporary name only just before the rename.
// Elsewhere it is "<dir>/.<name>.tmp-<digits>" from the start. Whatever was
// made is removed on every way out that does not end in the rename.
class TemporaryFile {
 public:
  explicit TemporaryFile(SplitPath target) : target_(std::move(target)) {}
  ~TemporaryFile() {
    if (fd_ >= 0) fs::closeFile(fd_);
    if (!path_.empty()) {
      fs::removeFile(path_);
      common::fatal::keepOnSignal(path_);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  common::Status create() {
    fd_ = fs::createUnnamed(target_.directory);
    if (fd_ >= 0) return {};
    return createNamed([](const std::string& candidate) { return fs::createExclusive(candidate); });
  }

  // Bytes of a mapped file are copied file to file where the system can.
  common::Status write(common::ByteSpan data) {
    std::size_t done = 0;
    if (const auto source = common::mappedSource(data)) {
      auto copied = copy(*source, data.size());
      if (!copied) return std::unexpected(copied.error());
      done = *copied;
    }
    while (done < data.size()) {
      const long long n = fs::writeSome(fd_, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(common::pathError("write", shownPath(), errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  // Flushes the data to the disk before the rename and the folder after it,
  // so that a power loss leaves the old file or the new one, never an empty one.
  common::Status replace(const std::string& target, unsigned permissions) {
    if (auto synced = sync(permissions); !synced) return synced;
    return rename(target, permissions);
  }

  // Lets the system start writing the data to the disk while more is written.
  void startSync() { fs::startSync(fd_); }

  common::Status sync(unsigned permissions) {
    fs::setPermissionBits(fd_, permissions);
    if (fs::syncFile(fd_) != 0) {
      return std::unexpected(common::pathError("sync", shownPath(), errno));
    }
    return {};
  }

  // Puts the flushed file in the target's place.
  common::Status rename(const std::string& target, unsigned permissions) {
    if (path_.empty()) {
      const int fd = fd_;
      auto linked = createNamed([fd](const std::string& candidate) {
        return fs::linkUnnamed(fd, candidate) == 0 ? fd : -1;
      });
      if (!linked) return linked;
    }
    const int fd = std::exchange(fd_, -1);
    if (fs::closeFile(fd) != 0) {
      return std::unexpected(common::pathError("close", path_, errno));
    }
    fs::setPermissionBits(path_, permissions);
    if (auto renamed = fs::replaceFile(path_, target); !renamed) return renamed;
    common::fatal::keepOnSignal(path_);
    path_.clear();
    syncFolderOf(target_.directory);
    return {};
  }

 private:
  // Bytes copied from the mapped file, fewer than size (even none) when the
  // system cannot copy between these two files and the rest must be written.
  common::Result<std::size_t> copy(const common::MappedSource& source, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      const long long n = fs::copySome(source.fd, source.offset + done, fd_, size - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      // A mapped file that ends early was shortened since it was mapped.
      if (n == 0) return common::failf("{}: file changed while it was being read", source.path);
      if (errno == EINTR) continue;
      if (cannotCopy(errno)) break;
      return std::unexpected(common::pathError("write", shownPath(), errno));
    }
    return done;
  }

  // Makes a new name with make(candidate) until one is free: make gives the
  // file's descriptor, or -1 with errno set.
  template <typename Make>
  common::Status createNamed(Make make) {
    for (int attempt = 0; attempt < 10000; ++attempt) {
      std::string candidate = randomTemporaryName(target_);
      // Registered before it exists, so that no signal can leave it behind.
      common::fatal::removeOnSignal(candidate);
      const int fd = make(candidate);
      if (fd >= 0) {
        fd_ = fd;
        path_ = std::move(candidate);
        return {};
      }
      const int error = errno;
      common::fatal::keepOnSignal(candidate);
      if (error != EEXIST) {
        return std::unexpected(common::pathError("createtemp", temporaryPattern(target_), error));
      }
    }
    return std::unexpected(common::pathError("createtemp", temporaryPattern(target_), EEXIST));
  }

  std::string shownPath() const { return path_.empty() ? temporaryPattern(target_) : path_; }

  SplitPath target_;
  int fd_ = -1;
  std::string path_;
};

}  // namespace

struct AtomicWriteBatch::Pending {
  std::string path;
  std::unique_ptr<TemporaryFile> file;
};

AtomicWriteBatch::AtomicWriteBatch() = default;
AtomicWriteBatch::~AtomicWriteBatch() = default;

common::Status AtomicWriteBatch::write(const std::string& path,
                                       std::span<const common::ByteSpan> pieces) {
  if (pending_.size() >= kMaxPending) {
    if (auto committed = commit(); !committed) return committed;
  }
  auto file = std::make_unique<TemporaryFile>(splitPath(path));
  if (auto created = file->create(); !created) return created;
  for (const common::ByteSpan piece : pieces) {
    if (auto written = file->write(piece); !written) return written;
  }
  file->startSync();
  pending_.push_back(std::make_unique<Pending>(Pending{path, std::move(file)}));
  return {};
}

common::Status AtomicWriteBatch::commit() {
  std::vector<unsigned> permissions;
  for (const auto& pending : pending_) {
    permissions.push_back(fs::permissionBits(pending->path).value_or(0644));
    if (auto synced = pending->file->sync(permissions.back()); !synced) return synced;
  }
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (auto renamed = pending_[i]->file->rename(pending_[i]->path, permissions[i]); !renamed) {
      return renamed;
    }
  }
  pending_.clear();
  return {};
}

FolderSyncBatch::FolderSyncBatch() {
  if (pendingFolders == nullptr) pendingFolders = &folders_;
}

FolderSyncBatch::~FolderSyncBatch() {
  if (pendingFolders != &folders_) return;
  pendingFolders = nullptr;
  for (const std::string& folder : folders_) fs::syncFolder(folder);
}

common::Status writeFileAtomic(const std::string& path, std::span<const common::ByteSpan> pieces) {
  TemporaryFile temporary(splitPath(path));
  if (auto created = temporary.create(); !created) return created;
  for (const common::ByteSpan piece : pieces) {
    if (auto written = temporary.write(piece); !written) return written;
  }
  return temporary.replace(path, fs::permissionBits(path).value_or(0644));
}

common::Status writeFileAtomicFrom(
    const std::string& path, const std::function<common::Status(const PieceWriter&)>& produce) {
  TemporaryFile temporary(splitPath(path));
  if (auto created = temporary.create(); !created) return created;
  const PieceWriter write = [&temporary](common::ByteSpan piece) { return temporary.write(piece); };
  if (auto produced = produce(write); !produced) return produced;
  return temporary.replace(path, fs::permissionBits(path).value_or(0644));
}

common::Status writeFileAtomic(const std::string& path, common::ByteSpan data) {
  return writeFileAtomic(path, std::span<const common::ByteSpan>(&data, 1));
}

}  // namespace trakker
