#include "common/atomic_write.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"
#include "common/path_text.hpp"
#include "common/temporary_file.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace common {

namespace fs = common::filesystem;
namespace stdfs = std::filesystem;

namespace {

// Batches of more files than this wait for one sync of the file system
// instead of one per file.
constexpr std::size_t kFewFiles = 8;

// How many temporaries a batch keeps open before it commits those first. The
// limit on open files is raised as far as the system allows, once.
std::size_t openFileBudget() {
#ifdef _WIN32
  return 400;
#else
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 64;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    // The hard limit may be huge or infinite, so the request stops at 1048576. If raising fails,
    // the present limit is used.
    raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 20);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return std::size_t{1} << 16;
  // Leaves 128 descriptors for the rest of the program: a limit of 1024 gives 896. Limits of 256
  // or less give 64.
  return limit.rlim_cur > 256 ? static_cast<std::size_t>(limit.rlim_cur - 128) : 64;
#endif
}

// Brings root and folder to one form before they are compared: "out/" and "out/." both become
// "out". A root path is kept whole.
stdfs::path cleanFolder(const std::string& folder) {
  stdfs::path path = toPath(folder).lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
    path = path.parent_path();
  }
  return path;
}

// The folders below root on the way to folder, nearest first; nothing when
// folder is root itself, an error when it lies outside.
Result<std::vector<stdfs::path>> foldersBelow(const stdfs::path& root, const stdfs::path& folder) {
  // The comparison is by text alone. For root "out", folder "out/a/b" gives the chain "out/a",
  // "out/a/b"; folder "x" gives "../x" and is refused below.
  const stdfs::path relative = folder.lexically_relative(root);
  std::vector<stdfs::path> chain;
  if (relative.empty()) return failf("{} lies outside {}", fromPath(folder), fromPath(root));
  stdfs::path walked = root;
  for (const stdfs::path& element : relative) {
    if (element == ".") continue;
    if (element == ".." || element.empty()) {
      return failf("{} lies outside {}", fromPath(folder), fromPath(root));
    }
    walked /= element;
    chain.push_back(walked);
  }
  return chain;
}

// Makes each folder of chain a real one: a link or file in its place goes.
Status makeRealFolders(const std::vector<stdfs::path>& chain) {
  // The chain starts nearest the root, so a folder's parent is real before the folder is made.
  for (const stdfs::path& folder : chain) {
    const std::string path = fromPath(folder);
    const fs::FileKind kind = fs::kindOf(path, false);
    if (kind == fs::FileKind::directory) continue;
    if (kind != fs::FileKind::missing) {
      std::error_code error;
      stdfs::remove(folder, error);
      if (error) return std::unexpected(fileSystemError("remove", path, error));
    }
    if (fs::makeFolder(path) != 0) return std::unexpected(pathError("mkdir", path, errno));
  }
  return {};
}

// Writes into a device or FIFO as it is, with no temporary and no rename.
Status writeIntoDevice(const std::string& path, const FileProducer& produce) {
  const int fd = fs::openDeviceForWriting(path);
  if (fd < 0) {
    if (errno == ENXIO) return failf("{}: no process is reading this FIFO", path);
    return std::unexpected(pathError("open", path, errno));
  }
  const PieceWriter write = [fd, &path](ByteSpan piece) { return writeInto(fd, piece, path); };
  auto produced = produce(write);
  if (fs::closeFile(fd) != 0 && produced) return std::unexpected(pathError("close", path, errno));
  return produced;
}

// The buffer of the thread's last PageWriter, kept for its next one.
std::vector<std::uint8_t>& keptBuffer() {
  thread_local std::vector<std::uint8_t> buffer;
  return buffer;
}

// Hands pieces on to write in whole pages: the pieces of an archive start at
// any offset, and the system writes and flushes a file written in pieces
// that straddle its pages far slower than one written in whole pages. What
// does not fill a page waits in one buffer, reused from file to file; a long
// piece that starts on a page goes on as it is (copied file to file where it
// can).
class PageWriter {
 public:
  explicit PageWriter(const PieceWriter& write)
      : write_(write), buffer_(std::exchange(keptBuffer(), {})) {}
  ~PageWriter() {
    if (keptBuffer().empty()) keptBuffer() = std::move(buffer_);
  }
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  Status add(ByteSpan piece) {
    while (!piece.empty()) {
      if (filled_ == 0 && written_ % kPage == 0 && piece.size() >= kPage) {
        const std::size_t pages = piece.size() - piece.size() % kPage;
        if (auto written = pass(piece.first(pages)); !written) return written;
        piece = piece.subspan(pages);
        continue;
      }
      if (buffer_.size() < kBuffer) buffer_.resize(kBuffer);
      const std::size_t take = std::min(piece.size(), kBuffer - filled_);
      const std::span<std::uint8_t> slot = std::span(buffer_).subspan(filled_, take);
      if (auto read = readBytesInto(piece.first(take), slot); !read) return read;
      filled_ += take;
      piece = piece.subspan(take);
      if (filled_ == kBuffer) {
        if (auto flushed = flush(); !flushed) return flushed;
      }
    }
    return {};
  }

  Status flush() {
    const std::size_t filled = std::exchange(filled_, 0);
    return filled == 0 ? Status() : pass(ByteSpan(buffer_.data(), filled));
  }

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kBuffer = std::size_t{256} << 10;

  Status pass(ByteSpan bytes) {
    written_ += bytes.size();
    return write_(bytes);
  }

  const PieceWriter& write_;
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace

// A finished temporary waiting for commit, with its target and the folders below root that commit
// must make real first.
struct WriteBatch::Pending {
  std::string target;
  std::vector<stdfs::path> folders;
  std::unique_ptr<TemporaryFile> file;
};

// What a batch that fills a new folder wrote: each file in the temporary
// folder, with the folders made for it (relative to that folder), in order.
struct WriteBatch::Staged {
  struct File {
    std::string path;
    std::vector<std::string> madeFolders;
  };
  explicit Staged(std::string target) : folder(std::move(target)) {}
  TemporaryFolder folder;
  std::set<std::string> folders;
  std::vector<File> files;
};

WriteBatch::WriteBatch(std::string root) : root_(std::move(root)), maxOpen_(openFileBudget()) {}

WriteBatch::WriteBatch(std::string root, bool newFolder) : WriteBatch(std::move(root)) {
  if (newFolder) staged_ = std::make_unique<Staged>(fromPath(cleanFolder(root_)));
}

WriteBatch::~WriteBatch() = default;

std::size_t WriteBatch::size() const {
  return staged_ ? staged_->files.size() : pending_.size();
}

Status WriteBatch::addToNewFolder(const std::string& path, const FileProducer& produce) {
  const stdfs::path root = cleanFolder(root_);
  const stdfs::path relative = toPath(path).lexically_normal().lexically_relative(root);
  const bool inside = !relative.empty() && std::ranges::none_of(relative, [](const auto& element) {
    return element == ".." || element == "." || element.empty();
  });
  if (!inside) return failf("{} lies outside {}", path, fromPath(root));
  Staged& staged = *staged_;
  if (staged.folder.path().empty()) {
    if (auto created = staged.folder.create(); !created) return created;
  }
  const stdfs::path base = toPath(staged.folder.path());
  Staged::File file;
  // The folders on the way, made once each; a file added earlier in the place
  // of one gives way, as in a batch over an existing folder.
  stdfs::path walked;
  for (const stdfs::path& element : relative.parent_path()) {
    walked /= element;
    const std::string folder = fromPath(walked);
    if (staged.folders.contains(folder)) continue;
    const std::string made = fromPath(base / walked);
    if (fs::makeFolder(made) != 0) {
      if (errno != EEXIST) return std::unexpected(pathError("mkdir", path, errno));
      fs::removeFile(made);
      if (fs::makeFolder(made) != 0) return std::unexpected(pathError("mkdir", path, errno));
    }
    staged.folders.insert(folder);
    file.madeFolders.push_back(folder);
  }
  file.path = fromPath(base / relative);
  staged.files.push_back(file);

  const int fd = fs::createOrTruncate(file.path);
  if (fd < 0) return std::unexpected(pathError("create", path, errno));
  const PieceWriter write = [fd, &path](ByteSpan piece) { return writeInto(fd, piece, path); };
  auto produced = produce(write);
#ifdef _WIN32
  // Windows has no flush of a whole file system: each file goes to the disk.
  if (produced && fs::syncFile(fd) != 0) produced = std::unexpected(pathError("sync", path, errno));
#endif
  if (fs::closeFile(fd) != 0 && produced) return std::unexpected(pathError("close", path, errno));
  return produced;
}

Status WriteBatch::commitNewFolder(const std::function<Status()>& beforeReplacing) {
  Staged& staged = *staged_;
  if (staged.folder.path().empty()) {
    if (auto created = staged.folder.create(); !created) return created;
  }
#ifndef _WIN32
  // One flush of the file system holds every file and folder written.
  if (fs::syncFileSystem(staged.folder.descriptor()) != 0) {
    if (errno != ENOSYS) return std::unexpected(pathError("sync", root_, errno));
    for (const Staged::File& file : staged.files) {
      const int fd = fs::openForReading(file.path);
      if (fd < 0) continue;  // a file that gave way to a folder
      const int synced = fs::syncFile(fd);
      fs::closeFile(fd);
      if (synced != 0) return std::unexpected(pathError("sync", file.path, errno));
    }
    for (const std::string& folder : staged.folders) {
      fs::syncFolder(fromPath(toPath(staged.folder.path()) / toPath(folder)));
    }
    fs::syncFolder(staged.folder.path());
  }
#endif
  if (beforeReplacing) {
    if (auto allowed = beforeReplacing(); !allowed) return allowed;
  }
  if (auto placed = staged.folder.place(); !placed) return placed;
  const stdfs::path target = cleanFolder(root_);
  const std::string parent =
      target.parent_path().empty() ? std::string(".") : fromPath(target.parent_path());
  removeStaleTemporaries(parent, {fromPath(target.filename())});
  return {};
}

Status WriteBatch::add(const std::string& path, ByteSpan data) {
  // The span points at the parameter, which is enough because the producer runs before add
  // returns.
  return add(path, std::span<const ByteSpan>(&data, 1));
}

Status WriteBatch::add(const std::string& path, std::span<const ByteSpan> pieces) {
  return add(path, [pieces](const PieceWriter& write) -> Status {
    for (const ByteSpan piece : pieces) {
      if (auto written = write(piece); !written) return written;
    }
    return {};
  });
}

Status WriteBatch::add(const std::string& path, const FileProducer& produce) {
  if (staged_) return addToNewFolder(path, produce);
  const stdfs::path parent = toPath(path).parent_path();
  const stdfs::path folder = cleanFolder(parent.empty() ? std::string(".") : fromPath(parent));
  std::vector<stdfs::path> chain;
  std::string temporaryFolder = fromPath(folder);
  if (root_.empty()) {
    switch (fs::kindOf(path, true)) {
      case fs::FileKind::characterDevice:
      case fs::FileKind::fifo:
        return writeIntoDevice(path, produce);
      case fs::FileKind::directory:
        return failf("{} is a directory", path);
      case fs::FileKind::socket:
        return failf("{} is a socket", path);
      case fs::FileKind::blockDevice:
        return failf("{} is a block device", path);
      default:
        break;
    }
  } else {
    const stdfs::path root = cleanFolder(root_);
    auto below = foldersBelow(root, folder);
    if (!below) return std::unexpected(below.error());
    chain = std::move(*below);
    // Until commit makes them real, the folders on the way may be links that
    // lead elsewhere: the temporary waits in root then.
    for (const stdfs::path& step : chain) {
      if (fs::kindOf(fromPath(step), false) != fs::FileKind::directory) {
        temporaryFolder = fromPath(root);
        break;
      }
    }
    if (fs::kindOf(path, false) == fs::FileKind::directory) {
      return failf("{} is a directory", path);
    }
  }

  if (pending_.size() >= maxOpen_) {
    if (auto committed = commit(); !committed) return committed;
  }
  auto file = std::make_unique<TemporaryFile>(path, temporaryFolder);
  if (auto created = file->create(); !created) return created;
  const PieceWriter direct = [&file](ByteSpan piece) { return file->write(piece); };
  PageWriter pages(direct);
  const PieceWriter write = [&pages](ByteSpan piece) { return pages.add(piece); };
  if (auto produced = produce(write); !produced) return produced;
  if (auto flushed = pages.flush(); !flushed) return flushed;
  // The file before starts going to the disk while this one is written; a
  // batch's last file, and the only one of a single write, is flushed by
  // commit alone, which then does the same work in one wait.
  if (!pending_.empty()) pending_.back()->file->startSync();
  pending_.push_back(std::make_unique<Pending>(Pending{path, std::move(chain), std::move(file)}));
  return {};
}

void WriteBatch::discardFrom(std::size_t count) {
  if (!staged_) {
    if (count < pending_.size()) pending_.resize(count);
    return;
  }
  Staged& staged = *staged_;
  while (staged.files.size() > count) {
    const Staged::File& file = staged.files.back();
    fs::removeFile(file.path);
    for (auto folder = file.madeFolders.rbegin(); folder != file.madeFolders.rend(); ++folder) {
      fs::removeTree(fromPath(toPath(staged.folder.path()) / toPath(*folder)));
      staged.folders.erase(*folder);
    }
    staged.files.pop_back();
  }
}

Status WriteBatch::commit(const std::function<Status()>& beforeReplacing) {
  if (staged_) return commitNewFolder(beforeReplacing);
  std::vector<std::unique_ptr<Pending>> pending = std::exchange(pending_, {});
  for (const auto& entry : pending) {
    // A replaced file keeps its bits; a link being replaced lends those of
    // the file it names.
    const fs::FileKind kind = fs::kindOf(entry->target, false);
    const unsigned bits = kind == fs::FileKind::regular || kind == fs::FileKind::link
                              ? fs::permissionBits(entry->target).value_or(0644)
                              : 0644;
    if (auto set = entry->file->setPermissions(bits); !set) return set;
  }

  // Every temporary on the disk before any target is replaced.
  std::set<std::uint64_t> synced;
  bool wholeSystems = pending.size() > kFewFiles;
  if (wholeSystems) {
    for (const auto& entry : pending) {
      const int fd = entry->file->descriptor();
      const std::optional<std::uint64_t> device = fs::deviceOf(fd);
      if (!device) {
        wholeSystems = false;
        break;
      }
      if (synced.contains(*device)) continue;
      if (fs::syncFileSystem(fd) != 0) {
        if (errno != ENOSYS) return std::unexpected(pathError("sync", entry->target, errno));
        wholeSystems = false;
        break;
      }
      synced.insert(*device);
    }
  }
  if (!wholeSystems) {
    for (const auto& entry : pending) {
      if (auto done = entry->file->sync(); !done) return done;
    }
  }

  if (beforeReplacing) {
    if (auto allowed = beforeReplacing(); !allowed) return allowed;
  }

  std::set<std::string> folders;
  // The names written into each folder, whose temporaries a kill may have left.
  std::map<std::string, std::set<std::string>> written;
  for (const auto& entry : pending) {
    if (auto made = makeRealFolders(entry->folders); !made) return made;
    if (auto placed = entry->file->place(); !placed) return placed;
    const stdfs::path target = toPath(entry->target);
    const std::string folder =
        target.parent_path().empty() ? std::string(".") : fromPath(target.parent_path());
    folders.insert(folder);
    written[folder].insert(fromPath(target.filename()));
    for (const stdfs::path& made : entry->folders) {
      folders.insert(made.has_parent_path() ? fromPath(made.parent_path()) : std::string("."));
    }
  }
  for (const std::string& folder : folders) fs::syncFolder(folder);
  for (const auto& [folder, names] : written) removeStaleTemporaries(folder, names);
  return {};
}

Status writeFileAtomic(const std::string& path, const FileProducer& produce) {
  WriteBatch batch;
  if (auto added = batch.add(path, produce); !added) return added;
  return batch.commit();
}

Status writeFileAtomic(const std::string& path, std::span<const ByteSpan> pieces) {
  WriteBatch batch;
  if (auto added = batch.add(path, pieces); !added) return added;
  return batch.commit();
}

Status replaceLockedFile(const ChangeLock& lock, const std::string& path,
                         std::span<const ByteSpan> pieces) {
  WriteBatch batch;
  if (auto added = batch.add(path, pieces); !added) return added;
  return batch.commit([&lock] { return lock.confirmUnchanged(); });
}

Status writeFileAtomic(const std::string& path, ByteSpan data) {
  return writeFileAtomic(path, std::span<const ByteSpan>(&data, 1));
}

}  // namespace common
